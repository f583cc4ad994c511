#pragma once

#include "protocol/CComm.h"

// Protocol "IIC Standard": a chip with a plain I2C register map.
class CComm_Qindo : public CComm {
public:
    virtual bool EnterBootHandshake(int delay);                // slot 61
    virtual bool EnterBootFC(int delay);                       // slot 62
    virtual CommStatus AutoCalibrateMode(std::uint8_t* done);  // slot 63
};
