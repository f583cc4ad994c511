// The KR3x04's flash-mode write and read on the simulated chip and the virtual clock: what goes to
// the chip and what stays in the run's image, the waits, pins and supply around it, each failure
// with its message, the link put back as it was, and a stop that leaves nothing behind.

#include "FlashModeTestSupport.h"
#include "WaitFor.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "shell/CommTable.h"
#include "sim/FaultPlan.h"
#include "tools/ToolOperation.h"
#include "tools/flows/flashmode/DateStamp.h"
#include "tools/flows/flashmode/FlashModeFlows.h"
#include "tools/flows/flashmode/FlashModeTexts.h"
#include "tools/runtime/ToolWorker.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <numeric>

using namespace std::chrono_literals;

namespace flashmodetest {
namespace {

namespace rom = chip::rom;

// Splits a length into the block sizes expected on the bus: 300 gives 256 and 44, and 0x7860
// (30816) gives 120 blocks of 256 and one of 96. An exact multiple has no short block at the end,
// and 0 gives an empty list.
std::vector<std::size_t> blocksOf(std::size_t length) {
    std::vector<std::size_t> blocks(length / 256, 256);
    if (length % 256 != 0) {
        blocks.push_back(length % 256);
    }
    return blocks;
}

// Joins text and caption, so one comparison covers both along with the order and number of the
// boxes.
std::vector<std::string> boxTexts(const std::vector<FlowBox>& boxes) {
    std::vector<std::string> out;
    for (const FlowBox& box : boxes) {
        out.push_back(box.text.toStdString() + "|" + box.caption.toStdString());
    }
    return out;
}

// Icons are compared apart from the captions because the two need not agree: several failures
// carry the caption "warning" with a Critical icon.
std::vector<QMessageBox::Icon> boxIcons(const std::vector<FlowBox>& boxes) {
    std::vector<QMessageBox::Icon> out;
    for (const FlowBox& box : boxes) {
        out.push_back(box.icon);
    }
    return out;
}

const std::vector<std::string> kIntoAndOut{"pins:011", "pins:001", "pins:011", "pins:111"};
// The sequence of a write that got past its erase: the supply is switched only after the pins have
// been released.
const std::vector<std::string> kIntoOutAndPowerCycle{"pins:011", "pins:001", "pins:011",
                                                     "pins:111", "power:0",  "power:1"};

// ---- The date stamp -------------------------------------------------------------------------------

TEST(FlashDateStamp, YearSince2000ModuloA256ThenMonthDayHourMinuteSecond) {
    // The last two rows pin down the wrap of the year byte: 2256 - 2000 = 256 becomes 0, and 1999
    // - 2000 = -1 becomes 255.
    const struct {
        QDateTime at;
        std::array<std::uint8_t, 6> stamp;
    } rows[] = {
        {{QDate(2012, 3, 4), QTime(5, 6, 7)}, {12, 3, 4, 5, 6, 7}},
        {{QDate(2000, 1, 1), QTime(0, 0, 0)}, {0, 1, 1, 0, 0, 0}},
        {{QDate(2024, 12, 31), QTime(23, 59, 58)}, {24, 12, 31, 23, 59, 58}},
        {{QDate(2255, 6, 1), QTime(12, 0, 0)}, {255, 6, 1, 12, 0, 0}},
        {{QDate(2256, 6, 1), QTime(12, 0, 0)}, {0, 6, 1, 12, 0, 0}},
        {{QDate(1999, 6, 1), QTime(12, 0, 0)}, {255, 6, 1, 12, 0, 0}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FlashDateStamp(row.at), row.stamp) << row.at.toString(Qt::ISODate).toStdString();
    }
}

// ---- The write --------------------------------------------------------------------------------

class FlashModeWrite : public FlashModeTest {
protected:
    // Returns the flow's own result. The expectation inside is about the run alone, which must
    // reach its end even when the flow reports a failure.
    bool write(FlashArea area, int argument = 1) {
        bool result = false;
        EXPECT_TRUE(run([&](FlowContext& ctx) { result = WriteFlashInFlashMode(ctx, argument, area); }));
        return result;
    }
};

TEST_F(FlashModeWrite, WhatGoesToTheChipAndWhatStaysInTheImage) {
    const struct {
        const char* name;
        FlashArea area;
        std::size_t length;
        int argument;
        // The image's length after the run. It differs from length only where a main image is
        // raised to make room for the stamp.
        std::uint32_t lengthAfter;
        std::size_t lengthSent;  // in blocks of 256 from address 0
        bool result;
        std::vector<std::string> boxes;
    } rows[] = {
        {"main, 0x5000 bytes: raised to 0x7860 and stamped",
         FlashArea::Main,
         0x5000,
         1,
         0x7860,
         0x7860,
         true,
         {"Finish Downloading!|information"}},
        {"main, 32768 bytes: the length kept, the stamp inside",
         FlashArea::Main,
         0x8000,
         1,
         0x8000,
         0x8000,
         true,
         {"Finish Downloading!|information"}},
        {"information, 300 bytes: 256 + 44",
         FlashArea::Info,
         300,
         1,
         300,
         300,
         true,
         {"Finish Downloading!|information"}},
        {"information, 300 bytes, argument 0: no closing box", FlashArea::Info, 300, 0, 300, 300, true, {}},
        {"information, 1025 bytes: fails at 0x400",
         FlashArea::Info,
         1025,
         1,
         1025,
         0x400,
         false,
         {"Write flash error!|warning"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenBoard();
        // Both areas start out as zeros, so neither the previous row's data nor an erased state
        // can pass for what this row wrote.
        kr3x04_->rom().setFlash(0, Bytes(rom::kMainLast + 1, 0x00));
        kr3x04_->rom().setInfo(0, Bytes(rom::kInfoLast + 1, 0x00));
        clearRecords();
        image_ = imageOf(sample(row.length, 11));
        // What the buffer holds beyond the image goes along when the length is raised.
        const bool marked = row.length < 0x6000;
        // 0x6000 lies beyond the 0x5000-byte image but below the raised length of 0x7860, and
        // 0x785F is the last byte sent. The 0x8000-byte image already covers both offsets, so it
        // gets no marks.
        if (marked) {
            image_.data[0x6000] = 0xA5;
            image_.data[0x785F] = 0x5A;
        }
        const ImageBuffer before = image_;
        // The stamp comes from the real clock, not the virtual one, so the time is taken on both
        // sides of the write. A second may turn over in between, hence either stamp is accepted
        // below.
        const QDateTime started = QDateTime::currentDateTime();
        EXPECT_EQ(write(row.area, row.argument), row.result);
        const QDateTime ended = QDateTime::currentDateTime();

        EXPECT_EQ(image_.length, row.lengthAfter);
        const std::uint8_t write = row.area == FlashArea::Main ? rom::kWriteMain : rom::kWriteInfo;
        const std::uint8_t read = row.area == FlashArea::Main ? rom::kReadMain : rom::kReadInfo;
        // The 1025-byte row expects four full blocks: its fifth, a single byte at 0x400, lies past
        // the area's end and is not among the writes the chip received.
        EXPECT_EQ(writtenBlocks(write), blocksOf(row.lengthSent));
        const Bytes flash = row.area == FlashArea::Main ? kr3x04_->rom().flash() : kr3x04_->rom().info();
        // The comparison uses the image as it is after the run, so for the main area it includes
        // the stamp and the bytes added by raising the length.
        EXPECT_TRUE(std::equal(image_.data.begin(), image_.data.begin() + row.lengthSent, flash.begin()))
            << "the chip holds what was sent";
        EXPECT_EQ(reporter_.Events("box:"), row.boxes);
        if (row.area == FlashArea::Main) {
            const Bytes stamp(image_.data.begin() + kDateStampOffset,
                              image_.data.begin() + kDateStampOffset + kDateStampSize);
            const auto first = FlashDateStamp(started);
            const auto last = FlashDateStamp(ended);
            EXPECT_TRUE(stamp == Bytes(first.begin(), first.end()) ||
                        stamp == Bytes(last.begin(), last.end()));
            // Goes through the whole buffer, not just the image's length, so a stray change beyond
            // the end is caught too. The assertion stops at the first difference instead of
            // reporting thousands.
            for (std::size_t i = 0; i < kImageCapacity; ++i) {
                if (i < kDateStampOffset || i >= kDateStampOffset + kDateStampSize) {
                    ASSERT_EQ(image_.data[i], before.data[i]) << "only the stamp changes, at " << i;
                }
            }
            if (marked) {
                EXPECT_EQ(flash[0x6000], 0xA5);
                EXPECT_EQ(flash[0x785F], 0x5A);
            }
        } else {
            EXPECT_EQ(image_, before) << "an information image is sent as it is";
        }
        // A write that failed never gets to the read-back, so the number of reads is checked on
        // success alone.
        if (row.result) {
            EXPECT_EQ(readBlocks(read).size(), blocksOf(row.lengthSent).size()) << "every block read back";
        }
    }
}

TEST_F(FlashModeWrite, StatusWaitsPinsSupplyAndByteDelayOfAWrite) {
    OpenBoard();
    clearRecords();
    image_ = imageOf(sample(300, 3));
    ASSERT_TRUE(write(FlashArea::Info));
    // 300 bytes make one full block and 44 more, and the short block has no progress text of its
    // own: 256 is the only number shown. The final empty text clears the status line.
    EXPECT_EQ(reporter_.Events("status:"),
              (std::vector<std::string>{"Erase flash, please wait...", "Write flash, data number: 256...",
                                        "Start read flash...", "Checking data: 256...", "Checking data...",
                                        "Finish Downloading!", ""}));
    // There is a single 10 because the 44-byte block is not followed by a wait.
    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{300, 10, 150, 500}))
        << "300 after the erase, 10 after each full block read back, 150 and 500 around the supply's off";
    EXPECT_EQ(pinCommands(), kIntoOutAndPowerCycle);
    // The byte delay is raised to 80 for the block transfers and put back to 0 afterwards. Left at
    // 80, it would slow down later traffic on the bridge.
    EXPECT_EQ(byteDelaysSet(), (std::vector<int>{80, 0}));
    EXPECT_EQ(reporter_.Events("progress shown:"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(reporter_.Events("range:"), (std::vector<std::string>{"0-300"}));

    // The supply goes off 150 ms after the pins are released and comes back 500 ms later.
    const std::vector<sim::PinChange> log = board()->pinLog();
    // Four pin commands and two supply commands. Entry 3 is the release of the pins, 4 the supply
    // going off and 5 its return. The assertion must come first, as the indexing below relies on
    // six entries.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[4].atMs - log[3].atMs, 150);
    EXPECT_EQ(log[5].atMs - log[4].atMs, 500);
    EXPECT_TRUE(board()->power());

    // A whole main area: 128 blocks read back, each followed by 10 ms.
    clearRecords();
    image_ = imageOf(sample(0x8000, 4));
    ASSERT_TRUE(write(FlashArea::Main));
    const std::vector<std::int64_t> delays = clock_.delays();
    // 1 wait after the erase, 128 after the blocks and 2 around the supply's off make 131, or 300
    // + 1280 + 650 = 2230 ms in all.
    EXPECT_EQ(delays.size(), 131u);
    EXPECT_EQ(std::accumulate(delays.begin(), delays.end(), std::int64_t{0}), 300 + 128 * 10 + 150 + 500);
}

// One way for a write to fail, with everything the run must leave behind: boxes, waits, pin and
// supply commands, byte delays and the state of the flash. The lists are compared whole, so an
// extra step fails a row just as a missing one does.
struct FaultRow {
    const char* name;
    FlashArea area;
    std::size_t length;
    // Sets up the failure after the image has been loaded and the records cleared. It receives the
    // image so that a fault can depend on the data about to be written.
    std::function<void(sim::SimBoard&, sim::FramedChip&, const ImageBuffer&)> arrange;
    // False leaves the board unopened, which works only as long as no earlier row has opened it.
    bool openBoard;
    std::vector<std::string> boxes;
    std::vector<QMessageBox::Icon> icons;
    // The waits also show how far the flow got: none means it ended before or at the erase, and a
    // leading 300 means the erase went through.
    std::vector<std::int64_t> delays;
    std::vector<std::string> pins;
    std::vector<int> byteDelays;
    // Whether the area the row writes to still holds its earlier content, which is so only when
    // the erase did not happen.
    bool areaUnchanged;
};

TEST_F(FlashModeWrite, EachFailureSaysSoAndNeverSucceeds) {
    using Icon = QMessageBox::Icon;
    // The waits of a complete read-back. The 0x1000-byte main image is raised to 0x7860, and
    // 0x7860 / 256 gives 120 full blocks of 10 ms each; the remaining 96 bytes add none. With the
    // 300, 150 and 500 the list has 123 entries.
    std::vector<std::int64_t> readBackDelays{300};
    readBackDelays.insert(readBackDelays.end(), 0x7860 / 256, 10);
    readBackDelays.insert(readBackDelays.end(), {150, 500});
    const FaultRow rows[] = {
        // First, while no board was ever opened.
        {"no board open",
         FlashArea::Main,
         0x1000,
         [](auto&, auto&, auto&) {},
         false,
         {"Erase main memory flash failed!|warning"},
         {Icon::Warning},
         {},
         {},
         {},
         true},
        {"the main erase is refused: the flash is untouched and the supply stays on",
         FlashArea::Main,
         0x1000,
         [](auto& b, auto&, auto&) {
             // The erase is the first step that changes the chip, so a refusal here leaves the
             // flash as it was: no waits, no byte delay and no supply cycle follow, but flash mode
             // is still left.
             b.faults().add(sim::Fault::failTransfer({rom::kEraseMain, 0xF7}));
         },
         true,
         {"Erase main memory flash failed!|warning"},
         {Icon::Warning},
         {},
         kIntoAndOut,
         {},
         true},
        {"the information erase is refused",
         FlashArea::Info,
         300,
         [](auto& b, auto&, auto&) {
             b.faults().add(sim::Fault::failTransfer({rom::kEraseInfo, 0xF8}));
         },
         true,
         {"Erase information flash failed!|warning"},
         {Icon::Warning},
         {},
         kIntoAndOut,
         {},
         true},
        {"the byte delay is refused: 5 ms, off, 10 ms, on",
         FlashArea::Main,
         0x1000,
         [](auto& b, auto&, auto&) {
             // The erase is already done at this point, so the area counts as changed although no
             // block was written. The refused 80 never took effect, and the row expects no 0 after
             // it.
             b.faults().add(sim::Fault::error(sim::board_error::kBadArgument, 0x08, -1));
         },
         true,
         {"Set IIC byte delay failed!|warning"},
         {Icon::Warning},
         {300, 5, 10},
         kIntoOutAndPowerCycle,
         {80},
         false},
        {"the third block is not written: no read-back",
         FlashArea::Main,
         0x1000,
         [](auto& b, auto&, auto&) {
             // Two blocks are already in the flash when the third fails. The list of waits has no
             // 10, which shows that the read-back was skipped, while the byte delay still returns
             // to 0.
             b.faults().add(sim::Fault::failTransfer({rom::kWriteMain, 0xFB}, 3));
         },
         true,
         {"Write flash error!|warning"},
         {Icon::Critical},
         {300, 150, 500},
         kIntoOutAndPowerCycle,
         {80, 0},
         false},
        {"the second block is not read back: the comparison follows, and no finish after it",
         FlashArea::Main,
         0x1000,
         [](auto& b, auto&, auto&) {
             // One full block was read back before the failure, hence the single 10. The
             // comparison then runs on incomplete data and adds its own box, so two are expected,
             // in this order.
             b.faults().add(sim::Fault::failTransfer({rom::kReadMain, 0xFD}, 2));
         },
         true,
         {"Read flash error!|warning", "Check data error, write flash failed!|warning"},
         {Icon::Critical, Icon::Critical},
         {300, 10, 150, 500},
         kIntoOutAndPowerCycle,
         {80, 0},
         false},
        {"a stuck byte: the read-back differs, and the failure is the last box",
         FlashArea::Main,
         0x1000,
         [](auto&, sim::FramedChip& chip, const ImageBuffer& image) {
             // Inverting every bit of the image's byte guarantees a difference, whatever the
             // pattern holds at 0xABC. All transfers succeed in this row, so the comparison alone
             // has to find the error.
             chip.rom().setStuckByte(sim::ChipMemory::Area::Flash, 0xABC, image.data[0xABC] ^ 0xFF);
         },
         true,
         {"Check data error, write flash failed!|warning"},
         {Icon::Critical},
         readBackDelays,
         kIntoOutAndPowerCycle,
         {80, 0},
         false},
        {"an information image beyond 1 KB",
         FlashArea::Info,
         1100,
         [](auto&, auto&, auto&) {},
         true,
         {"Write flash error!|warning"},
         {Icon::Critical},
         {300, 150, 500},
         kIntoOutAndPowerCycle,
         {80, 0},
         false},
    };
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.openBoard) {
            OpenBoard();
        }
        const Bytes main = sample(rom::kMainLast + 1, 1);
        const Bytes info = sample(rom::kInfoLast + 1, 2);
        // Filled afresh for each row, since earlier rows leave the areas erased or partly written
        // and areaUnchanged compares against exactly this content.
        kr3x04_->rom().setFlash(0, main);
        kr3x04_->rom().setInfo(0, info);
        // Stuck bytes and faults both outlive a row and would otherwise break the next one.
        kr3x04_->rom().clearStuckBytes();
        board()->faults().clear();
        clearRecords();
        image_ = imageOf(sample(row.length, 9));
        // This has to follow clearRecords and the loading of the image, because the stuck-byte row
        // takes its value from the image.
        row.arrange(*board(), *kr3x04_, image_);

        EXPECT_FALSE(write(row.area));
        EXPECT_EQ(boxTexts(reporter_.Boxes()), row.boxes);
        EXPECT_EQ(boxIcons(reporter_.Boxes()), row.icons);
        EXPECT_EQ(clock_.delays(), row.delays);
        EXPECT_EQ(pinCommands(), row.pins);
        const Bytes area = row.area == FlashArea::Main ? kr3x04_->rom().flash() : kr3x04_->rom().info();
        const Bytes& was = row.area == FlashArea::Main ? main : info;
        // Compares the whole area, not only the part covered by the image, as an erase reaches
        // beyond it.
        EXPECT_EQ(std::equal(was.begin(), was.end(), area.begin()), row.areaUnchanged);
        std::vector<int> byteDelays = byteDelaysSet();  // the bridge tries a refused command again
        // Folds neighbouring repeats into one: 80, 80, 80 becomes 80, while 80, 0 stays as it is.
        // The expected lists then do not depend on how often the bridge tries again.
        byteDelays.erase(std::unique(byteDelays.begin(), byteDelays.end()), byteDelays.end());
        EXPECT_EQ(byteDelays, row.byteDelays) << "the bridge goes back to full pace after the blocks";
        if (row.openBoard) {
            EXPECT_EQ(board()->settings().slaveAddress, 0x70);
        }
        board()->faults().clear();
    }
}

// ---- The read ---------------------------------------------------------------------------------

class FlashModeRead : public FlashModeTest {
protected:
    void SetUp() override {
        FlashModeTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // its dumps without a folder.
        ASSERT_TRUE(dir_.isValid());
    }
    // The read flow takes no area argument; it follows the "Main Memory" option, which therefore
    // has to be set in the reporter before the run.
    void read(bool mainMemory) {
        OptionSnapshot options;
        options.mainMemory = mainMemory;
        reporter_.SetOptions(options);
        EXPECT_TRUE(run(ReadFlashInFlashMode));
    }
    QTemporaryDir dir_;
};

TEST_F(FlashModeRead, AnAreaReadWholeIsOfferedAsADump) {
    const struct {
        bool mainMemory;
        std::size_t size;
    } rows[] = {{true, 0x8000}, {false, 0x400}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mainMemory);
        OpenBoard();
        const Bytes main = sample(rom::kMainLast + 1, 5);
        const Bytes info = sample(rom::kInfoLast + 1, 6);
        kr3x04_->rom().setFlash(0, main);
        kr3x04_->rom().setInfo(0, info);
        clearRecords();
        // The size is part of the name, so the second row cannot pass by finding the first row's
        // file.
        const QString path = dir_.filePath(QStringLiteral("dump-%1.bin").arg(row.size));
        reporter_.SetFileAnswer(path);
        read(row.mainMemory);

        const Bytes& area = row.mainMemory ? main : info;
        const QByteArray saved = toolstest::readFile(path);
        EXPECT_EQ(Bytes(saved.begin(), saved.end()), Bytes(area.begin(), area.begin() + row.size));
        EXPECT_EQ(reporter_.Events("box:"),
                  (std::vector<std::string>{"Read flash complete, do you want to save data?|Tool Dlg"}));
        const std::vector<std::string> statuses = reporter_.Events("status:");
        // One text per block and an empty one at the end: 128 + 1 = 129 for the main area and 4 +
        // 1 = 5 for the information area. Asserted because the indexing below needs at least two
        // entries.
        ASSERT_EQ(statuses.size(), row.size / 256 + 1);
        EXPECT_EQ(statuses.front(), "Read flash data: 256...");
        EXPECT_EQ(statuses[statuses.size() - 2], "Read flash data: " + std::to_string(row.size) + "...");
        EXPECT_EQ(statuses.back(), "");
        EXPECT_EQ(reporter_.Events("range:"), (std::vector<std::string>{"0-" + std::to_string(row.size)}));
        EXPECT_TRUE(clock_.delays().empty()) << "the read waits for nothing";
        EXPECT_EQ(pinCommands(), kIntoAndOut) << "no power switching";
        EXPECT_TRUE(byteDelaysSet().empty()) << "no byte delay";
    }
}

TEST_F(FlashModeRead, ADumpIsOfferedOnlyWhenEveryBlockWasRead) {
    OpenBoard();
    clearRecords();
    // The fifth read fails, so the chip logs four. The file answer is set all the same, so that a
    // wrongly offered dump would show up as a file request.
    board()->faults().add(sim::Fault::failTransfer({rom::kReadMain, 0xFD}, 5));
    reporter_.SetFileAnswer(dir_.filePath(QStringLiteral("never.bin")));
    read(true);
    EXPECT_EQ(reporter_.Events("box:"), (std::vector<std::string>{"Read flash error!|warning"}));
    EXPECT_EQ(boxIcons(reporter_.Boxes()), (std::vector<QMessageBox::Icon>{QMessageBox::Critical}));
    EXPECT_TRUE(reporter_.FileRequests().empty());
    EXPECT_EQ(readBlocks(rom::kReadMain).size(), 4u) << "the reading ends at the failed block";
    EXPECT_EQ(pinCommands(), kIntoAndOut);

    // A file that cannot be created.
    board()->faults().clear();
    clearRecords();
    // The parent folders do not exist, so creating the file fails. The flow finds out only after
    // the question has been answered, which is why both boxes are expected.
    reporter_.SetFileAnswer(dir_.filePath(QStringLiteral("no/such/folder/dump.bin")));
    read(false);
    EXPECT_EQ(reporter_.Events("box:"),
              (std::vector<std::string>{"Read flash complete, do you want to save data?|Tool Dlg",
                                        "Create file failed!|Error"}));
}

// ---- The link ---------------------------------------------------------------------------------

TEST_F(FlashModeTest, BothFlowsPutTheLinkBackAsItWas) {
    const struct {
        const char* name;
        toolstest::LinkStart start;
        bool write;
    } rows[] = {
        {"write from I2C", {0, 1, 0}, true},
        {"write from SPI", {1, 3, 2}, true},
        {"read from I2C", {0, 1, 0}, false},
        {"read from SPI", {1, 3, 2}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenBoard(row.start);
        const sim::BoardSettings before = board()->settings();
        clearRecords();
        image_ = imageOf(sample(300, 8));
        // The reporter answers the file request without a path, so the read rows save nothing and
        // only the state of the link matters.
        reporter_.SetFileAnswer(std::nullopt);
        OptionSnapshot options;
        reporter_.SetOptions(options);  // "Main Memory" not ticked: the information flash
        EXPECT_TRUE(run([&](FlowContext& ctx) {
            if (row.write) {
                // Called without an area, the flow goes by the option set above. The information
                // reads counted at the end confirm it.
                EXPECT_TRUE(WriteFlashInFlashMode(ctx, 1));
            } else {
                ReadFlashInFlashMode(ctx);
            }
        }));
        // Compared with the settings taken before the run and not with fixed values, so the rows
        // starting from SPI show that their own clock and mode come back after the I2C work.
        const sim::BoardSettings after = board()->settings();
        EXPECT_EQ(after.interface, before.interface);
        EXPECT_EQ(after.spiClock, before.spiClock);
        EXPECT_EQ(after.spiMode, before.spiMode);
        EXPECT_EQ(after.slaveAddress, before.slaveAddress);
        // The shared link record is checked besides the board: if the two disagreed, later users
        // of the link would talk to the board with the wrong settings.
        EXPECT_EQ(CurrentComm()->m_nInterface, row.start.iface);
        EXPECT_EQ(CurrentComm()->m_nSlaveAddr, 0x70);
        EXPECT_EQ(board()->pins(), (Pins{1, 1, 1}));
        // The write reads its 300 bytes back in 2 blocks, and the read fetches the whole 1024
        // bytes in 4.
        EXPECT_EQ(readBlocks(rom::kReadInfo).size(), row.write ? 2u : 4u) << "the chip was reached at 0x6A";
    }
}

// ---- Through the worker -------------------------------------------------------------------------

TEST_F(FlashModeTest, TheToolsOperationsRunTheFlowsWithTheAreaMainMemoryChooses) {
    OpenBoard();
    // Declared before the worker and therefore destroyed after it, so the registry is there for as
    // long as the worker runs.
    const FlowRegistry registry{FlashModeFlows()};
    ToolWorker worker(reporter_, registry);
    ASSERT_TRUE(worker.Start());
    QTemporaryDir dir;
    OptionSnapshot options;
    options.mainMemory = true;
    reporter_.SetOptions(options);
    reporter_.SetFileAnswer(dir.filePath(QStringLiteral("main.bin")));
    clearRecords();
    // Both operations are posted without waiting in between. The worker has to finish the download
    // before the read starts, or the boxes would come in another order and the dump would miss the
    // new data.
    ASSERT_TRUE(worker.Post(TOOL_OP_KR3x04_DOWNLOAD, imageOf(sample(0x100, 1)), dir.path()));
    ASSERT_TRUE(worker.Post(TOOL_OP_KR3x04_READ_FLASH, ImageBuffer{}, dir.path()));
    // Reports, files and flash are examined only after the queue is empty, since the worker runs
    // on its own while the test waits.
    ASSERT_TRUE(testsupport::waitFor([&] { return worker.Pending() == 0; }, 10s));
    EXPECT_EQ(reporter_.Events("box:"),
              (std::vector<std::string>{"Finish Downloading!|information",
                                        "Read flash complete, do you want to save data?|Tool Dlg"}));
    const std::optional<ImageBuffer> sent = reporter_.LastImage();
    ASSERT_TRUE(sent);
    // The posted image has 0x100 bytes, so this length can only come from the copy the flow raised
    // and stamped.
    EXPECT_EQ(sent->length, kStampedMainLength) << "the raised image goes back to the page";
    const QByteArray saved = toolstest::readFile(dir.filePath(QStringLiteral("main.bin")));
    const Bytes flash = kr3x04_->rom().flash();
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), Bytes(flash.begin(), flash.begin() + 0x8000));
    EXPECT_TRUE(std::equal(sent->data.begin(), sent->data.begin() + kStampedMainLength, flash.begin()))
        << "the chip holds the image it was sent";
}

TEST_F(FlashModeTest, AStopLeavesTheChipRunningThePanelPoweredAndTheBridgeAtFullPace) {
    const struct {
        const char* name;
        // Tells from the clock's waits or the board's supply whether the flow has reached the
        // point to interrupt. It is asked once for each new wait, while the flow is held in that
        // wait.
        std::function<bool()> stopNow;
    } rows[] = {
        {"after the erase", [this] { return clock_.delays().size() == 1; }},
        {"in the read-back", [this] { return clock_.delays().size() == 2; }},
        {"while the supply is off", [] { return !board()->power(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenBoard({1, 3, 2});
        // The supply is switched on explicitly, so each row starts from the state that the check
        // after the stop expects.
        ASSERT_EQ(KV_Brodix_Power_Ctrl(CurrentComm()->m_hDevice, 1), 0);
        const sim::BoardSettings before = board()->settings();
        clearRecords();
        const FlowRegistry registry{FlashModeFlows()};
        ToolWorker worker(reporter_, registry);
        ASSERT_TRUE(worker.Start());
        reporter_.SetOptions(OptionSnapshot{});
        // With automatic advance the flow would run through its waits before the test could stop
        // it. From here on it stays in each wait until the test moves the clock.
        clock_.setAutoAdvance(false);
        ASSERT_TRUE(worker.Post(TOOL_OP_KR3x04_DOWNLOAD, imageOf(sample(0x400, 1)), QDir::tempPath()));
        // Time moves one mandated wait at a time until the moment to stop comes.
        std::size_t seen = 0;
        for (;;) {
            // A count above seen means the flow has entered a wait not handled yet. The 5 s limit
            // is real time, so a flow that stalls or ends early fails the test instead of hanging
            // it.
            ASSERT_TRUE(testsupport::waitFor([&] { return clock_.delays().size() > seen; }, 5s))
                << ::testing::PrintToString(reporter_.Events()) << ::testing::PrintToString(clock_.delays());
            seen = clock_.delays().size();
            if (row.stopNow()) {
                break;
            }
            // Moving the clock by exactly the length of the current wait ends that wait and no
            // later one, so no stopping point is skipped.
            clock_.advanceMs(clock_.delays().back());
        }
        // The flow is still inside a wait here, and the clock no longer moves. The stop itself has
        // to end the wait and let the flow clean up before the state is checked.
        worker.Stop();
        // Restored before the next row opens the board, since the setting belongs to the fixture's
        // clock and would carry over.
        clock_.setAutoAdvance(true);
        EXPECT_TRUE(board()->power());
        EXPECT_EQ(board()->pins(), (Pins{1, 1, 1}));
        // The byte delay is already raised when the first read-back wait begins, so the second row
        // in particular needs the cleanup to set it back to 0.
        EXPECT_EQ(board()->settings().i2cByteDelay, 0);
        EXPECT_EQ(board()->settings().interface, before.interface);
        EXPECT_EQ(board()->settings().spiMode, before.spiMode);
        EXPECT_EQ(board()->settings().slaveAddress, before.slaveAddress);
    }
}

}  // namespace
}  // namespace flashmodetest
