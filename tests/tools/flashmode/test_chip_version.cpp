// The KR3x04's chip-version block on the simulated chip: byte 6 of the information flash named as
// a version letter, the check's four reads in flash mode, and the write that changes byte 6 alone,
// writes nothing when the block cannot be read, and says whether it took.

#include "FlashModeTestSupport.h"

#include "chip/ChipConstants.h"
#include "shell/CommTable.h"
#include "sim/FaultPlan.h"
#include "tools/flows/flashmode/ChipVersion.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace flashmodetest {
namespace {

namespace rom = chip::rom;

// One trip into flash mode and out again; the last step leaves all three pins high.
const std::vector<std::string> kIntoAndOut{"pins:011", "pins:001", "pins:011", "pins:111"};

TEST(ChipVersion, ByteSixNamesTheVersion) {
    const struct {
        std::optional<std::uint8_t> byte;
        const char* text;
        std::optional<int> index;
    } rows[] = {
        {0x6A, "Chip Version: 3x04-A", 0},
        {0x6C, "Chip Version: 3x04-C", 2},
        {0x6E, "Chip Version: 3x04-E", 4},
        {0x69, "Chip Version: unknown", std::nullopt},
        {0x6F, "Chip Version: unknown", std::nullopt},
        {0xFF, "Chip Version: unknown", std::nullopt},
        {0x00, "Chip Version: unknown", std::nullopt},
        {std::nullopt, "Chip Version: unknown", std::nullopt},
    };
    for (const auto& row : rows) {
        const ChipVersionReading expected{QString::fromLatin1(row.text), row.index};
        // An absent byte is printed as -1 in a failure message, which no real byte value can be.
        EXPECT_EQ(DescribeChipVersion(row.byte), expected) << (row.byte ? int(*row.byte) : -1);
    }
}

TEST(ChipVersion, TheListsSelectionGivesTheByteAndNoSelectionB) {
    // Indexes 0 to 4 add to 0x6A, so 2 gives 0x6C. Index 5 is past the last letter and falls back
    // to 0x6B, just as -1 does.
    const std::pair<int, std::uint8_t> rows[] = {{-1, 0x6B}, {0, 0x6A}, {2, 0x6C}, {4, 0x6E}, {5, 0x6B}};
    for (const auto& [selection, byte] : rows) {
        EXPECT_EQ(ChipVersionByteFor(selection), byte) << selection;
    }
}

class ChipVersionTest : public FlashModeTest {
protected:
    // Two outcomes are kept apart: the expectation demands that the routine ran to its end, while
    // the returned value says whether the version was written. A failed write is therefore still a
    // completed run.
    bool set() {
        bool result = false;
        EXPECT_TRUE(run([&](FlowContext& ctx) { result = SetChipVersion(ctx, view_); }));
        return result;
    }
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const FlowBox& box : reporter_.Boxes()) {
            out.push_back(box.text.toStdString() + "|" + box.caption.toStdString());
        }
        return out;
    }
    // Builds the expected text of a box whose caption is the application's name, in the same
    // "text|caption" form as boxes().
    static std::string app(const char* text) {
        return std::string(text) + "|" + QCoreApplication::applicationName().toStdString();
    }

    RecordingVersionView view_;
};

TEST_F(ChipVersionTest, ACheckReadsTheInformationFlashInFourBlocksInFlashMode) {
    const struct {
        const char* name;
        toolstest::LinkStart start;
        std::uint8_t byte;
        // Counted from 1 among the information reads of the run.
        int failingRead;  // 0: none
        ChipVersionReading shown;
        std::vector<std::size_t> reads;
    } rows[] = {
        {"version C", {0, 1, 0}, 0x6C, 0, {"Chip Version: 3x04-C", 2}, {0, 256, 512, 768}},
        {"no version", {0, 1, 0}, 0xFF, 0, {"Chip Version: unknown", std::nullopt}, {0, 256, 512, 768}},
        {"version A over SPI", {1, 3, 2}, 0x6A, 0, {"Chip Version: 3x04-A", 0}, {0, 256, 512, 768}},
        {"the third read fails", {0, 1, 0}, 0x6C, 3, {"Chip Version: unknown", std::nullopt}, {0, 256}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenBoard(row.start);
        const sim::BoardSettings before = board()->settings();
        Bytes info = sample(rom::kInfoLast + 1, 3);
        info[6] = row.byte;
        kr3x04_->rom().setInfo(0, info);
        // Faults outlive a row and clearRecords does not remove them, so they are dropped here
        // before the row adds its own.
        board()->faults().clear();
        if (row.failingRead != 0) {
            board()->faults().add(sim::Fault::failTransfer({rom::kReadInfo, 0xFC}, row.failingRead));
        }
        clearRecords();
        RecordingVersionView view;
        EXPECT_TRUE(run([&](FlowContext& ctx) { CheckChipVersion(ctx, view); }));
        EXPECT_EQ(view.Shown(), std::vector<ChipVersionReading>{row.shown});
        // A failed read leaves no frame at the chip: when the third fails, only addresses 0 and
        // 256 are listed, and the missing fourth shows that reading stopped there.
        EXPECT_EQ(readBlocks(rom::kReadInfo), row.reads);
        // The failing row expects the same pin sequence, so flash mode must be left after a read
        // error too.
        EXPECT_EQ(pinCommands(), kIntoAndOut);
        EXPECT_TRUE(clock_.delays().empty());
        EXPECT_TRUE(reporter_.Boxes().empty());
        EXPECT_EQ(board()->settings().interface, before.interface);
        EXPECT_EQ(board()->settings().spiMode, before.spiMode);
        // The check talks to the chip at its flash-mode address, so both the board and the shared
        // link record must be back at 0x70 afterwards.
        EXPECT_EQ(board()->settings().slaveAddress, 0x70);
        EXPECT_EQ(CurrentComm()->m_nSlaveAddr, 0x70);
    }
}

TEST_F(ChipVersionTest, WritingEChangesByteSixAndKeepsTheOtherBytesAsRead) {
    OpenBoard();
    Bytes info = sample(rom::kInfoLast + 1, 40);
    info[6] = 0x6C;
    kr3x04_->rom().setInfo(0, info);
    const Bytes main = sample(rom::kMainLast + 1, 41);
    kr3x04_->rom().setFlash(0, main);
    // The length of 5000 differs from the block's 1024, so the length check below can tell whether
    // the image was replaced.
    image_ = imageOf(sample(5000, 7));  // the firmware image loaded on the page
    view_.SetSelection(4);
    clearRecords();

    EXPECT_TRUE(set());
    Bytes expected = info;
    // Selection 4 gives 0x6A + 4 = 0x6E.
    expected[6] = 0x6E;
    EXPECT_EQ(kr3x04_->rom().info(), expected);
    const Bytes flash = kr3x04_->rom().flash();
    EXPECT_TRUE(std::equal(main.begin(), main.end(), flash.begin())) << "the main flash is not touched";
    EXPECT_EQ(image_.length, 1024u) << "the version block replaces the loaded image";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image_.data.begin()));
    EXPECT_EQ(view_.Unchecked(), 1);
    EXPECT_EQ(view_.Shown(), (std::vector<ChipVersionReading>{{"Chip Version: 3x04-E", 4}}))
        << "checked again after the write";
    EXPECT_EQ(boxes(), std::vector<std::string>{app("write chip version successful")});
    EXPECT_EQ(reporter_.Boxes().front().icon, QMessageBox::Information);
    // The 100 comes before the erase and the 300 after it. Then 10 follows each of the 1024 / 256
    // = 4 blocks read back, and 150 and 500 surround the supply's off. The reads before and after
    // the write add no waits.
    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{100, 300, 10, 10, 10, 10, 150, 500}));
    std::vector<std::string> pins = kIntoAndOut;                      // the read
    pins.insert(pins.end(), kIntoAndOut.begin(), kIntoAndOut.end());  // the write
    // The supply is cycled between the write and the check, so the check reads a chip that has
    // been restarted.
    pins.insert(pins.end(), {"power:0", "power:1"});
    pins.insert(pins.end(), kIntoAndOut.begin(), kIntoAndOut.end());  // the check
    EXPECT_EQ(pinCommands(), pins);
}

TEST_F(ChipVersionTest, ABlockThatCannotBeReadIsNeverWritten) {
    OpenBoard();
    const Bytes info = sample(rom::kInfoLast + 1, 50);
    kr3x04_->rom().setInfo(0, info);
    image_ = imageOf(sample(5000, 7));
    const ImageBuffer loaded = image_;
    view_.SetSelection(0);
    clearRecords();
    // Failing the last of the four reads is the hardest case: 768 bytes have already arrived, and
    // still neither the loaded image nor the chip may change.
    board()->faults().add(sim::Fault::failTransfer({rom::kReadInfo, 0xFC}, 4));

    EXPECT_FALSE(set());
    EXPECT_EQ(kr3x04_->rom().info(), info);
    EXPECT_TRUE(writtenBlocks(rom::kWriteInfo).empty());
    EXPECT_EQ(image_, loaded);
    EXPECT_EQ(view_.Unchecked(), 0);
    EXPECT_TRUE(view_.Shown().empty());
    EXPECT_TRUE(reporter_.Boxes().empty());
    // A single trip and no supply commands: the flow leaves flash mode after the failed read and
    // never begins the write.
    EXPECT_EQ(pinCommands(), kIntoAndOut);
}

TEST_F(ChipVersionTest, AVersionThatIsNotWrittenSaysSoAndNoSelectionWritesB) {
    OpenBoard();
    kr3x04_->rom().setInfo(0, sample(rom::kInfoLast + 1, 60));
    view_.SetSelection(-1);
    clearRecords();
    // The second block fails rather than the first, so the first one, which carries byte 6, still
    // reaches the chip and its content can be checked below.
    board()->faults().add(sim::Fault::failTransfer({rom::kWriteInfo, 0xFA}, 2));

    EXPECT_FALSE(set());
    // Two boxes in this order: the write flow reports its own error first, then the version flow
    // reports the overall result.
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"Write flash error!|warning", app("write chip version failed")}));
    EXPECT_TRUE(view_.Shown().empty()) << "no check after a failed write";
    const std::vector<sim::BusFrame> frames = kr3x04_->frames();
    const auto first = std::find_if(frames.begin(), frames.end(),
                                    [](const sim::BusFrame& f) { return f.written[0] == rom::kWriteInfo; });
    ASSERT_NE(first, frames.end());
    // The first 6 skips the bytes ahead of the data, the second is the version byte's offset
    // within the block. With nothing selected it must be 0x6B.
    EXPECT_EQ(first->written[6 + 6], 0x6B);
}

}  // namespace
}  // namespace flashmodetest
