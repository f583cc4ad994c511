// The framed chip model on its own: what it answers on the bus, called the way the board calls it.

#include "platform/Clock.h"
#include "sim/chips/FramedChip.h"
#include "sim/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::FramedChip;
using sim::FramedVariant;

// An empty optional means the chip did not answer, so EXPECT_FALSE on the result reads as refused.
// n is the number of bytes to read back, 0 for a plain write.
std::optional<Bytes> i2c(FramedChip& chip, Bytes w, std::size_t n) {
    return chip.i2cTransfer(w, n);
}

// One chip goes from work mode to factory mode and back, so the steps build on each other and
// their order matters. A check byte is the XOR of the bytes before it, the request included: the
// probe 0xFC 0x7C answered with 0x01 gives 0xFC ^ 0x7C ^ 0x01 = 0x81.
TEST(FramedChip, AnswersOnlyTheFramesOfItsModeWithGoodChecks) {
    FramedChip chip(FramedVariant::Corvana, nullptr);
    // Work mode: the factory probe goes unanswered, the work probe is answered.
    EXPECT_FALSE(i2c(chip, {0xF3, 0x81}, 2));
    EXPECT_EQ(i2c(chip, {0xFC, 0x7C}, 2), (Bytes{0x01, 0x81}));
    // A switch with a wrong check byte is not taken.
    EXPECT_FALSE(i2c(chip, {0xFC, 0x3C, 0x03, 0x00}, 0));
    EXPECT_EQ(chip.mode(), FramedChip::Mode::Work);
    EXPECT_TRUE(i2c(chip, {0xFC, 0x3C, 0x03, 0xC3}, 0));
    EXPECT_EQ(chip.mode(), FramedChip::Mode::Factory);
    // Factory mode: the roles swap.
    EXPECT_EQ(i2c(chip, {0xF3, 0x81}, 2), (Bytes{0x03, 0xF3 ^ 0x81 ^ 0x03}));
    EXPECT_FALSE(i2c(chip, {0xFC, 0x7C}, 2));
    EXPECT_FALSE(i2c(chip, {0xF9}, 46));
    EXPECT_TRUE(i2c(chip, {0xF3, 0x01, 0x01, 0xF3}, 0));
    EXPECT_EQ(chip.mode(), FramedChip::Mode::Work);
    // On SPI an unanswered frame reads as a floating line.
    EXPECT_EQ(chip.spiTransfer(Bytes{0xF3, 0x81}, 2), (Bytes{0xFF, 0xFF}));
    const auto frames = chip.frames();
    // Refused frames are logged like answered ones: eight I2C transfers and one SPI transfer.
    // Another transfer added above changes this count.
    ASSERT_EQ(frames.size(), 9u);
    EXPECT_FALSE(frames.front().answered);
    EXPECT_EQ(frames.back().bus, sim::BusFrame::Bus::Spi);
}

// Velmar leaves the leading 0xFC out of its work check: 0x7C ^ 0x01 = 0x7D for the probe and 0x3C
// ^ 0x03 = 0x3F for the switch. The 0xC3 that Corvana takes includes the 0xFC and is therefore
// refused here.
TEST(FramedChip, WorkFrameChecksFollowTheVariant) {
    FramedChip velmar(FramedVariant::Velmar, nullptr);
    EXPECT_EQ(i2c(velmar, {0xFC, 0x7C}, 2), (Bytes{0x01, 0x7D}));
    EXPECT_FALSE(i2c(velmar, {0xFC, 0x3C, 0x03, 0xC3}, 0));
    EXPECT_TRUE(i2c(velmar, {0xFC, 0x3C, 0x03, 0x3F}, 0));
    EXPECT_EQ(velmar.mode(), FramedChip::Mode::Factory);

    FramedChip kzt(FramedVariant::Kzt, nullptr);
    kzt.setMode(FramedChip::Mode::Factory);
    // The check is right for such a frame, 0xF3 ^ 0x0C ^ 0x05 = 0xFA, so the refusal is about the
    // frame kind.
    EXPECT_FALSE(i2c(kzt, {0xF3, 0x0C, 0x05, 0xFA}, 0)) << "a paged chip has no 0xF3 factory frames";
    EXPECT_EQ(i2c(kzt, {0xC3, 0x01}, 2), (Bytes{0x03, 0xC1}));
    // The first byte picks the page: 0xE7 writes to page 1, and 0xCF below reads from page 3. The
    // check covers it too: 0xE7 ^ 0x45 ^ 0x33 = 0x91.
    EXPECT_TRUE(i2c(kzt, {0xE7, 0x45, 0x33, 0x91}, 0));
    EXPECT_EQ(kzt.pagedRegister(1, 0x45), 0x33);
    EXPECT_EQ(i2c(kzt, {0xCF, 0xB3}, 2)->at(1), 0xCF ^ 0xB3 ^ kzt.pagedRegister(3, 0xB3));
}

// The refused write of register 0x0A carries a correct check, which leaves the register as the
// reason. 0x49 is the read address of register 0x09, formed with bit 0x40 as 0x7C is from 0x3C.
TEST(FramedChip, InFactoryModeAWriteOfTheDataModeRegisterIsTakenAndNoOtherWorkFrame) {
    FramedChip chip(FramedVariant::Corvana, nullptr);
    chip.setMode(FramedChip::Mode::Factory);
    // A start value other than 0 makes the write of 0 below visible.
    chip.setWorkRegister(0x09, 0x55);
    EXPECT_TRUE(i2c(chip, {0xFC, 0x09, 0x00, 0xFC ^ 0x09 ^ 0x00}, 0));
    EXPECT_EQ(chip.workRegister(0x09), 0x00);
    EXPECT_FALSE(i2c(chip, {0xFC, 0x09, 0x01, 0x00}, 0)) << "a wrong check byte";
    EXPECT_EQ(chip.workRegister(0x09), 0x00);
    EXPECT_FALSE(i2c(chip, {0xFC, 0x0A, 0x01, 0xFC ^ 0x0A ^ 0x01}, 0)) << "another register";
    EXPECT_FALSE(i2c(chip, {0xFC, 0x49}, 2)) << "nor its read";
    EXPECT_EQ(chip.mode(), FramedChip::Mode::Factory);
}

// Counts the reads of register 0x88 up to the first 0. With 30 scripted polls the 30th read gives
// it; without a value the scan stays busy through all 50 reads and zeroAt keeps its 0.
TEST(FramedChip, ScanFinishesOnTheScriptedPollOrNever) {
    struct Case {
        std::optional<int> polls;
        int readsUntilZero;  // 0: never within 50 reads
    };
    for (const Case& c : {Case{1, 1}, Case{30, 30}, Case{std::nullopt, 0}}) {
        FramedChip chip(FramedVariant::Corvana, nullptr);
        chip.setMode(FramedChip::Mode::Factory);
        chip.setScanPolls(c.polls);
        ASSERT_TRUE(i2c(chip, {0xF3, 0x08, 0x01, 0xFA}, 0));
        int zeroAt = 0;
        for (int read = 1; read <= 50 && zeroAt == 0; ++read) {
            if (i2c(chip, {0xF3, 0x88}, 2)->at(0) == 0) {
                zeroAt = read;
            }
        }
        EXPECT_EQ(zeroAt, c.readsUntilZero);
    }
}

// Reading the mode register is what moves the calibration on. With three polls the first two reads
// give 4 and the third gives 1, and by then the chip is back in work mode without a switch frame.
TEST(FramedChip, CalibrationReportsFourUntilItsLastPoll) {
    FramedChip chip(FramedVariant::Corvana, nullptr);
    chip.setCalibrationPolls(3);
    ASSERT_TRUE(i2c(chip, {0xFC, 0x3C, 0x04, 0xFC ^ 0x3C ^ 0x04}, 0));
    EXPECT_EQ(chip.mode(), FramedChip::Mode::Calibration);
    EXPECT_EQ(i2c(chip, {0xFC, 0x7C}, 2)->at(0), 4);
    EXPECT_EQ(i2c(chip, {0xFC, 0x7C}, 2)->at(0), 4);
    EXPECT_EQ(i2c(chip, {0xFC, 0x7C}, 2)->at(0), 1);
    EXPECT_EQ(chip.mode(), FramedChip::Mode::Work);
}

// Cells travel high byte first, followed by the XOR of request and data. A row of two cells
// therefore takes 2 * 2 + 1 = 5 bytes to read.
TEST(FramedChip, RawRowsCarryTheScannedFrameAndTheirCheck) {
    FramedChip chip(FramedVariant::Corvana, nullptr);
    chip.setMode(FramedChip::Mode::Factory);
    chip.setRawFrame({{0x0102, 0x0304}, {0x0A0B, 0x0C0D}});
    EXPECT_EQ(i2c(chip, {0xF5, 0x0C, 0x01}, 5),
              (Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0xF5 ^ 0x0C ^ 0x01 ^ 0x0A ^ 0x0B ^ 0x0C ^ 0x0D}));
    // A read of no data is the check byte alone; raw rows need factory mode.
    EXPECT_EQ(i2c(chip, {0xF5, 0x0C, 0x00}, 1), (Bytes{0xF5 ^ 0x0C}));
    // A self-capacitance block: count byte, data, check.
    chip.setSelfCapValues({0x0102, 0x0304});
    EXPECT_EQ(i2c(chip, {0xF5, 0x04}, 5), (Bytes{1, 2, 3, 4, 0xF5 ^ 0x04 ^ 1 ^ 2 ^ 3 ^ 4}));
    chip.setSelfCapacitance(true);
    // The SPI request has one more byte, 0x00, which leaves the XOR unchanged, so the check is the
    // same as on I2C.
    EXPECT_EQ(chip.spiTransfer(Bytes{0xF5, 0x04, 0x00}, 5), (Bytes{1, 2, 3, 4, 0xF5 ^ 0x04 ^ 1 ^ 2 ^ 3 ^ 4}));
    chip.setMode(FramedChip::Mode::Work);
    EXPECT_FALSE(i2c(chip, {0xF5, 0x0C, 0x00}, 5));
    // A self-capacitance chip answers the row-0 read in factory mode with its channel values, under
    // the row read's check; other rows stay mutual rows.
    chip.setMode(FramedChip::Mode::Factory);
    EXPECT_EQ(i2c(chip, {0xF5, 0x0C, 0x00}, 5), (Bytes{1, 2, 3, 4, 0xF5 ^ 0x0C ^ 0x00 ^ 1 ^ 2 ^ 3 ^ 4}));
    EXPECT_EQ(i2c(chip, {0xF5, 0x0C, 0x01}, 5)->at(0), 0x0A);
}

// The virtual clock makes the time stamps exact. The frame from setRawFrame holds nines and the
// queued ones hold 1 to 8, so the first cell of a row tells which frame the chip is showing.
TEST(FramedChip, QueuedFramesGoOutOnePerScanAndAFailingRowHitsItsOwnScanOnly) {
    platform::VirtualClock clock;
    const platform::ScopedClock scoped(clock);
    FramedChip chip(FramedVariant::Corvana, nullptr);
    chip.setMode(FramedChip::Mode::Factory);
    chip.setRawFrame({{9, 9}, {9, 9}});
    chip.queueRawFrames({{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}});
    // Scan 2, row 1: scans are counted from 1, rows from 0.
    chip.failRawRow(2, 1);
    const auto scan = [&] { ASSERT_TRUE(i2c(chip, {0xF3, 0x08, 0x01, 0xF3 ^ 0x08 ^ 0x01}, 0)); };
    const auto row = [&](std::uint8_t r) -> std::optional<std::uint16_t> {
        const auto got = i2c(chip, {0xF5, 0x0C, r}, 5);
        if (!got) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>((*got)[0] << 8 | (*got)[1]);
    };
    const struct {
        const char* name;
        std::optional<std::uint16_t> row0;
        std::optional<std::uint16_t> row1;
    } scans[] = {
        {"first queued frame", 1, 3},
        {"second queued frame; its row 1 is not answered", 5, std::nullopt},
        {"the queue is empty: the scripted frame", 9, 9},
    };
    EXPECT_EQ(chip.scansStarted(), 0);
    for (const auto& c : scans) {
        SCOPED_TRACE(c.name);
        scan();
        // Time moves between a scan and its rows, so the scans start at 0, 7 and 14 ms and their
        // rows are read at 7, 14 and 21 ms.
        clock.advanceMs(7);
        EXPECT_EQ(row(0), c.row0);
        EXPECT_EQ(row(1), c.row1);
        EXPECT_EQ(row(1), c.row1) << "a second try in the same scan fails as well";
    }
    EXPECT_EQ(chip.scansStarted(), 3);
    // Every transfer carries the moment the chip saw it.
    const auto frames = chip.frames();
    // Three scans of one start and three row reads make 3 * 4 = 12, the two unanswered reads
    // included.
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_EQ(frames[0].atMs, 0);
    EXPECT_EQ(frames[1].atMs, 7);
    EXPECT_EQ(frames[11].atMs, 21);
}

// The point's hex digits can be found again in the bytes: x 0x123 and y 0x456 with id 2 become 01
// 23 24 56, where the id shares a byte with the high digit of y. Velmar has 0x15 in place of 0x01,
// the high digit of x followed by extra.
TEST(FramedChip, BuildsTheThreeReportFormats) {
    const std::vector<sim::ChipPoint> points{
        {.id = 2, .x = 0x123, .y = 0x456, .event = 0, .extra = 0x5, .area = 7, .weight = 9}};
    const Bytes corvana = FramedChip::buildReport(FramedVariant::Corvana, points, 0x14);
    ASSERT_EQ(corvana.size(), 46u);
    EXPECT_EQ(Bytes(corvana.begin(), corvana.begin() + 9),
              (Bytes{0xAA, 0xAA, 0x2D, 0x01, 0x14, 0x01, 0x23, 0x24, 0x56}));
    const Bytes velmar = FramedChip::buildReport(FramedVariant::Velmar, points, 0);
    EXPECT_EQ(Bytes(velmar.begin(), velmar.begin() + 9),
              (Bytes{0xAA, 0xAA, 0x1A, 0x01, 0x00, 0x15, 0x23, 0x24, 0x56}));
    const Bytes kzt = FramedChip::buildReport(FramedVariant::Kzt, points, 0);
    EXPECT_EQ(kzt, (Bytes{0xAA, 0xAA, 0x0C, 0x01, 0x00, 0x01, 0x23, 0x24, 0x56, 0x07, 0x09,
                          static_cast<std::uint8_t>(0xAA ^ 0xAA ^ 0x0C ^ 0x01 ^ 0x01 ^ 0x23 ^ 0x24 ^ 0x56 ^
                                                    0x07 ^ 0x09)}));
    for (const Bytes& r : {corvana, velmar, kzt}) {
        std::uint8_t x = 0;
        // The bound leaves out the last byte, which is the check. In a Velmar report the check
        // covers the leading bytes too, unlike in its work frames.
        for (std::size_t i = 0; i + 1 < r.size(); ++i) {
            x ^= r[i];
        }
        EXPECT_EQ(x, r.back());
    }
}

TEST(FramedChip, InterruptMarksAReadyReportUntilItIsRead) {
    platform::VirtualClock clock;
    platform::ScopedClock use(clock);
    FramedChip chip(FramedVariant::Corvana, nullptr);
    EXPECT_FALSE(chip.interruptAsserted());
    chip.setTouchPoints({{.id = 0, .x = 100, .y = 200}});
    EXPECT_TRUE(chip.interruptAsserted());
    ASSERT_TRUE(i2c(chip, {0xF9}, 46));
    EXPECT_FALSE(chip.interruptAsserted());

    // Driven by the scenario: a report every interval while fingers are down.
    FramedChip live(FramedVariant::Corvana, sim::defaultScenario());
    live.setReportIntervalMs(10);
    int ready = 0;
    // Steps of 5 ms look at the line twice per report interval. 20 s hold at most 20000 / 10 =
    // 2000 reports; the bounds below ask for more than a quarter of that and less than the full
    // number.
    for (int ms = 0; ms < 20000; ms += 5) {
        clock.advanceMs(5);
        if (live.interruptAsserted()) {
            ++ready;
            ASSERT_TRUE(i2c(live, {0xF9}, 46));
            EXPECT_FALSE(live.interruptAsserted());
        }
    }
    EXPECT_GT(ready, 500) << "fingers are down most of the time";
    EXPECT_LT(ready, 2000) << "no more than one report per interval";
}

TEST(DefaultScenario, FingersMoveSmoothlyAndComeAndGo) {
    const auto& s = *sim::defaultScenario();
    const double width = s.config().rxNum * s.config().pitch;
    const double height = s.config().txNum * s.config().pitch;
    std::set<std::size_t> counts;
    std::set<std::uint8_t> gestures;
    std::vector<sim::ScenarioFinger> last;
    for (std::int64_t ms = 0; ms < 120000; ms += 10) {
        const auto now = s.fingersAt(ms);
        counts.insert(now.size());
        gestures.insert(s.gestureAt(ms));
        for (const auto& f : now) {
            EXPECT_LT(f.x, width);
            EXPECT_LT(f.y, height);
            // Fingers are matched by id with the sample 10 ms earlier. One that was not down then
            // has no partner and may start anywhere on the panel.
            for (const auto& l : last) {
                if (l.id == f.id) {
                    EXPECT_LT(std::hypot(f.x - l.x, f.y - l.y), 60.0) << "a finger jumped at " << ms << " ms";
                }
            }
        }
        last = now;
    }
    EXPECT_EQ(counts, (std::set<std::size_t>{0, 1, 2, 3}));
    EXPECT_GE(gestures.size(), 3u) << "some gestures besides none";
}

// The limits a configuration window starts with: raw 7000..9500, differ -20..200 with 90 % of the
// nodes inside, a touch threshold of 500. The demo panel stays inside them, touches included.
TEST(DefaultScenario, FitsTheDefaultLimitsOfTheRawDataWindow) {
    const auto& s = *sim::defaultScenario();
    const int tx = 15;
    const int rx = 10;
    const auto base = s.baselineFrame(tx, rx);
    int framesWithFingers = 0;
    for (std::int64_t ms = 0; ms < 120000; ms += 20) {
        const auto raw = s.rawFrame(ms, tx, rx);
        int outside = 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            ASSERT_GE(raw[i], 7000) << ms;
            ASSERT_LE(raw[i], 9500) << ms;
            const int d = raw[i] - base[i];
            outside += d < -20 || d > 200 ? 1 : 0;
        }
        // Of the 15 * 10 = 150 nodes up to 15 may lie outside, which leaves room for those a
        // finger raises.
        ASSERT_LE(outside, tx * rx / 10) << "differ pass rate below 90 % at " << ms << " ms";
        const auto fingers = s.fingersAt(ms);
        framesWithFingers += fingers.empty() ? 0 : 1;
        for (const auto& f : fingers) {
            // The node nearest the finger, or one beside it, rises past the touch threshold.
            const int ft = f.y / s.config().pitch;
            const int fr = f.x / s.config().pitch;
            int peak = 0;
            // Searches the three by three nodes around the finger, cut at the panel's edges: over
            // row 0 it uses rows 0 and 1. Nodes are stored row after row, so row 2, column 3 is
            // index 2 * 10 + 3 = 23.
            for (int t = std::max(ft - 1, 0); t <= std::min(ft + 1, tx - 1); ++t) {
                for (int r = std::max(fr - 1, 0); r <= std::min(fr + 1, rx - 1); ++r) {
                    peak = std::max(peak, raw[static_cast<std::size_t>(t * rx + r)] -
                                              base[static_cast<std::size_t>(t * rx + r)]);
                }
            }
            ASSERT_GT(peak, 500) << "finger " << int(f.id) << " at " << ms << " ms";
        }
    }
    // 120000 / 20 = 6000 frames are looked at, so more than half must have a finger down.
    EXPECT_GT(framesWithFingers, 3000);
}

TEST(DefaultScenario, RawCountsRiseUnderAFingerAndStayNearTheBaselineElsewhere) {
    const auto& s = *sim::defaultScenario();
    std::int64_t ms = 0;
    // Looks for exactly one finger, since a second one could lie near the far corner used below.
    // The loop ends only because the scenario has such a moment.
    while (s.fingersAt(ms).size() != 1) {
        ms += 10;
    }
    const auto finger = s.fingersAt(ms).front();
    const int tx = 15;
    const int rx = 10;
    const auto raw = s.rawFrame(ms, tx, rx);
    const auto base = s.baselineFrame(tx, rx);
    // Rows are the Tx channels (along y), columns the Rx channels (along x).
    const int ft = finger.y / s.config().pitch;
    const int fr = finger.x / s.config().pitch;
    EXPECT_GT(raw[static_cast<std::size_t>(ft * rx + fr)] - base[static_cast<std::size_t>(ft * rx + fr)],
              150);
    // Picks the corner in the half away from the finger. For ft = 3 and fr = 8 that is row 14,
    // column 0.
    const int farT = ft < tx / 2 ? tx - 1 : 0;
    const int farR = fr < rx / 2 ? rx - 1 : 0;
    EXPECT_LE(std::abs(raw[static_cast<std::size_t>(farT * rx + farR)] -
                       base[static_cast<std::size_t>(farT * rx + farR)]),
              s.config().noise + 1);
}

}  // namespace
