#pragma once

#include "protocol/CComm.h"

// Protocol "KZT_Protocol": chips of up to 80 channels whose configuration lies in four register
// pages of 20 channels each. Factory access goes to page 0; work-mode access is CComm_Corvana's.
class CComm_KZT_Protocol : public CComm {
public:
    static constexpr std::uint8_t kPages = 4;
    static constexpr std::uint8_t kChannelsPerPage = 20;
    static constexpr std::uint8_t kChannels = kPages * kChannelsPerPage;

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
    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override;     // slot 38
    CommStatus ParsePacketLine(std::string line, TouchFrame* frame) override;    // slot 39
    CommStatus ReadReg(std::uint8_t reg, std::uint8_t* value) override;          // slot 40
    CommStatus WriteReg(std::uint8_t reg, std::uint8_t value) override;          // slot 41
    CommStatus ReadFactoryReg(std::uint8_t reg, std::uint8_t* value) override;   // slot 42
    CommStatus WriteFactoryReg(std::uint8_t reg, std::uint8_t value) override;   // slot 43

    // Slot 61: resets a chip in work mode into its boot loader. True when both reset writes went
    // through; whether the boot loader took over shows only in its identifier read afterwards.
    virtual bool EnterBootHandshake();

    CommStatus ReadPagedReg(std::uint8_t page, std::uint8_t reg, std::uint8_t* value);
    CommStatus WritePagedReg(std::uint8_t page, std::uint8_t reg, std::uint8_t value);

private:
    CommStatus setChannel(std::uint8_t base, std::uint8_t channel, std::uint8_t value);
    CommStatus getChannel(std::uint8_t base, std::uint8_t channel, std::uint8_t* value);
};
