// The plain register-map chip on its own: what it answers on the bus, called the way the board
// calls it.

#include "chip/ChipConstants.h"
#include "platform/Clock.h"
#include "sim/chips/PlainChip.h"
#include "sim/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::PlainChip;
using sim::PlainLayout;

// An empty w is a read without an address, which goes on from where the register pointer stands.
std::optional<Bytes> i2c(PlainChip& chip, Bytes w, std::size_t n) {
    return chip.i2cTransfer(w, n);
}

TEST(PlainChip, RegisterPointerPersistsAndLengthBytesAreSkipped) {
    PlainChip chip(nullptr);
    // With the length byte: [reg, n, data].
    ASSERT_TRUE(i2c(chip, {0x20, 0x02, 0xAB, 0xCD}, 0));
    EXPECT_EQ(chip.reg(0x20), 0xAB);
    EXPECT_EQ(chip.reg(0x21), 0xCD);
    // The address alone, then a read in a transfer of its own.
    ASSERT_TRUE(i2c(chip, {0x20, 0x01}, 0));
    EXPECT_EQ(i2c(chip, {}, 2), (Bytes{0xAB, 0xCD}));
    // The pointer moved past what was read.
    EXPECT_EQ(i2c(chip, {}, 1), (Bytes{chip.reg(0x22)}));
    // Without the length byte: [reg, data].
    chip.setLengthByte(false);
    // The second byte is now data: a transfer of the shape that set the pointer above writes 0x11
    // here.
    ASSERT_TRUE(i2c(chip, {0x20, 0x11}, 0));
    EXPECT_EQ(i2c(chip, {0x20}, 1), (Bytes{0x11}));
}

// The five pages are first written in turn and then compared together. If two of them shared
// storage, the later value would replace the earlier one and the second loop would find it.
TEST(PlainChip, ModeFieldSelectsTheRegisterPage) {
    PlainChip chip(nullptr);
    struct Case {
        std::uint8_t page;
        std::uint8_t value;
    };
    for (const Case& c : {Case{0x50, 1}, Case{0x60, 2}, Case{0x70, 3}, Case{0x30, 4}, Case{0x40, 5}}) {
        ASSERT_TRUE(i2c(chip, {0x00, 0x01, c.page}, 0));
        ASSERT_TRUE(i2c(chip, {0x55, 0x01, c.value}, 0));
        EXPECT_EQ(i2c(chip, {0x00, 0x01}, 1), (Bytes{c.page}));
    }
    for (const Case& c : {Case{0x50, 1}, Case{0x60, 2}, Case{0x70, 3}, Case{0x30, 4}, Case{0x40, 5}}) {
        EXPECT_EQ(chip.reg(0x55, c.page), c.value) << "page " << int(c.page);
    }
    // Work mode uses the first page.
    ASSERT_TRUE(i2c(chip, {0x00, 0x01, 0x00}, 0));
    EXPECT_EQ(i2c(chip, {0x55, 0x01}, 1), (Bytes{5}));
}

// Bit 0x80 in the mode register starts the scan and stays set while it runs. With three polls the
// first two bus reads give 0xC0 and the third gives 0x40; the look through modeRegister() before
// them does not count as a poll.
TEST(PlainChip, ScansAndCalibrationShowInTheModeRegister) {
    PlainChip chip(nullptr);
    chip.setScanPolls(3);
    ASSERT_TRUE(i2c(chip, {0x00, 0x01, 0xC0}, 0));
    EXPECT_EQ(chip.modeRegister(), 0xC0);
    for (std::uint8_t want : {0xC0, 0xC0, 0x40, 0x40}) {
        EXPECT_EQ(i2c(chip, {0x00, 0x01}, 1), (Bytes{want}));
    }
    // The self-capacitance scan reads 1 while it runs.
    ASSERT_TRUE(i2c(chip, {0x08, 0x01, 0x01}, 0));
    for (std::uint8_t want : {1, 1, 0, 0}) {
        EXPECT_EQ(i2c(chip, {0x08, 0x01}, 1), (Bytes{want}));
    }
    // A calibration reads mode field 2 until its last poll, then work mode (or factory, when set).
    for (bool factory : {false, true}) {
        chip.setModeRegister(0x40);
        chip.setCalibrationPolls(2);
        chip.setCalibrationEndsInFactory(factory);
        ASSERT_TRUE(i2c(chip, {0x02, 0x01, 0x04}, 0));
        EXPECT_EQ(i2c(chip, {0x00, 0x01}, 1), (Bytes{0x20}));
        EXPECT_EQ(i2c(chip, {0x00, 0x01}, 1), (Bytes{static_cast<std::uint8_t>(factory ? 0x40 : 0x00)}));
    }
    ASSERT_TRUE(i2c(chip, {0x02, 0x01, 0x05}, 0));
    // Writing 0x05 counts as a stored calibration; the two runs started with 0x04 do not.
    EXPECT_EQ(chip.storedCalibrations(), 1);
}

// The values count up from 0x0100, so a value tells its index: page 0x50 on stream 0x10 starts at
// index 30 and must give 01 1E 01 1F. Row 0 is left empty so that a read from the wrong row shows.
TEST(PlainChip, DataStreamsOpenAWindowPerPage) {
    PlainChip chip(nullptr);
    std::vector<std::uint16_t> row(70);
    std::iota(row.begin(), row.end(), std::uint16_t{0x0100});
    chip.setRawFrame({{}, row});
    chip.setSelfCapValues(row);
    ASSERT_TRUE(i2c(chip, {0x01, 0x01, 0x01}, 0));  // row 1
    struct Case {
        std::uint8_t page;
        std::uint8_t stream;
        std::size_t firstValue;
    };
    for (const Case& c :
         {Case{0x40, 0x10, 0}, Case{0x50, 0x10, 30}, Case{0x60, 0x10, 20}, Case{0x70, 0x10, 40},
          Case{0x30, 0x10, 60}, Case{0x40, 0xB0, 0}, Case{0x50, 0xB0, 40}}) {
        SCOPED_TRACE(testing::Message() << "page " << int(c.page) << " stream " << int(c.stream));
        ASSERT_TRUE(i2c(chip, {0x00, 0x01, c.page}, 0));
        const auto got = i2c(chip, {c.stream, 4}, 4);
        const std::uint16_t v0 = row[c.firstValue];
        const std::uint16_t v1 = row[c.firstValue + 1];
        EXPECT_EQ(got, (Bytes{static_cast<std::uint8_t>(v0 >> 8), static_cast<std::uint8_t>(v0),
                              static_cast<std::uint8_t>(v1 >> 8), static_cast<std::uint8_t>(v1)}));
    }
    // Beyond the row the values are 0.
    ASSERT_TRUE(i2c(chip, {0x00, 0x01, 0x40}, 0));
    // 142 bytes are 71 values while the row has 70, so the last byte belongs to the first value
    // past the end.
    EXPECT_EQ(i2c(chip, {0x10, 2}, 142)->back(), 0);
}

TEST(PlainChip, DebugLogIsTakenAsItIsRead) {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    PlainChip scripted(nullptr);
    scripted.queueDebugLog({'a', 'b', 'c'});
    EXPECT_EQ(i2c(scripted, {0xFD, 0x01}, 1), (Bytes{3}));
    EXPECT_EQ(i2c(scripted, {0xFF, 0x01}, 2), (Bytes{'a', 'b'}));
    EXPECT_EQ(i2c(scripted, {0xFD, 0x01}, 1), (Bytes{1}));
    // One byte is left but two are read, and the rest is filled with 0. The count at 0xFD tells a
    // reader how many bytes are real, which is why the live chip below is asked for it first.
    EXPECT_EQ(i2c(scripted, {0xFF, 0x01}, 2), (Bytes{'c', 0}));
    ASSERT_TRUE(i2c(scripted, {0xF0, 0x02, 'x', 'y'}, 0));
    EXPECT_EQ(scripted.debugWrites(), (Bytes{'x', 'y'}));

    // From the scenario: a line now and then.
    PlainChip live;
    const auto pending = [&] { return i2c(live, {0xFD, 0x01}, 1)->at(0); };
    const std::uint8_t n = pending();
    ASSERT_GT(n, 0);
    const auto line = i2c(live, {0xFF, 0x01}, n);
    // rfind with position 0 tests whether the line starts with this text.
    EXPECT_EQ(std::string(line->begin(), line->end()).rfind("scan 1: ", 0), 0u);
    EXPECT_EQ(pending(), 0) << "nothing new within the second";
    clock.advanceMs(1000);
    EXPECT_GT(pending(), 0);
}

TEST(PlainChip, TouchReportsFollowTheRegisterTheyAreReadFrom) {
    PlainChip chip(nullptr);
    const std::vector<sim::ChipPoint> points{
        {.id = 2, .x = 0x123, .y = 0x456, .event = 0, .area = 7, .weight = 9}};
    struct Case {
        std::uint8_t reg;
        PlainLayout layout;
        std::size_t n;
    };
    for (const Case& c : {Case{0x00, PlainLayout::Tarvo, 8}, Case{0x01, PlainLayout::Qindo, 8},
                          Case{0x03, PlainLayout::Orvex, 60}}) {
        chip.setTouchPoints(points, 0x48);
        Bytes want = PlainChip::buildReport(c.layout, points, 0x48);
        // Brings the built report to the length that is read. Tarvo's 13 bytes for one point are
        // cut to 8, Qindo's 8 fit as they are, and a shorter Orvex report is filled up with 0xFF.
        want.resize(c.n, c.layout == PlainLayout::Orvex ? 0xFF : 0);
        EXPECT_EQ(i2c(chip, {c.reg, static_cast<std::uint8_t>(c.n)}, c.n), want);
    }
    // Area and weight, 0x07 and 0x09, appear here but not in the Tarvo report, which has zeros
    // after the coordinates.
    EXPECT_EQ(PlainChip::buildReport(PlainLayout::Qindo, points, 0x48),
              (Bytes{0x48, 0x01, 0x01, 0x23, 0x24, 0x56, 0x07, 0x09}));
    EXPECT_EQ(Bytes(PlainChip::buildReport(PlainLayout::Tarvo, points, 0x48)),
              (Bytes{0x01, 0x01, 0x23, 0x24, 0x56, 0, 0, 0, 0, 0x40, 0, 0, 0}));
    // In factory mode the same reads are registers.
    chip.setModeRegister(0x40);
    EXPECT_EQ(i2c(chip, {0x03, 0x02}, 2), (Bytes{chip.reg(0x03), chip.reg(0x04)}));
}

TEST(PlainChip, InterruptMarksADueReportInWorkMode) {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    PlainChip chip;
    std::int64_t ms = 0;
    // Finds the first 10 ms step with a finger down, so that the clock can be moved there in one
    // go and a report is due.
    while (sim::defaultScenario()->fingersAt(ms).empty()) {
        ms += 10;
    }
    clock.advanceMs(ms);
    EXPECT_TRUE(chip.interruptAsserted());
    ASSERT_TRUE(i2c(chip, {0x01, 32}, 32));
    EXPECT_FALSE(chip.interruptAsserted()) << "read, and the next one not due yet";
    clock.advanceMs(10);
    EXPECT_TRUE(chip.interruptAsserted());
    chip.setModeRegister(0x40);
    EXPECT_FALSE(chip.interruptAsserted()) << "no touch reports in factory mode";
}

TEST(PlainChip, ResetKeyHandsTheChipToItsRomAndTheApplicationRestarts) {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    PlainChip chip(nullptr);
    chip.setModeRegister(0x40);
    const auto k = chip::kResetKey;
    const auto p = chip::kEntryPattern;
    using Owner = sim::ChipRom::Owner;
    // The keys in the wrong order do nothing.
    ASSERT_TRUE(i2c(chip, {0xFC, 0x01, k[1]}, 0));
    ASSERT_TRUE(i2c(chip, {0xFC, 0x01, k[0]}, 0));
    EXPECT_EQ(chip.rom().owner(), Owner::Application);
    // The register reads back the last key written, and this read does not break the sequence: the
    // second key after it still completes the pair.
    EXPECT_EQ(i2c(chip, {0xFC, 0x01}, 1), (Bytes{k[0]}));
    ASSERT_TRUE(i2c(chip, {0xFC, 0x01, k[1]}, 0));
    EXPECT_EQ(chip.rom().owner(), Owner::Starting);
    // The entry pattern inside its window: the boot loader answers its identifier.
    clock.advanceMs(10);
    ASSERT_TRUE(i2c(chip, {p[0]}, 0));
    ASSERT_TRUE(i2c(chip, {p[1]}, 0));
    EXPECT_EQ(chip.rom().owner(), Owner::BootLoader);
    EXPECT_EQ(i2c(chip, {0x90, 0x00, 0x00, 0x00}, 2), (Bytes{0x79, 0x04}));
    // Its reset command hands the chip back: the application starts again in work mode.
    ASSERT_TRUE(i2c(chip, {0x07}, 0));
    // Mode 0x40 was set at the start of the test, so 0x00 shows that the restart cleared it. No
    // time has to pass here, while after the reset pin below the chip stays silent until the clock
    // has moved.
    EXPECT_EQ(i2c(chip, {0x00, 0x01}, 1), (Bytes{0x00}));
    // The reset pin: no answer while held; after the ROM's windows the application answers again.
    chip.onPins(0, 1, 1);
    EXPECT_FALSE(i2c(chip, {0x00, 0x01}, 1));
    chip.onPins(1, 1, 1);
    EXPECT_FALSE(i2c(chip, {0x00, 0x01}, 1)) << "still starting";
    clock.advanceMs(50);
    EXPECT_EQ(i2c(chip, {0x00, 0x01}, 1), (Bytes{0x00}));
}

}  // namespace
