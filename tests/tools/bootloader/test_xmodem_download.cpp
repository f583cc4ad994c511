// The XMODEM-CRC download and the KR3x07 upgrade on the simulated board and the virtual clock:
// blocks, numbering, answers, the hand-over to the KR3x57 members and to the boot-loader writer.

#include "BootFlowTest.h"

#include "chip/Xmodem.h"
#include "tools/ToolOperation.h"

#include <gtest/gtest.h>

#include <numeric>

namespace boottest {
namespace {

namespace xm = chip::xmodem;

// Both sweeps of the download without an answer: 17 pin entries waiting i + 5 ms (221 ms) and
// 17 after a 50 ms power cycle waiting d + 5 ms where positive (91 ms), each with the pattern's
// 1 ms gap, and 100 ms after every try but the last of each sweep.
constexpr std::int64_t kBothSweepsMs = 221 + 17 + 1600 + 17 * 50 + 91 + 17 + 1600;

constexpr std::uint8_t kOperatorAddress = 0x5C;

class XmodemTest : public BootFlowTest {
protected:
    // A chip of the family, answering at the operator's slave address and at the loader's 0x70.
    void ChipAtOperatorAddress(const std::string& family, const toolstest::LinkStart& link = {}) {
        ChipOf(family, link);
        board()->attachI2c(kOperatorAddress, target_);
        ASSERT_EQ(CurrentComm()->SetSlaveAddr(kOperatorAddress), 0);
        target_->clearFrames();
        board()->clearPinLog();
    }

    // The XMODEM frames the chip received: the block number and the data.
    std::vector<std::pair<std::uint8_t, Bytes>> Blocks() const {
        std::vector<std::pair<std::uint8_t, Bytes>> out;
        for (const sim::BusFrame& f : Frames()) {
            if (f.written.size() == xm::kFrameLength && f.written[0] == xm::kSoh) {
                out.emplace_back(f.written[1], Bytes(f.written.begin() + 3, f.written.begin() + 3 + 128));
            }
        }
        return out;
    }
    int Eots() const {
        return static_cast<int>(std::ranges::count_if(
            Frames(), [](const sim::BusFrame& f) { return f.written == Bytes{xm::kEot}; }));
    }
};

TEST_F(XmodemTest, TheImageGoesInNumberedBlocksEachAcknowledgedBeforeTheNext) {
    const struct {
        const char* name;
        std::size_t length;
        std::uint8_t iface;
        bool damageSecond;
        std::size_t blocks;
        std::vector<std::string> boxes;
        std::int64_t blockWaitMs;
    } rows[] = {
        {"128 bytes: one block", 128, 0, false, 1, {"Transferring is completed!|information"}, 10},
        {"129 bytes: two blocks, the second filled from the buffer",
         129,
         0,
         false,
         2,
         {"Transferring is completed!|information"},
         10},
        {"on SPI: 1 ms before each answer", 300, 1, false, 3, {"Transferring is completed!|information"}, 1},
        {"256 blocks: the last one numbered 1",
         256 * 128,
         0,
         false,
         256,
         {"Transferring is completed!|information"},
         10},
        {"a damaged second block answered 0x15: nothing after it",
         3 * 128,
         0,
         true,
         2,
         {"Response code error!|warning"},
         10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipAtOperatorAddress("KR3x07", {.iface = row.iface});
        const Bytes image = Sample(row.length, 21);
        SetImage(image);
        // What earlier loads left in the buffer past the image.
        for (std::size_t i = row.length; i < kImageCapacity; ++i) {
            image_.data[i] = static_cast<std::uint8_t>(0xA0 + i % 7);
        }
        if (row.damageSecond) {
            // During the wait for the first block's answer the line starts to damage the next frame.
            clock_.callAfterMs(kBothSweepsMs + 5, [this] { Rom().damageNextFrame(); });
        }
        ASSERT_EQ(Run(TOOL_OP_KR3x07_DOWNLOAD), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), row.boxes);

        const auto blocks = Blocks();
        ASSERT_EQ(blocks.size(), row.blocks);
        std::uint8_t number = 1;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            EXPECT_EQ(blocks[k].first, number) << "block " << k + 1;
            EXPECT_EQ(blocks[k].second,
                      Bytes(image_.data.begin() + 128 * k, image_.data.begin() + 128 * (k + 1)));
            number = xm::nextBlock(number);
        }
        if (row.blocks == 256) {
            EXPECT_EQ(blocks.back().first, 1);
        }
        const bool completed = row.boxes.front().starts_with("Transferring");
        EXPECT_EQ(Eots(), completed ? 1 : 0);
        EXPECT_EQ(Rom().xmodemComplete(), completed);
        if (completed) {
            EXPECT_EQ(Rom().xmodemBlocksAccepted(), static_cast<int>(row.blocks));
            const Bytes flash = Rom().flash();
            EXPECT_EQ(Bytes(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(row.length)), image);
        }

        // The sweeps, then the loader's wait before each answer.
        EXPECT_EQ(TotalWaitMs(), kBothSweepsMs + row.blockWaitMs * static_cast<std::int64_t>(row.blocks));
        const auto waits = Waits();
        EXPECT_EQ(waits.back(), row.blockWaitMs);
        // The slave address back, the pins released.
        EXPECT_EQ(board()->settings().slaveAddress, kOperatorAddress);
        EXPECT_EQ(CurrentComm()->m_nSlaveAddr, kOperatorAddress);
        const auto pins = board()->pinLog();
        ASSERT_GE(pins.size(), 2u);
        EXPECT_EQ(pins[pins.size() - 2].pins, (std::array<std::uint8_t, 3>{1, 0, 1}));
        EXPECT_EQ(pins.back().pins, (std::array<std::uint8_t, 3>{1, 1, 1}));
        EXPECT_EQ(reporter_.Events().back(), "status:");
    }
}

TEST_F(XmodemTest, AChipThatNeverAsksForTheFirstBlockGetsNone) {
    // A KR3x04: its boot loader sits behind the pins, it answers 0x7903 and never 'C'.
    ChipAtOperatorAddress("KR3x04");
    SetImage(Sample(300));
    ASSERT_EQ(Run(TOOL_OP_KR3x07_DOWNLOAD), FlowEnd::Ran);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Handshake failed! The code is 0x0|warning"});
    EXPECT_TRUE(Blocks().empty());
    EXPECT_TRUE(reporter_.Events("progress shown:").empty()) << "progress bar and status left alone";
    EXPECT_EQ(board()->settings().slaveAddress, kOperatorAddress);
    EXPECT_EQ(board()->pinLog().back().pins, (std::array<std::uint8_t, 3>{1, 1, 1}));
}

TEST_F(XmodemTest, AnEmptyImageEndsAtOnceSilently) {
    ChipAtOperatorAddress("KR3x07");
    SetImage({});
    ASSERT_EQ(Run(TOOL_OP_KR3x07_DOWNLOAD), FlowEnd::Ran);
    EXPECT_TRUE(reporter_.Events().empty());
    EXPECT_TRUE(Frames().empty());
}

// A chip that answers 0x7902 to the download's sweeps is a KR3x57: its DownLoad member runs in
// full; the KR3x07 upgrade hands such a chip to the KR3x57 upgrade, and any other to the
// boot-loader writer in mode 1.
TEST_F(XmodemTest, TheHandOvers) {
    const struct {
        const char* name;
        const char* family;
        unsigned code;
        std::function<void(sim::ChipRom&)> script;
        std::vector<std::string> boxes;
        bool workModeEntry;  // the writer's 2000 ms in work mode before the soft reset
    } rows[] = {
        {"download, a KR3x57",
         "KR3x57",
         TOOL_OP_KR3x07_DOWNLOAD,
         [](sim::ChipRom&) {},
         {"Download is successful!|Download"},
         false},
        {"upgrade, a KR3x07: its boot loader answers the handshake",
         "KR3x07",
         TOOL_OP_KR3x07_UPGRADE,
         [](sim::ChipRom&) {},
         {"Upgrade is successful!|Upgrade"},
         false},
        {"upgrade, a boot loader silent through both sweeps: the writer updates it",
         "KR3x07",
         TOOL_OP_KR3x07_UPGRADE,
         [](sim::ChipRom& r) {
             auto config = r.config();
             config.loader = sim::RomConfig::Loader::BootRom;
             r.configure(config);
             r.failBootIdReads(34);
         },
         {"Update is successful!|Update"},
         true},
        {"upgrade, a 0x7901 boot loader: the writer finds the wrong identifier",
         "KR3x05",
         TOOL_OP_KR3x07_UPGRADE,
         [](sim::ChipRom&) {},
         {"id error!|Error"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChipOf(row.family);
        row.script(Rom());
        const Bytes image = Sample(300, 4);
        SetImage(image);
        ASSERT_EQ(Run(row.code), FlowEnd::Ran);
        EXPECT_EQ(Boxes(), row.boxes);
        const auto statuses = Statuses();
        EXPECT_EQ(std::ranges::count(Waits(), 2000) > 0, row.workModeEntry);
        if (row.boxes.front().find("successful") != std::string::npos) {
            const Bytes flash = Rom().flash();
            EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 300), image);
        }
        if (row.boxes.front() == "id error!|Error") {
            EXPECT_EQ(statuses.back(), "Caculate checksum...");
            EXPECT_EQ(FramesStartingWith({0x06}), 1) << "write enable before the identifier is judged";
            EXPECT_EQ(FramesStartingWith({0x04}), 1) << "and disabled after";
            EXPECT_EQ(FramesStartingWith({0x60}), 0) << "nothing erased";
        }
    }
}

}  // namespace
}  // namespace boottest
