#pragma once

#include "fwbuild/StatusReport.h"

#include <cstdint>
#include <functional>

class CComm;

// The chip settings the firmware build window keeps for its parameter page: the chip version (an
// index into the page's chip list), the voltage index and the gain byte, with the highest gain
// and voltage the version allows; and the writers that store a setting and send it to the chip
// through the current protocol object, each reporting its result in the status line.
//
// The gain byte's top three bits are the chip's own and come from the stored value; the operator
// chooses the low five bits, and the limits apply to those alone.
class BuildChipSettings {
public:
    explicit BuildChipSettings(StatusReport report);

    // The values the window starts from: the profile section "ChipConf" ("ChipVer" default 0,
    // "ChipVol" 0, "Gain" 7, "TxNum" 15, "RxNum" 10). The two counts replace those of the panel
    // record; a stored count outside 1 to 80 counts as missing.
    void LoadFromProfile();
    // The start values given directly; version 0 to 3 gives the limits 15 and 3, any other 31 and 7.
    void Load(std::uint8_t version, std::uint8_t voltage, std::uint8_t gain);

    std::uint8_t ChipVer() const { return m_nChipVer; }
    std::uint8_t ChipVol() const { return m_nChipVol; }
    std::uint8_t Gain() const { return m_nGain; }
    // The gain the operator chose: the gain byte's low five bits.
    std::uint8_t GainCode() const { return m_nGain & kGainCodeMask; }
    std::uint8_t GainMax() const { return m_nGainMax; }
    std::uint8_t VolMax() const { return m_nVolMax; }

    // Stores the version and its limits (0 to 3: 15 and 3; 4: 31 and 7; 5 and above keep the
    // limits they find) and lowers the gain code and the voltage index to them. No chip access.
    void SetChipVersion(std::uint8_t version);
    // Stores the voltage index, waits 50 ms and writes it to the chip.
    void WriteVoltage(std::uint8_t value);
    // Replaces the gain code (8-bit sum with the top three bits), waits 50 ms and writes the byte.
    void WriteGain(std::uint8_t value);
    // Writes the low byte of the panel record's Tx count, without a wait.
    void WriteUsedTx();
    // Only for a count of at most 80: writes the low byte of the panel record's Rx count.
    void WriteUsedRx(int count);

    static constexpr std::uint8_t kGainCodeMask = 0x1F;
    static constexpr int kWriteWaitMs = 50;
    static constexpr int kMaxUsedRx = 80;

private:
    void SetLimits(std::uint8_t gainMax, std::uint8_t volMax);
    void Report(int status) const;
    // One chip write after waitMs (none when 0), its result reported.
    void WriteToChip(int waitMs, const std::function<int(CComm&)>& write) const;

    StatusReport m_report;
    std::uint8_t m_nChipVer = 0;
    std::uint8_t m_nChipVol = 0;
    std::uint8_t m_nGain = 7;
    std::uint8_t m_nGainMax = 15;
    std::uint8_t m_nVolMax = 3;
};
