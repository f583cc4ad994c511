// The default world's devices on their own: the chip that follows the protocol it is spoken to,
// and the WIN7 panel's reports.

#include "chip/ChipConstants.h"
#include "platform/Clock.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"
#include "sim/panels/Win7Panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::AdaptiveChip;
using P = AdaptiveChip::Personality;

// Checks how AdaptiveChip picks the personality that answers a transfer, and what a WIN7 panel
// sends its host. The choice is tested first as a plain function of the written bytes, the read
// length and the current personality, then on live chips, where each personality keeps its own
// mode, ROM and sleep state. A ROM in control or running ADC sampling overrides the choice, and a
// pinned view or SPI mode fixes it. The panel tests go through the host's calls on a virtual clock
// that decides when a touch round is due. They replace the devices of the shared world, so each
// one restores it afterwards.
TEST(AdaptiveChip, SwitchesOnlyOnFramesNoOtherProtocolSends) {
    struct Case {
        std::string name;
        Bytes w;
        // How many bytes are read back after the write. The same bytes can mean different
        // protocols with different lengths.
        std::size_t n;
        P from;
        P to;
    };
    // Length and check byte decide where the first bytes are ambiguous. 0xC3 0x01 with two bytes
    // read is paged, with one it is plain. 0xE7 0x45 0x33 is a paged write only with its XOR 0x91
    // at the end. Touch reads of 0xF9 go by length: 46 is Corvana's, 36 and 66 are the paged
    // chip's. After 0x01, the values 0xD9 and 0xC6 are ADC mode frames, while 0x05 and 0xCD are
    // plain writes.
    const Case cases[] = {
        {"factory read", {0xF3, 0x81}, 2, P::Plain, P::Corvana},
        {"factory read from the paged chip", {0xF3, 0x81}, 2, P::Kzt, P::Corvana},
        {"checked factory write", {0xF3, 0x01, 0x01, 0xF3}, 0, P::Plain, P::Corvana},
        {"paged read", {0xC3, 0x01}, 2, P::Corvana, P::Kzt},
        {"paged write", {0xE7, 0x45, 0x33, 0x91}, 0, P::Plain, P::Kzt},
        {"work read keeps the paged chip", {0xFC, 0x7C}, 2, P::Kzt, P::Kzt},
        {"work read leaves plain", {0xFC, 0x7C}, 2, P::Plain, P::Corvana},
        {"touch read of Corvana's length keeps Corvana", {0xF9}, 46, P::Corvana, P::Corvana},
        {"touch read of Corvana's length leaves the paged chip", {0xF9}, 46, P::Kzt, P::Corvana},
        {"touch read sized for 5 points picks the paged chip", {0xF9}, 36, P::Corvana, P::Kzt},
        {"touch read of the paged chip's SPI length", {0xF9}, 66, P::Plain, P::Kzt},
        {"plain register read", {0x00, 0x01}, 1, P::Corvana, P::Plain},
        {"read-only transfer", {}, 1, P::Kzt, P::Plain},
        {"plain read of a register at 0xC3", {0xC3, 0x01}, 1, P::Corvana, P::Plain},
        {"plain write of the bank register", {0xEF, 0x01, 0x02}, 0, P::Kzt, P::Plain},
        {"plain reset write", {0xFC, 0x01, 0x5A}, 0, P::Corvana, P::Plain},
        {"unchecked paged write is plain", {0xE7, 0x45, 0x33, 0x00}, 0, P::Kzt, P::Plain},
        {"entry pattern stays", {chip::kEntryPattern[0]}, 0, P::Kzt, P::Kzt},
        {"boot identifier read stays", {0x90, 0x00, 0x00, 0x00}, 2, P::Corvana, P::Corvana},
        {"prefixed boot identifier read stays", {0xFA, 0xFA, 0x90, 0x00, 0x00, 0x00}, 2, P::Kzt, P::Kzt},
        {"boot identifier read stays plain", {0x90, 0x00, 0x00, 0x00}, 2, P::Plain, P::Plain},
        {"away from the Velmar chip", {0xF9}, 46, P::Velmar, P::Corvana},
        {"ADC mode frame keeps the paged chip", {0x01, 0xD9}, 0, P::Kzt, P::Kzt},
        {"ADC mode frame leaves plain", {0x01, 0xC6}, 0, P::Plain, P::Corvana},
        {"plain write of the row select register", {0x01, 0x05}, 0, P::Corvana, P::Plain},
        {"plain write of a row past the rate codes", {0x01, 0xCD}, 0, P::Corvana, P::Plain},
    };
    // Entry patterns and boot identifier reads leave the personality as it is, since they are
    // meant for whichever chip is being addressed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AdaptiveChip::classify(c.w, c.n, c.from), c.to);
    }
}

TEST(AdaptiveChip, EachPersonalityKeepsItsStateAndThePinnedViewAnswersAsVelmar) {
    auto chip = std::make_shared<AdaptiveChip>(nullptr);
    // Corvana into factory mode; the plain chip is left alone.
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0xFC, 0x3C, 0x03, 0xC3}, 0));
    // Each framed variant is an object of its own and can be inspected without sending a frame,
    // which might switch the personality.
    EXPECT_EQ(chip->framed(sim::FramedVariant::Corvana)->mode(), sim::FramedChip::Mode::Factory);
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0x00, 0x01}, 1));
    EXPECT_EQ(chip->personality(), P::Plain);
    // Corvana's factory mode did not spill over into the plain chip, and the read below finds
    // Corvana still in mode 3 after the detour.
    EXPECT_EQ(chip->plain()->modeRegister(), 0x00);
    EXPECT_EQ(chip->i2cTransfer(Bytes{0xF3, 0x81}, 2), (Bytes{0x03, 0xF3 ^ 0x81 ^ 0x03}));
    // Through the pinned view the work read carries Velmar's check.
    auto velmar = chip->pinnedTo(P::Velmar);
    // Velmar's check is 0x7C ^ 0x01 = 0x7D, without the command byte; with it the check would be
    // 0x81. The value 0x01 also shows that Velmar has a mode of its own, apart from Corvana's 3.
    EXPECT_EQ(velmar->i2cTransfer(Bytes{0xFC, 0x7C}, 2), (Bytes{0x01, 0x7D}));
    // The view shares the chip rather than copying it, so a transfer through it changes the
    // personality for everyone.
    EXPECT_EQ(chip->personality(), P::Velmar);
    EXPECT_FALSE(velmar->interruptAsserted()) << "the chip's own line covers the view";
}

// The default board's chip gives ADC pages: the mode frame and the page reads (nothing written)
// reach the framed personality while it samples; once it stops, a read-only transfer is plain's.
TEST(AdaptiveChip, TheFramedPersonalityKeepsThePageReadsWhileItSamples) {
    auto chip = std::make_shared<AdaptiveChip>(nullptr);
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0xFC, 0x3C, 0x03, 0xC3}, 0));  // Corvana into factory mode
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0x01, 0xD9}, 0));
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0xF3, 0x08, 0x01, 0xFA}, 0));  // scan
    for (int page = 1; page <= 3; ++page) {
        // Nothing is written, which would normally select the plain chip; sampling keeps these
        // reads with Corvana.
        const auto reply = chip->i2cTransfer(Bytes{}, 134);
        ASSERT_TRUE(reply);
        EXPECT_EQ((Bytes{(*reply)[2], (*reply)[3], (*reply)[4], (*reply)[5]}),
                  (Bytes{9, 1, 1, static_cast<std::uint8_t>(page)}));
    }
    EXPECT_EQ(chip->personality(), P::Corvana);
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0x01, 0xC6}, 0));
    // The same kind of read as above, but 0xC6 has ended the sampling, so it now goes to the plain
    // chip.
    EXPECT_TRUE(chip->i2cTransfer(Bytes{}, 1));
    EXPECT_EQ(chip->personality(), P::Plain);
}

TEST(AdaptiveChip, APersonalityWhoseRomHoldsTheChipKeepsEveryFrame) {
    auto chip = std::make_shared<AdaptiveChip>(nullptr);
    // The ROM is put into its boot loader while another personality is current, so the next frame
    // still has to select the paged chip before that ROM can hold on to it.
    chip->framed(sim::FramedVariant::Kzt)->rom().enter(sim::ChipRom::Owner::BootLoader);
    // A paged frame picks the paged chip, whose boot loader has no answer for it.
    EXPECT_FALSE(chip->i2cTransfer(Bytes{0xC3, 0x01}, 2));
    ASSERT_EQ(chip->personality(), P::Kzt);
    // A boot-loader frame would otherwise count as a plain register frame.
    EXPECT_EQ(chip->i2cTransfer(Bytes{0x90, 0x00, 0x00, 0x00}, 2), (Bytes{0x79, 0x03}));
    EXPECT_EQ(chip->personality(), P::Kzt);
    // Once the boot loader hands the chip back, frames choose again.
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0x07}, 0));
    // While the boot loader had the chip, this register read would have gone to it; now it selects
    // the plain chip.
    ASSERT_TRUE(chip->i2cTransfer(Bytes{0x00, 0x01}, 1));
    EXPECT_EQ(chip->personality(), P::Plain);
}

// Sleep: the sleep value in the sleep register silences the chip until its reset pin is pulsed or
// its supply cycled, in whichever protocol it was told; a chip set to ignore sleep stays awake.
TEST(AdaptiveChip, SleepSilencesTheChipUntilAResetPulseOrAPowerCycle) {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    constexpr std::uint8_t kProbe = chip::kWakeProbeRegister;
    // A framed write ends with the XOR of its three bytes, without which the chip would not accept
    // it as a framed command.
    const auto framedSleep = [](std::uint8_t value) {
        return Bytes{chip::kWorkCommand, chip::kSleepRegister, value,
                     static_cast<std::uint8_t>(chip::kWorkCommand ^ chip::kSleepRegister ^ value)};
    };
    // Adding the read offset turns the register number into its read command. The reply is the
    // value and its check, hence length 2 against 1 for the plain probe.
    const Bytes framedProbe{chip::kWorkCommand, static_cast<std::uint8_t>(kProbe + chip::kWorkReadOffset)};
    const Bytes plainProbe{kProbe};
    const auto pulsePins = [](AdaptiveChip& c) {
        c.onPins(0, 1, 1);
        c.onPins(1, 1, 1);
    };
    const auto cyclePower = [](AdaptiveChip& c) {
        c.onPower(false);
        c.onPower(true);
    };
    // For the rows in which the chip never falls asleep, so there is nothing to wake.
    const auto nothing = [](AdaptiveChip&) {};
    const struct {
        const char* name;
        Bytes sleep;
        Bytes probe;
        std::size_t probeLength;
        bool ignores;
        std::function<void(AdaptiveChip&)> wake;
        // The expected result of both probes, directly after the sleep command and a second later.
        bool silentAfterSleep;
    } rows[] = {
        {"framed sleep, reset pulse", framedSleep(chip::kSleepValue), framedProbe, 2, false, pulsePins, true},
        {"framed sleep, power cycle", framedSleep(chip::kSleepValue), framedProbe, 2, false, cyclePower,
         true},
        {"plain sleep, reset pulse",
         {chip::kSleepRegister, 1, chip::kSleepValue},
         plainProbe,
         1,
         false,
         pulsePins,
         true},
        {"another value is no sleep", framedSleep(2), framedProbe, 2, false, nothing, false},
        {"a chip that ignores sleep", framedSleep(chip::kSleepValue), framedProbe, 2, true, nothing, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto chip = std::make_shared<AdaptiveChip>(nullptr);
        chip->setIgnoresSleep(row.ignores);
        ASSERT_TRUE(chip->i2cTransfer(row.probe, row.probeLength)) << "awake at first";
        // An acknowledgement is expected even from a chip that ignores sleep, so it says nothing
        // about whether the chip sleeps.
        ASSERT_TRUE(chip->i2cTransfer(row.sleep, 0)) << "the sleep command itself is taken";
        // The negation turns a missing answer into true, which is then compared with the expected
        // silence.
        EXPECT_EQ(!chip->i2cTransfer(row.probe, row.probeLength), row.silentAfterSleep);
        clock.advanceMs(1000);
        EXPECT_EQ(!chip->i2cTransfer(row.probe, row.probeLength), row.silentAfterSleep) << "sleep lasts";
        row.wake(*chip);
        // After the reset the ROM has the chip for its start-up window, and an earlier probe would
        // reach the ROM instead of the application.
        clock.advanceMs(40);  // past the ROM's start-up window
        EXPECT_TRUE(chip->i2cTransfer(row.probe, row.probeLength)) << "awake again";
    }
}

TEST(AdaptiveChip, OnSpiItAnswersAsVelmarInThePinnedSpiModeOnly) {
    auto chip = std::make_shared<AdaptiveChip>(nullptr);
    // Ties SPI mode 3 to Velmar; other modes leave the choice to the frame.
    chip->pinSpiMode(3, P::Velmar);
    // A work-mode read of register 0x3C: Velmar's check leaves out the command byte.
    const struct {
        std::uint8_t spiMode;
        Bytes reply;
        P personality;
    } rows[] = {
        {3, {0x01, 0x7D}, P::Velmar},
        {0, {0x01, 0x81}, P::Corvana},
        {2, {0x01, 0x81}, P::Corvana},
    };
    // One chip goes through the rows in order, so the second row also shows that leaving mode 3
    // releases Velmar. There the check includes the command byte: 0xFC ^ 0x7C ^ 0x01 = 0x81.
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.spiMode));
        chip->onSpiMode(row.spiMode);
        EXPECT_EQ(chip->spiTransfer(Bytes{0xFC, 0x7C}, 2), row.reply);
        EXPECT_EQ(chip->personality(), row.personality);
    }
}

TEST(DefaultWorld, CarriesTheAdaptiveChipAndTwoPanels) {
    // Starts from the default devices, whatever an earlier test left in the shared world.
    sim::world().reset();
    const auto panels = {sim::world().panel(0), sim::world().panel(1)};
    std::vector<std::pair<std::uint16_t, sim::Win7Layout>> seen;
    for (const auto& p : panels) {
        auto w = std::dynamic_pointer_cast<sim::Win7Panel>(p);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->vendorId(), sim::kDefaultPanelVendorId);
        seen.emplace_back(w->productId(), w->layout());
    }
    // The order counts: the serial panel has index 0, the parallel one index 1.
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint16_t, sim::Win7Layout>>{
                        {sim::kSerialPanelProductId, sim::Win7Layout::Serial},
                        {sim::kParallelPanelProductId, sim::Win7Layout::Parallel}}));
    sim::world().reset();
}

class Win7PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes the default devices, so the panel added below is the only one.
        sim::world().clear();
        panel = std::make_shared<sim::Win7Panel>(
            sim::PanelConfig{.vendorId = 0x2F17, .productId = 0x0B09, .maxPoints = 3},
            sim::Win7Layout::Serial);
        sim::world().addDevice(panel);
        host = *panel->hostOpen();
    }
    void TearDown() override { sim::world().reset(); }

    // The next input report on the interrupt pipe, if one comes at once.
    std::optional<Bytes> next() {
        // A timeout of zero never waits, so a report has to be due already. Outcomes other than Ok
        // become nullopt, which makes a timeout and an error look the same to the tests.
        sim::Report r{};
        const auto out = panel->hostRead(host, r, std::chrono::milliseconds(0));
        if (out.status != sim::SimDevice::ReadOutcome::Status::Ok) {
            return std::nullopt;
        }
        return Bytes(r.begin(), r.end());
    }
    void command(std::uint8_t cmd, std::uint8_t value) {
        const Bytes report{0xF3, cmd, value, 0, 0, 0, 0, 0};
        ASSERT_TRUE(panel->hostWrite(host, report));
    }
    std::uint8_t state(std::uint8_t id) {
        // The caller names the report in byte 0, and the panel returns the value in byte 1.
        Bytes r(8, 0);
        r[0] = id;
        EXPECT_TRUE(panel->hostGetInputReport(host, r));
        return r[1];
    }

    // Members are built before SetUp runs, so the virtual clock is already installed when the
    // panel is created.
    platform::VirtualClock clock;
    platform::ScopedClock use{clock};
    std::shared_ptr<sim::Win7Panel> panel;
    sim::SimDevice::HostId host = 0;
};

TEST_F(Win7PanelTest, SendsScenarioRoundsInWorkModeOnly) {
    const auto& s = *sim::defaultScenario();
    std::int64_t ms = 0;
    // Finds a moment with two fingers down both then and 10 ms later, because the test reads two
    // rounds in a row and needs one of the three entries free.
    while (s.fingersAt(ms).size() != 2 || s.fingersAt(ms + 10).size() != 2) {
        ms += 10;
    }
    clock.advanceMs(ms);
    const auto fingers = s.fingersAt(ms);
    // Serial: one report per finger, down first, the count of the round in the last byte.
    for (const auto& f : fingers) {
        const auto r = next();
        ASSERT_TRUE(r);
        // Coordinates go low byte first. Only the first 8 bytes are compared; anything after them
        // is left open.
        EXPECT_EQ(Bytes(r->begin(), r->begin() + 8),
                  (Bytes{0x01, 3, f.id, static_cast<std::uint8_t>(f.x), static_cast<std::uint8_t>(f.x >> 8),
                         static_cast<std::uint8_t>(f.y), static_cast<std::uint8_t>(f.y >> 8),
                         static_cast<std::uint8_t>(fingers.size())}));
    }
    EXPECT_FALSE(next()) << "the next round is not due yet";
    // Parallel: the whole round in one report, unused entries naming no touch.
    panel->setLayout(sim::Win7Layout::Parallel);
    clock.advanceMs(10);
    const auto r = next();
    ASSERT_TRUE(r);
    // Entries take 6 bytes after the report id. Index 14 is therefore the id byte of the third
    // entry, unused with two fingers, and index 19 is the finger count behind the three entries.
    EXPECT_EQ((*r)[1 + 6 * 2 + 1], sim::Win7Panel::kUnusedEntryId);
    EXPECT_EQ((*r)[1 + 6 * 3], fingers.size());
    // Factory mode: no touch reports.
    command(1, 3);
    EXPECT_EQ(state(0xB1), 3);
    // A round would be due again by now, so the silence comes from the mode and not from the
    // timing.
    clock.advanceMs(10);
    EXPECT_FALSE(next());
}

TEST_F(Win7PanelTest, AWriteOfAnOutputReportThePanelDoesNotHaveFails) {
    // A board command (report id 1) sent to the panel by mistake fails at once, on either pipe.
    const Bytes boardCommand{0x01, 0xFF, 0xFF, 0x05, 0x01, 0x05};
    EXPECT_FALSE(panel->hostWrite(host, boardCommand));
    EXPECT_FALSE(panel->hostSetOutputReport(host, boardCommand));
    // Refused reports are not recorded; the valid command that follows is the first entry.
    EXPECT_TRUE(panel->outputs().empty());
    command(1, 1);
    EXPECT_EQ(panel->outputs().size(), 1u);
}

TEST_F(Win7PanelTest, ScansAndRawRows) {
    panel->setRawFrame({{0x0102, 0x0304}, {0x0A0B, 0x0C0D}});
    // With 2 polls the first state read still shows the scan value 5 and the second finds it
    // finished.
    panel->setScanPolls(2);
    // Factory mode also stops the touch reports, so the next report read below is the raw row.
    command(1, 3);
    command(2, 5);
    EXPECT_EQ(state(0xB2), 5) << "the scan flag while it runs";
    EXPECT_EQ(state(0xB2), 0);
    // Rows count from 0, so 1 asks for the second row. Its values come high byte first, unlike the
    // touch coordinates: 0x0A0B is sent as 0x0A 0x0B.
    command(3, 1);
    const auto r = next();
    ASSERT_TRUE(r);
    EXPECT_EQ(Bytes(r->begin(), r->begin() + 6),
              (Bytes{sim::Win7Panel::kRawReportId, 0x0A, 0x0B, 0x0C, 0x0D, 0}));
}

}  // namespace
