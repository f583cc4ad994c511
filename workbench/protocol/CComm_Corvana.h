#pragma once

#include "protocol/CComm.h"

// Protocol "KZT_26Bytes": the factory registers of the base class, work-mode registers reached
// with command 0xFC, and the 46-byte touch report every other report is described against.
class CComm_Corvana : public CComm {
public:
    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override;   // slot 38
    CommStatus ParsePacketLine(std::string line, TouchFrame* frame) override;  // slot 39
    CommStatus ReadReg(std::uint8_t reg, std::uint8_t* value) override;        // slot 40
    CommStatus WriteReg(std::uint8_t reg, std::uint8_t value) override;        // slot 41
};
