#pragma once

#include "protocol/CComm.h"

// Protocol "WIN7": a touch panel that is itself a USB HID device, reached through the direct USB
// calls with the object's own device handle on interface 2. Commands go out as 8-byte output
// reports; mode and scan state come back as input reports fetched by id, raw rows and touch reports
// as the next input report on the interrupt pipe. Touch reports carry one point each (serial mode,
// collected in m_Frame across reads) or all points at once (parallel mode), as g_PanelConf's
// nWin7Mode says. Everything else keeps the base behaviour.
class CComm_Win7 : public CComm {
public:
    CommStatus EnterWorkMode() override;               // slot 33
    CommStatus EnterFactoryMode() override;            // slot 34
    CommStatus StartScan(std::uint8_t flag) override;  // slot 36
    // At most 64 bytes, the data bytes of one input report.
    CommStatus ReadRawDataRow(std::uint8_t type, std::uint8_t row, std::uint32_t nbytes,
                              std::uint32_t* out) override;                    // slot 37
    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override;   // slot 38
    CommStatus ParsePacketLine(std::string line, TouchFrame* frame) override;  // slot 39

    // The frame that the one-point-per-report mode builds up across reports.
    TouchFrame m_Frame;

private:
    CommStatus sendCommand(std::uint8_t command, std::uint8_t value);
    // Byte 1 of the input report with this id.
    CommStatus readState(std::uint8_t reportId, std::uint8_t* value);
    CommStatus readSerial(RawTouchCopy* raw, TouchFrame* frame);
    CommStatus readParallel(RawTouchCopy* raw, TouchFrame* frame);
};
