#pragma once

#include "protocol/CComm.h"
#include "protocol/QindoPages.h"

#include <functional>
#include <vector>

// Protocol "IIC Standard": a chip with a plain I2C register map. Every register access first sets
// the board's byte delay; a read writes the address in one transfer and reads in another. Chips of
// the larger classes (g_ChipClass) keep part of their channels on further register pages, selected
// through the mode register and always left on the first page afterwards. Adds self-capacitance
// access, the chip's debug log, and resets and boot-loader entries through register 0xFC.
// Factory-frame access (slots 42, 43) stays the base's.
class CComm_Qindo : public CComm {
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
    CommStatus GetScanFreq(std::uint8_t* value) override;                        // slot 22
    CommStatus SetScanFreq(std::uint8_t value) override;                         // slot 23
    using CComm::AutoCalibrate;
    CommStatus AutoCalibrate(std::uint8_t* done, std::stop_token stop) override;  // slot 32
    CommStatus EnterWorkMode() override;                                          // slot 33
    CommStatus EnterFactoryMode() override;                                       // slot 34
    CommStatus EnterAuxMode() override;                                           // slot 35
    CommStatus StartScan(std::uint8_t flag) override;                             // slot 36
    CommStatus ReadRawDataRow(std::uint8_t type, std::uint8_t row, std::uint32_t nbytes,
                              std::uint32_t* out) override;                    // slot 37
    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override;   // slot 38
    CommStatus ParsePacketLine(std::string line, TouchFrame* frame) override;  // slot 39
    CommStatus ReadReg(std::uint8_t reg, std::uint8_t* value) override;        // slot 40
    CommStatus WriteReg(std::uint8_t reg, std::uint8_t value) override;        // slot 41
    // Slot 44: the result is 1 when log data were asked for, else 0.
    CommStatus ReadDebugLog(std::uint8_t* buffer, std::uint32_t* length) override;
    bool WriteDebugData(const std::uint8_t* data, std::uint32_t count, std::uint32_t arg3,
                        std::uint32_t arg4) override;                                            // slot 45
    bool SoftReset() override;                                                                   // slot 47
    bool EnterBoot7904(int delay, bool check) override;                                          // slot 49
    CommStatus WriteSCapReg(std::uint8_t reg, std::uint8_t value) override;                      // slot 52
    CommStatus ReadSCapReg(std::uint8_t reg, std::uint8_t* value) override;                      // slot 53
    CommStatus WriteSCapChannel(std::uint8_t channel, std::uint8_t value, bool first) override;  // slot 54
    CommStatus ReadSCapBlock(std::uint32_t unused1, std::uint32_t unused2, std::uint32_t n,
                             std::uint32_t* out) override;                            // slot 55
    CommStatus WriteSCapReg2(std::uint8_t reg, std::uint8_t value) override;          // slot 56
    CommStatus ReadSCapReg2(std::uint8_t reg, std::uint8_t* value) override;          // slot 57
    CommStatus WriteSCapChannel2(std::uint8_t channel, std::uint8_t value) override;  // slot 58
    CommStatus ReadSCapBlock2(std::uint32_t unused1, std::uint32_t unused2, std::uint32_t n,
                              std::uint32_t* out) override;  // slot 59
    CommStatus SelectRegBank(std::uint8_t bank) override;    // slot 60

    // Slot 61: sends the boot loader's entry pattern after delay + 30 ms, unchecked; always false.
    virtual bool EnterBootHandshake(int delay);
    // Slot 62: reset through register 0xFC (refused in factory mode), then the entry pattern after
    // `delay` ms on I2C. True when the reset went through.
    virtual bool EnterBootFC(int delay);
    // Slot 63: the chip's calibration, which may also end with the chip back in factory mode
    // (*done := 3).
    virtual CommStatus AutoCalibrateMode(std::uint8_t* done);

private:
    // access() on the page (0: the first page, no switch), the first page selected again after it.
    CommStatus onPage(std::uint8_t page, const std::function<CommStatus()>& access);
    CommStatus setTrim(qindopages::Trim trim, std::uint8_t channel, std::uint8_t value);
    CommStatus getTrim(qindopages::Trim trim, std::uint8_t channel, std::uint8_t* value);
    // Block reads of one stream register in pieces, each piece after its page switch, then the
    // first page selected again: always with alwaysRestore, otherwise only once a switch went
    // through (a failed switch ends the read at once). Used by raw rows and self-capacitance blocks.
    struct Piece {
        std::uint8_t page;  // 0: the page the chip is on
        std::uint32_t bytes;
    };
    CommStatus readPieces(std::uint8_t reg, std::uint8_t* buffer, const std::vector<Piece>& pieces,
                          bool alwaysRestore);
    bool resetHandshake();
    void sendEntryPattern();
};
