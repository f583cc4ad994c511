#pragma once

#include "protocol/CComm.h"

// Protocol "KZT_26Bytes_C": a chip with a plain I2C register map. A register access is one
// transfer (address frame, then the read in the same transfer); per-channel trims lie in one page,
// offsets two channels a register. Factory-frame access (slots 42, 43) stays the base's.
class CComm_Velmar_Tarvo : public CComm {
public:
    CommStatus StoreCalibration() override;                                      // slot 1
    CommStatus SetChipVol(std::uint8_t value) override;                          // slot 2
    CommStatus GetChipVol(std::uint8_t* value) override;                         // slot 3
    CommStatus SetGain(std::uint8_t value) override;                             // slot 4
    CommStatus GetGain(std::uint8_t* value) override;                            // slot 5
    CommStatus SetStartRxNo(std::uint8_t value) override;                        // slot 6
    CommStatus GetStartRxNo(std::uint8_t* value) override;                       // slot 7
    CommStatus SetTxNum(std::uint8_t value) override;                            // slot 8
    CommStatus GetTxNum(std::uint8_t* value) override;                           // slot 9
    CommStatus SetRxNum(std::uint8_t value) override;                            // slot 10
    CommStatus GetRxNum(std::uint8_t* value) override;                           // slot 11
    CommStatus SetTxOrder(std::uint8_t channel, std::uint8_t value) override;    // slot 12
    CommStatus GetTxOrder(std::uint8_t channel, std::uint8_t* value) override;   // slot 13
    CommStatus SetTxCap(std::uint8_t channel, std::uint8_t value) override;      // slot 14
    CommStatus GetTxCap(std::uint8_t channel, std::uint8_t* value) override;     // slot 15
    CommStatus SetTxOffset(std::uint8_t channel, std::uint8_t value) override;   // slot 16
    CommStatus GetTxOffset(std::uint8_t channel, std::uint8_t* value) override;  // slot 17
    CommStatus SetRxCap(std::uint8_t channel, std::uint8_t value) override;      // slot 18
    CommStatus GetRxCap(std::uint8_t channel, std::uint8_t* value) override;     // slot 19
    CommStatus SetRxOffset(std::uint8_t channel, std::uint8_t value) override;   // slot 20
    CommStatus GetRxOffset(std::uint8_t channel, std::uint8_t* value) override;  // slot 21
    using CComm::AutoCalibrate;
    CommStatus AutoCalibrate(std::uint8_t* done, std::stop_token stop) override;  // slot 32
    CommStatus EnterWorkMode() override;                                          // slot 33
    CommStatus EnterFactoryMode() override;                                       // slot 34
    CommStatus StartScan(std::uint8_t flag) override;                             // slot 36
    CommStatus ReadRawDataRow(std::uint8_t type, std::uint8_t row, std::uint32_t nbytes,
                              std::uint32_t* out) override;                    // slot 37
    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override;   // slot 38
    CommStatus ParsePacketLine(std::string line, TouchFrame* frame) override;  // slot 39
    CommStatus ReadReg(std::uint8_t reg, std::uint8_t* value) override;        // slot 40
    CommStatus WriteReg(std::uint8_t reg, std::uint8_t value) override;        // slot 41
};
