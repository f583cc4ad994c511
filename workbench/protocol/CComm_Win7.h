#pragma once

#include "protocol/CComm.h"

// Protocol "WIN7": a touch panel that is itself a USB HID device.
class CComm_Win7 : public CComm {
public:
    // The frame that the one-point-per-report mode builds up across reports.
    TouchFrame m_Frame;
};
