#pragma once

#include "protocol/CComm_Qindo.h"

// Protocol "IIC Standard_B": CComm_Qindo with its touch report read in fixed-format replies: ten
// six-byte records, stored by touch id up to the first record that names no touch. Its logged
// copies hold those records alone, so they have their own parser.
class CComm_Orvex : public CComm_Qindo {
public:
    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override;   // slot 38
    CommStatus ParsePacketLine(std::string line, TouchFrame* frame) override;  // slot 39
};
