// The build window's chip settings: start values, version limits and the writers, against the
// simulated chip on the virtual clock.

#include "FwBuildTestSupport.h"

#include "core/Records.h"
#include "fwbuild/BuildChipSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fwtest {
namespace {

class BuildChipSettingsTest : public FwBuildTest {};

// Loads each stored profile into a fresh object and checks both the object and the shared panel
// record. The load overwrites the record's two counts, falling back to 15 and 10 where a stored
// count is missing or outside 1 to 80. Each count is judged alone: -1 with 2 gives 15 and 2.
TEST_F(BuildChipSettingsTest, StartsFromTheProfileWhichAlsoReplacesThePanelCounts) {
    // setChipConf takes version, voltage, gain, transmit count and receive count. The row with
    // nothing stored has to come first, because the later rows leave their values in the profile.
    const struct {
        const char* name;
        std::function<void()> profile;
        int version, voltage, gain, gainMax, volMax;
        std::uint32_t tx, rx;
    } rows[] = {
        {"nothing stored", [] {}, 0, 0, 7, 15, 3, 15, 10},
        {"version 4", [] { setChipConf(4, 6, 20, 12, 9); }, 4, 6, 20, 31, 7, 12, 9},
        {"a stored version of 5 gets the wide limits", [] { setChipConf(5, 1, 3, 20, 14); }, 5, 1, 3, 31, 7,
         20, 14},
        {"version 3", [] { setChipConf(3, 2, 0x47, 28, 16); }, 3, 2, 0x47, 15, 3, 28, 16},
        {"the largest counts", [] { setChipConf(0, 0, 7, 80, 80); }, 0, 0, 7, 15, 3, 80, 80},
        {"counts outside 1 to 80 count as missing", [] { setChipConf(0, 0, 7, 0, 81); }, 0, 0, 7, 15, 3, 15,
         10},
        {"a negative count too", [] { setChipConf(0, 0, 7, -1, 2); }, 0, 0, 7, 15, 3, 15, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.profile();
        // No row expects 99, so a count that LoadFromProfile failed to replace would show.
        g_PanelConf.nTxNum = 99;
        g_PanelConf.nRxNum = 99;
        BuildChipSettings settings(status_.Sink());
        settings.LoadFromProfile();
        EXPECT_EQ(settings.ChipVer(), row.version);
        EXPECT_EQ(settings.ChipVol(), row.voltage);
        EXPECT_EQ(settings.Gain(), row.gain);
        EXPECT_EQ(settings.GainMax(), row.gainMax);
        EXPECT_EQ(settings.VolMax(), row.volMax);
        EXPECT_EQ(g_PanelConf.nTxNum, row.tx);
        EXPECT_EQ(g_PanelConf.nRxNum, row.rx);
    }
}

// Versions 0 and 4 set the limits, 15 and 3 or 31 and 7, while 5 and 6 keep those in force. That
// differs from loading a stored 5, which gets the wide limits. The gain's low five bits are the
// code compared with the limit: 0x5F holds code 31 and top bits 0x40, so a limit of 15 gives 0x40
// + 0x0F = 0x4F. Widening raises neither gain nor voltage.
TEST_F(BuildChipSettingsTest, TheVersionSetsTheLimitsAndLowersOnlyTheGainCodeAndTheVoltage) {
    const struct {
        const char* name;
        int startVersion, startVoltage, startGain;
        int version;
        int gain, voltage, gainMax, volMax;
    } rows[] = {
        {"4 with gain 20 and voltage 6, to 0", 4, 6, 20, 0, 15, 3, 15, 3},
        {"5 after 1 keeps the narrow limits", 1, 2, 9, 5, 9, 2, 15, 3},
        {"6 after 4 keeps the wide limits", 4, 7, 31, 6, 31, 7, 31, 7},
        {"4 after 0 widens", 0, 3, 15, 4, 15, 3, 31, 7},
        {"0x45 stays whole under version 4 (its code is 5)", 0, 0, 0x45, 4, 0x45, 0, 31, 7},
        {"0x5F to version 0: code 31 becomes 15, top bits kept", 4, 0, 0x5F, 0, 0x4F, 0, 15, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BuildChipSettings settings(status_.Sink());
        settings.Load(static_cast<std::uint8_t>(row.startVersion),
                      static_cast<std::uint8_t>(row.startVoltage), static_cast<std::uint8_t>(row.startGain));
        // Drops the waits made so far, so that the check below sees just those of SetChipVersion.
        clock_.clearDelays();
        settings.SetChipVersion(static_cast<std::uint8_t>(row.version));
        EXPECT_EQ(settings.ChipVer(), row.version);
        EXPECT_EQ(settings.Gain(), row.gain);
        EXPECT_EQ(settings.ChipVol(), row.voltage);
        EXPECT_EQ(settings.GainMax(), row.gainMax);
        EXPECT_EQ(settings.VolMax(), row.volMax);
        EXPECT_TRUE(clock_.delays().empty()) << "no chip access";
    }
    // Checked once after the loop: changing the version reports nothing in any row.
    EXPECT_TRUE(status_.entries.empty());
}

// Runs one writer per row and checks its waits, its status line, the stored values and the four
// registers it might touch. WriteGain replaces the low five bits and keeps the rest: 5 on 0x47
// gives 0x40 + 5 = 0x45.
TEST_F(BuildChipSettingsTest, TheWritersStoreWaitAndWriteTheChipAndReportTheResult) {
    openBoard();
    const struct {
        const char* name;
        int startGain;
        std::uint32_t tx, rx;
        std::function<void(BuildChipSettings&)> write;
        // Left empty when the row expects no register to change.
        std::optional<std::pair<std::uint8_t, std::uint8_t>> chipRegister;  // register, value
        std::vector<std::int64_t> delays;
        std::vector<StatusEntry> status;
        int gain, voltage;
    } rows[] = {
        {"WriteGain(5) on 0x47",
         0x47,
         15,
         10,
         [](BuildChipSettings& s) { s.WriteGain(5); },
         std::pair<std::uint8_t, std::uint8_t>{0x0E, 0x45},
         {50},
         {{0, "Comm OK."}},
         0x45,
         0},
        {"WriteVoltage(6)",
         7,
         15,
         10,
         [](BuildChipSettings& s) { s.WriteVoltage(6); },
         std::pair<std::uint8_t, std::uint8_t>{0x0C, 6},
         {50},
         {{0, "Comm OK."}},
         7,
         6},
        {"WriteUsedTx: the low byte of the record's count, no wait",
         7,
         0x10E,
         10,
         [](BuildChipSettings& s) { s.WriteUsedTx(); },
         std::pair<std::uint8_t, std::uint8_t>{0x0A, 0x0E},
         {},
         {{0, "Comm OK."}},
         7,
         0},
        {"WriteUsedRx(80): the record's count, not the argument",
         7,
         15,
         12,
         [](BuildChipSettings& s) { s.WriteUsedRx(80); },
         std::pair<std::uint8_t, std::uint8_t>{0x0B, 12},
         {},
         {{0, "Comm OK."}},
         7,
         0},
        {"WriteUsedRx(81) does nothing and shows nothing",
         7,
         15,
         12,
         [](BuildChipSettings& s) { s.WriteUsedRx(81); },
         std::nullopt,
         {},
         {},
         7,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // No row writes 0x55, so a register that still holds it was not written, and a write to
        // the wrong one shows.
        chip()->setFactoryRegister(0x0A, 0x55);
        chip()->setFactoryRegister(0x0B, 0x55);
        chip()->setFactoryRegister(0x0C, 0x55);
        chip()->setFactoryRegister(0x0E, 0x55);
        // Puts the chip in the same mode for each row, whatever the row before left behind.
        chip()->setMode(sim::FramedChip::Mode::Factory);
        // WriteUsedTx and WriteUsedRx take their value from this record. A count of 0x10E does not
        // fit a register, so its low byte 0x0E is expected.
        g_PanelConf.nTxNum = row.tx;
        g_PanelConf.nRxNum = row.rx;
        BuildChipSettings settings(status_.Sink());
        settings.Load(0, 0, static_cast<std::uint8_t>(row.startGain));
        // Cleared after Load, so that the status lines and waits compared below come from the
        // writer alone.
        status_.entries.clear();
        clock_.clearDelays();

        row.write(settings);
        EXPECT_EQ(clock_.delays(), row.delays);
        EXPECT_EQ(status_.entries, row.status);
        EXPECT_EQ(settings.Gain(), row.gain);
        EXPECT_EQ(settings.ChipVol(), row.voltage);
        for (std::uint8_t reg : {0x0A, 0x0B, 0x0C, 0x0E}) {
            const bool written = row.chipRegister && row.chipRegister->first == reg;
            // The cast prints the register as a number; a std::uint8_t would print as a character.
            EXPECT_EQ(chip()->factoryRegister(reg), written ? row.chipRegister->second : 0x55) << int(reg);
        }
    }
}

// The settings object takes the new gain and voltage even though the chip was not reached. Each
// failed write adds its own entry, marked 1 where a success is marked 0.
TEST_F(BuildChipSettingsTest, AFailedWriteShowsItsStatusAsAnErrorAndKeepsTheNewValue) {
    // No board open.
    BuildChipSettings settings(status_.Sink());
    settings.Load(0, 0, 0x47);
    settings.WriteGain(5);
    settings.WriteVoltage(2);
    // The top bits of 0x47 are kept here as well, although the write failed.
    EXPECT_EQ(settings.Gain(), 0x45);
    EXPECT_EQ(settings.ChipVol(), 2);
    EXPECT_EQ(status_.entries, (std::vector<StatusEntry>{{1, "No Device!"}, {1, "No Device!"}}));
}

}  // namespace
}  // namespace fwtest
