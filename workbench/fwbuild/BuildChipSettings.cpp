/*
 * Keeps the version, voltage and gain chosen for the chip and sends single settings to it. Setters
 * store first and then write through WriteToChip, which runs one chip job and passes the outcome
 * to the status report. The channel counts are not kept here but in the panel record, so that
 * record must be set before a count is written.
 */
#include "fwbuild/BuildChipSettings.h"

#include "core/ChipConfProfile.h"
#include "core/CommStatusText.h"
#include "core/Records.h"
#include "core/SystemFileFormat.h"
#include "fwbuild/BuildChipLink.h"

namespace {

constexpr int kLastSmallChip = 3;
constexpr int kFirstLargeChip = 4;
constexpr int kDefaultTx = 15;
constexpr int kDefaultRx = 10;

// The panel record's counts stay in the range every page relies on: a stored count outside it
// counts as missing.
std::uint32_t ChannelCount(int stored, int missing) {
    if (stored < static_cast<int>(kMinChannels) || stored > static_cast<int>(kMaxChannels)) {
        return static_cast<std::uint32_t>(missing);
    }
    return static_cast<std::uint32_t>(stored);
}

}  // namespace

BuildChipSettings::BuildChipSettings(StatusReport report) : m_report(std::move(report)) {}

void BuildChipSettings::LoadFromProfile() {
    Load(static_cast<std::uint8_t>(ReadChipConfInt(chipconf::kChipVer, 0)),
         static_cast<std::uint8_t>(ReadChipConfInt(chipconf::kChipVol, 0)),
         static_cast<std::uint8_t>(ReadChipConfInt(chipconf::kGain, 7)));
    // Both counts are tried before either result is looked at, so one refusal does not skip the
    // other, and at most one message follows.
    const bool tx = SetPanelTxNum(ChannelCount(ReadChipConfInt(chipconf::kTxNum, kDefaultTx), kDefaultTx));
    const bool rx = SetPanelRxNum(ChannelCount(ReadChipConfInt(chipconf::kRxNum, kDefaultRx), kDefaultRx));
    if (!(tx && rx) && m_report) {
        m_report(1, kCountNotChangedText);
    }
}

void BuildChipSettings::Load(std::uint8_t version, std::uint8_t voltage, std::uint8_t gain) {
    m_nChipVer = version;
    m_nChipVol = voltage;
    m_nGain = gain;
    // Only the limits follow from the version here; the given voltage and gain are stored
    // unchanged, whereas SetChipVersion lowers them.
    if (version <= kLastSmallChip) {
        SetLimits(15, 3);
    } else {
        SetLimits(31, 7);
    }
}

void BuildChipSettings::SetLimits(std::uint8_t gainMax, std::uint8_t volMax) {
    m_nGainMax = gainMax;
    m_nVolMax = volMax;
}

void BuildChipSettings::SetChipVersion(std::uint8_t version) {
    m_nChipVer = version;
    if (version <= kLastSmallChip) {
        SetLimits(15, 3);
    } else if (version == kFirstLargeChip) {
        SetLimits(31, 7);
    }
    if (GainCode() > m_nGainMax) {
        // Lowers the code but keeps the top three bits: going from version 4 to 2 with gain 0xFF
        // gives 0xE0 | 0x0F = 0xEF.
        m_nGain = static_cast<std::uint8_t>((m_nGain & ~kGainCodeMask) | m_nGainMax);
    }
    if (m_nChipVol > m_nVolMax) {
        m_nChipVol = m_nVolMax;
    }
}

void BuildChipSettings::Report(int status) const {
    if (m_report) {
        m_report(status != 0 ? 1 : 0, CommStatusText(status));
    }
}

void BuildChipSettings::WriteToChip(int waitMs, const std::function<int(CComm&)>& write) const {
    // The wait is inside the job, so the link is held during it too. If it is cut short nothing is
    // written, and the text RunChipJob returns is reported instead. Capturing by reference works
    // because the job runs before RunChipJob returns.
    const std::string problem = RunChipJob([&](ChipSession& chip) {
        if (chip.Wait(waitMs)) {
            Report(write(chip.Comm()));
        }
    });
    if (!problem.empty() && m_report) {
        m_report(1, problem);
    }
}

void BuildChipSettings::WriteVoltage(std::uint8_t value) {
    // Stored before the write, so the new index stays even when the chip could not be reached.
    m_nChipVol = value;
    WriteToChip(kWriteWaitMs, [voltage = m_nChipVol](CComm& comm) { return comm.SetChipVol(voltage); });
}

void BuildChipSettings::WriteGain(std::uint8_t value) {
    // With gain 0xE7, a value of 10 gives 0xE0 + 0x0A = 0xEA. The top three bits survive only for
    // values up to 31.
    m_nGain = static_cast<std::uint8_t>((m_nGain & ~kGainCodeMask) + value);
    WriteToChip(kWriteWaitMs, [gain = m_nGain](CComm& comm) { return comm.SetGain(gain); });
}

void BuildChipSettings::WriteUsedTx() {
    const auto count = static_cast<std::uint8_t>(g_PanelConf.nTxNum & 0xFF);
    WriteToChip(0, [count](CComm& comm) { return comm.SetTxNum(count); });
}

void BuildChipSettings::WriteUsedRx(int count) {
    if (count > kMaxUsedRx) {
        return;
    }
    const auto rx = static_cast<std::uint8_t>(g_PanelConf.nRxNum & 0xFF);
    WriteToChip(0, [rx](CComm& comm) { return comm.SetRxNum(rx); });
}
