#pragma once

#include "protocol/CComm.h"

// Protocol "KZT_26Bytes_B": as CComm_Corvana with other check terms in its work-mode frames and
// a touch report with a tagged header, 10-bit X and per-point area.
class CComm_Velmar : public CComm {
public:
    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override;   // slot 38
    CommStatus ParsePacketLine(std::string line, TouchFrame* frame) override;  // slot 39
    CommStatus ReadReg(std::uint8_t reg, std::uint8_t* value) override;        // slot 40
    CommStatus WriteReg(std::uint8_t reg, std::uint8_t value) override;        // slot 41

    // Slot 61: kept for its place in the table; does nothing.
    virtual CommStatus Reserved61(std::uint32_t first, std::uint32_t second);
};
