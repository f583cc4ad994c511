// The debug-mode writers on the simulated chip and the virtual clock: PRAM and each family's flash,
// block by block with their pacing, erases and padding, the memory equal to the image afterwards,
// and the texts, read-back and reset of every way a write can go wrong.

#include "DebugModeTestSupport.h"

#include "WaitFor.h"
#include "chip/ChipConstants.h"
#include "tools/ToolOperation.h"
#include "tools/runtime/ToolWorker.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace debugmodetest {
namespace {

using sim::Fault;
using Area = sim::ChipMemory::Area;

// Blocks of `size` from `address` for `total` units, the last one shorter.
std::vector<BlockFrame> frames(std::uint16_t address, std::uint32_t total, std::uint32_t size = 256) {
    std::vector<BlockFrame> out;
    // Counts in the unit of total, bytes or words. For frames(0, 501, 128) it stops at 0, 128, 256
    // and 384, and the last block gets the remaining 117. A total of 0 gives no blocks.
    for (std::uint32_t at = 0; at < total; at += size) {
        out.push_back({static_cast<std::uint16_t>(address + at), std::min(size, total - at)});
    }
    return out;
}

// Appends b behind a. The order matters, because the received blocks are compared as a sequence:
// for the KR4x01 the main blocks come before the information blocks.
std::vector<BlockFrame> operator+(std::vector<BlockFrame> a, const std::vector<BlockFrame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The PRAM writer ends with this pair and the flash writers with the one below, so a test must
// look for the pair that belongs to its operation.
const Bytes kReset0A{0x0A, 0xF5};
const Bytes kReset0B{0x0B, 0xF4};

// ---- Happy paths ----------------------------------------------------------------------------------

// Where the image is to be found in the chip afterwards.
enum class Lands { Pram, Main, Info, MainWithInformationTail };

// One faultless write: what goes in, where it has to land, and the traffic and pauses expected on
// the way.
struct WriteCase {
    const char* name;
    const char* family;
    unsigned code;
    // Image size before padding. Odd sizes are chosen for the KR3x54, KR4x04 and KR3674 rows,
    // whose writers add a byte to reach an even length, such as 301 to 302.
    std::size_t size;
    bool mainMemory;
    std::size_t writtenLength;  // the run's image length afterwards (padded)
    Lands lands;
    std::pair<std::uint8_t, std::uint8_t> writeCommand;
    // Kept apart from the write command because the two need not match by area: the KR3x54 writes
    // its information area with 0xF0, 0x0F but reads it back with the ordinary flash pair.
    std::pair<std::uint8_t, std::uint8_t> readCommand;
    std::vector<BlockFrame> blocks;  // written and read back alike
    // Delays asked of the virtual clock, in milliseconds and in order. The KR3404 row of 300 bytes
    // ends in 5 and 10: 5 after the full block and 10 after the short one. Its information row
    // ends in four times 5, one for each of four full blocks.
    std::vector<std::int64_t> waits;
    const char* box;
};

// Command pairs in which the second byte is the complement of the first, for example 0x03 + 0xFC =
// 0xFF.
constexpr std::pair<std::uint8_t, std::uint8_t> kWritePram{0x05, 0xFA}, kReadPram{0x04, 0xFB},
    kWriteFlash{0x03, 0xFC}, kWriteInfoF0{0xF0, 0x0F}, kReadFlash{0x02, 0xFD};

// Runs each writer without a fault and follows the image all the way: padded length, chip memory,
// blocks written and read back, pauses, byte delay, reset and link. The KR4x01 appears twice
// because its size decides the erases: 32,768 bytes fit the main flash and take one 3000 ms wait,
// while 33,792 bytes need the information area too and take two.
TEST_F(DebugModeTest, EveryWriterPutsTheImageIntoTheChipBlockByBlockAndSaysSo) {
    const WriteCase rows[] = {
        {"PRAM, 600 bytes as 256, 256 and 88",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         600,
         true,
         600,
         Lands::Pram,
         kWritePram,
         kReadPram,
         frames(0, 600),
         {},
         "Writing PRAM is finished!|information"},
        {"KR3404, 300 bytes: 256 with 5 ms, then 44 with 10 ms",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         true,
         300,
         Lands::Main,
         kWriteFlash,
         kReadFlash,
         frames(0, 300),
         {30, 1, 100, 5, 10},
         "Finish writing flash !|information"},
        {"KR3404, information area",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         1024,
         false,
         1024,
         Lands::Info,
         kWriteFlash,
         kReadFlash,
         frames(0x8000, 1024),
         {25, 100, 5, 5, 5, 5},
         "Finish writing flash !|information"},
        {"KR3x54, 301 bytes become 302 with a trailing 0xFF",
         "KR3x54",
         TOOL_OP_KR3x54_WRITE_FLASH,
         301,
         true,
         302,
         Lands::Main,
         kWriteFlash,
         kReadFlash,
         frames(0, 302),
         {30, 1, 100},
         "Finish writing flash!|information"},
        {"KR3x54, information area in F0 frames",
         "KR3x54",
         TOOL_OP_KR3x54_WRITE_FLASH,
         512,
         false,
         512,
         Lands::Info,
         kWriteInfoF0,
         kReadFlash,
         frames(0x8000, 512),
         {25, 100},
         "Finish writing flash!|information"},
        {"KR4x04, main memory",
         "KR4x04",
         TOOL_OP_KR4x04_WRITE_FLASH,
         4095,
         true,
         4096,
         Lands::Main,
         kWriteFlash,
         kReadFlash,
         frames(0, 4096),
         {30, 1, 100},
         "Writing flash is finished!|information"},
        {"KR3674, 1001 bytes as 1002 in word frames",
         "KR3674",
         TOOL_OP_KR3674_WRITE_FLASH,
         1001,
         true,
         1002,
         Lands::Main,
         kWriteFlash,
         kReadFlash,
         frames(0, 501, 128),
         {30, 1, 100},
         "Finish Writing Flash!|information"},
        {"KR4x01, 33,792 bytes: both erases, 128 main and 4 information blocks at 0x400-0x7FF",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         33792,
         true,
         33792,
         Lands::MainWithInformationTail,
         kWriteFlash,
         kReadFlash,
         frames(0, 0x8000) + frames(0x8400, 0x400),
         {3000, 100, 3000},
         "Download successful!|Information"},
        {"KR4x01, 32,768 bytes: the main erase only",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         32768,
         true,
         32768,
         Lands::Main,
         kWriteFlash,
         kReadFlash,
         frames(0, 0x8000),
         {3000},
         "Download successful!|Information"},
    };
    for (const WriteCase& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        // The family is set before the fills, since the size of the information area is asked of
        // the chip that plays it.
        family(row.family);
        // 0x5A is neither the erased value 0xFF nor a blank, so the areas show whether an erase or
        // a write really reached them.
        framed->rom().setFlash(0, Bytes(0x8000, 0x5A));
        framed->rom().setInfo(0, Bytes(framed->rom().info().size(), 0x5A));
        page({row.mainMemory});
        // Frames, events and delays are cleared once the board stands ready, so that the exact
        // comparisons below see nothing from the setup.
        framed->clearFrames();
        reporter_.Clear();
        clock_.clearDelays();

        const ImageBuffer after = run(row.code, sample(row.size));

        EXPECT_EQ(boxes(), (std::vector<std::string>{row.box}));
        // ASSERT, because the length is used next to cut the image out of the buffer, whose data
        // can be longer than the image.
        ASSERT_EQ(after.length, row.writtenLength);
        const Bytes image(after.data.begin(), after.data.begin() + after.length);
        // Applies to the padded rows. The added byte must be 0xFF, and the page must be told the
        // new length as well, or its image would no longer match what is in the chip.
        if (row.writtenLength != row.size) {
            EXPECT_EQ(image.back(), 0xFF) << "the padding byte";
            EXPECT_EQ(reporter_.LastImage()->length, row.writtenLength) << "the page keeps the padded length";
        }
        // Cuts n bytes from an area, starting at from; the range must lie inside the area.
        const auto head = [](const Bytes& area, std::size_t from, std::size_t n) {
            return Bytes(area.begin() + static_cast<std::ptrdiff_t>(from),
                         area.begin() + static_cast<std::ptrdiff_t>(from + n));
        };
        switch (row.lands) {
            case Lands::Pram:
                EXPECT_EQ(head(framed->rom().pram(), 0, image.size()), image);
                break;
            case Lands::Main:
                EXPECT_EQ(head(framed->rom().flash(), 0, image.size()), image);
                break;
            case Lands::Info:
                EXPECT_EQ(head(framed->rom().info(), 0, image.size()), image);
                break;
            case Lands::MainWithInformationTail:
                EXPECT_EQ(head(framed->rom().flash(), 0, 0x8000), head(image, 0, 0x8000));
                // The image runs on without a gap, but the chip does not: image offset 0x8000 goes
                // to information offset 0x400.
                EXPECT_EQ(head(framed->rom().info(), 0x400, 0x400), head(image, 0x8000, 0x400));
                // The lower kilobyte is no part of the image. It held 0x5A before the run, so 0xFF
                // shows that the information erase took in the whole area and that no block was
                // written there.
                EXPECT_EQ(head(framed->rom().info(), 0, 0x400), Bytes(0x400, 0xFF)) << "erased, not written";
                break;
        }
        EXPECT_EQ(blocks(row.writeCommand.first, row.writeCommand.second), row.blocks);
        // The read-back must ask for the same blocks in the same order as the write, so no part of
        // the image goes unchecked.
        EXPECT_EQ(blocks(row.readCommand.first, row.readCommand.second), row.blocks);
        EXPECT_EQ(clock_.delays(), row.waits);
        const bool pram = row.code == TOOL_OP_WRITE_PRAM;
        // The flash writers raise the byte delay to 250 and put it back to 0 at the end; the PRAM
        // writer leaves it alone.
        EXPECT_EQ(byteDelays(), (pram ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{250, 0}));
        EXPECT_TRUE(received(pram ? kReset0A : kReset0B));
        EXPECT_EQ(framed->rom().owner(), sim::ChipRom::Owner::Application)
            << "the reset handed the chip back";
        expectLinkBack();
    }
}

// Pins down the exact order of status and progress events. Blocks are announced when they are
// full: 600 bytes report 256 and 512 but nothing for the last 88, and 300 bytes report 256 alone.
// The KR4x01 shows its progress before it enters debug mode, whereas the KR3404 enables writing
// first and shows the bar afterwards.
TEST_F(DebugModeTest, StatusAndProgressFollowTheSteps) {
    const struct {
        const char* name;
        const char* family;
        unsigned code;
        std::size_t size;
        std::vector<std::string> events;  // status and progress events up to the read-back
    } rows[] = {
        {"PRAM",
         "KR4x01",
         TOOL_OP_WRITE_PRAM,
         600,
         {"range:0-600", "progress shown:1", "status shown:1", "status:Write PRAM, data number: 256...",
          "pos:256", "status:Write PRAM, data number: 512...", "pos:512", "status:Start read PRAM...",
          "pos:0", "status:Checking data: 256...", "pos:256", "status:Checking data: 512...", "pos:512",
          "status:Checking data...", "progress shown:0", "status shown:0", "pos:0", "status:"}},
        {"KR3404",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {"status:Enable write...", "range:0-300", "progress shown:1", "status shown:1",
          "status:Write flash, data number: 256...", "pos:256", "status:Start read flash...", "pos:0",
          "status:Checking data: 256...", "pos:256", "status:Checking data...", "progress shown:0",
          "status shown:0", "pos:0", "status:"}},
        {"KR4x01: progress before the entry, the erase named",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         256,
         {"range:0-256", "progress shown:1", "status shown:1", "status:Enter Debug Mode...",
          "status:Enable write...", "status:Erase Main flash...Times: 1",
          "status:Write flash, data number: 256...", "pos:256", "status:Start read flash...", "pos:0",
          "status:Checking data: 256...", "pos:256", "status:Checking data...", "progress shown:0",
          "status shown:0", "pos:0", "status:"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        family(row.family);
        reporter_.Clear();
        run(row.code, sample(row.size));
        std::vector<std::string> events;
        for (const std::string& e : reporter_.Events()) {
            // rfind with position 0 tests for a prefix. Boxes and image notices are left out, as
            // the other tests check them.
            if (e.rfind("box:", 0) != 0 && e.rfind("image:", 0) != 0) {
                events.push_back(e);
            }
        }
        EXPECT_EQ(events, row.events);
    }
}

// An image of length 0 must end each writer before it touches the board: no debug entry, no erase,
// not even a status text. An erase without an image to follow would leave the chip blank.
TEST_F(DebugModeTest, AnEmptyImageWritesNothingAndSaysNothing) {
    open();
    for (unsigned code : {TOOL_OP_WRITE_PRAM, TOOL_OP_KR3404_WRITE_FLASH, TOOL_OP_KR3x54_WRITE_FLASH,
                          TOOL_OP_KR4x04_WRITE_FLASH, TOOL_OP_KR3674_WRITE_FLASH, TOOL_OP_KR4x01_DOWNLOAD}) {
        SCOPED_TRACE(ToolOperationName(code));
        reporter_.Clear();
        // Opening the board sends requests of its own, so the log is emptied before the count that
        // must stay at 0.
        board()->clearLog();
        run(code);
        EXPECT_TRUE(reporter_.Events().empty());
        EXPECT_EQ(board()->log().count(sim::LogEntry::Kind::Request), 0u);
    }
}

// ---- What goes wrong ------------------------------------------------------------------------------

struct WriteFault {
    const char* name;
    const char* family;
    unsigned code;
    std::size_t size;
    // {} means main memory, entry by the board's command and no repetition; {true, true} enters by
    // the pins, and {false} writes to the information area.
    Page page;
    // A fault matches the first bytes of a transfer. Longer beginnings separate steps that share a
    // command: the KR3674 write enable and write disable both start with 0x09, 0xF6, 0x30, 0x0C
    // and differ in the bytes that follow.
    std::vector<Fault> faults;
    // Prepares the chip's memory before the run; left empty in rows that need no such change.
    std::function<void(sim::ChipRom&)> chipSetup;
    std::vector<std::string> boxes;
    // Asked of the pair that suits the operation, 0x0A, 0xF5 for PRAM and 0x0B, 0xF4 for flash. It
    // is false as well when the fault hits the reset itself.
    bool resetReceived;
    std::vector<BlockFrame> blocksReceived;  // checked when not empty
};

// Breaks each writer at one step per row and checks the boxes, the reset and the cleaning up.
// After a failed read-back or comparison, the PRAM writer and the KR4x01 download still reset the
// chip, but the KR3404 writer does not.
TEST_F(DebugModeTest, EveryFailureOfAWriteHasItsTextAndEndsWithTheLinkBack) {
    const Fault entryRefused = Fault::error(sim::board_error::kWrongMode, 0x25, -1);
    const auto stuck = [](Area area, std::size_t at, std::uint8_t value) {
        // Captures by value, because the returned function is called long after stuck() has
        // returned.
        return [=](sim::ChipRom& rom) { rom.setStuckByte(area, at, value); };
    };
    // Some expected values follow from block sizes. In 600 bytes of PRAM the third block starts at
    // 512, hence "RamAddr:512" in decimal, while a difference is reported in hex. An image of
    // 0x8100 bytes fills the PRAM with 128 blocks and fails on the next one, at 32768. A KR4x01
    // download adds "Download failed!" to a read-back, comparison or reset error, shows it alone
    // for a lost block, and leaves it out when the entry or an erase fails.
    const WriteFault rows[] = {
        // PRAM
        {"PRAM: debug mode refused",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         600,
         {},
         {entryRefused},
         {},
         {"Enter debug mode failed!|ToolDlg"},
         false,
         {}},
        {"PRAM: the first block not written",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         600,
         {},
         {Fault::failTransfer({0x05, 0xFA}, 1)},
         {},
         {"Write PRAM error! RamAddr:0|warning"},
         false,
         {}},
        {"PRAM: the short last block not written",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         600,
         {},
         {Fault::failTransfer({0x05, 0xFA}, 3)},
         {},
         {"Write PRAM error! RamAddr:512|warning"},
         false,
         {}},
        {"PRAM: the short last block not read back: no comparison, the reset all the same",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         600,
         {},
         {Fault::failTransfer({0x04, 0xFB}, 3)},
         {},
         {"Read PRAM error!|warning"},
         true,
         {}},
        {"PRAM: a difference at 0x1F5, in lower-case hex",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         600,
         {},
         {},
         stuck(Area::Pram, 0x1F5, 0xAB),
         {"Check data error, write PRAM failed! RamAddr:0x1f5,Ori:0x7, Act:0xab|warning"},
         true,
         {}},
        {"PRAM: the reset not taken",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         600,
         {},
         {Fault::failTransfer({0x0A, 0xF5})},
         {},
         {"Reset system failed!|warning"},
         false,
         {}},
        {"PRAM: larger than the PRAM",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         0x8100,
         {},
         {},
         {},
         {"Write PRAM error! RamAddr:32768|warning"},
         false,
         {}},
        // The KR3404 family, the model of the flash writers
        {"KR3404: debug mode refused",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {entryRefused},
         {},
         {"Enter Debug Mode failed!|warning"},
         false,
         {}},
        {"KR3404: debug mode by the pins refused",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {true, true},
         {Fault::failTransfer({0x3C, 0xC3})},
         {},
         {"Enter Debug Mode failed!|warning"},
         false,
         {}},
        {"KR3404: write enable refused",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0xFD})},
         {},
         {"Set write enable failed!|Error"},
         false,
         {}},
        {"KR3404: erase refused",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0xF3})},
         {},
         {"Erase Flash failed!|warning"},
         false,
         {}},
        {"KR3404: a full block not written",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x03, 0xFC}, 1)},
         {},
         {"Write Flash error!|warning"},
         false,
         {}},
        {"KR3404: the short last block not written is reported",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x03, 0xFC}, 2)},
         {},
         {"Write Flash error!|warning"},
         false,
         {}},
        {"KR3404: a 2,048-byte information image: block 5 refused with status 3",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         2048,
         {false},
         {},
         {},
         {"Write Flash error!|warning"},
         false,
         frames(0x8000, 1024)},
        {"KR3404: the short last block not read back",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x02, 0xFD}, 2)},
         {},
         {"Read flash error!|warning"},
         false,
         {}},
        {"KR3404: a byte that reads back different",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {},
         stuck(Area::Flash, 0x100, 0x00),
         {"Check data error, write flash failed!|warning"},
         false,
         {}},
        {"KR3404: the reset not taken",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x0B, 0xF4})},
         {},
         {"Reset system failed!|warning"},
         false,
         {}},
        // The other flash writers' own texts
        {"KR3x54: a block not written",
         "KR3x54",
         TOOL_OP_KR3x54_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x03, 0xFC}, 2)},
         {},
         {"Write Data error!|warning"},
         false,
         {}},
        {"KR4x04: write enable refused",
         "KR4x04",
         TOOL_OP_KR4x04_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0xFB})},
         {},
         {"Set write enable failed!|Error"},
         false,
         {}},
        {"KR3674: write enable refused",
         "KR3674",
         TOOL_OP_KR3674_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0x30, 0x0C, chip::kSfrKey[0]})},
         {},
         {"Set write enable failed!|Error"},
         false,
         {}},
        {"KR3674: erase refused",
         "KR3674",
         TOOL_OP_KR3674_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0x30, 0x02})},
         {},
         {"Erase Flash failed!|warning"},
         false,
         {}},
        {"KR3674: write disable refused",
         "KR3674",
         TOOL_OP_KR3674_WRITE_FLASH,
         300,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0x30, 0x0C, 0x00, 0x00})},
         {},
         {"Set write disable failed!|Error"},
         false,
         {}},
        // The KR4x01 download
        {"KR4x01: debug mode refused",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         512,
         {},
         {entryRefused},
         {},
         {"Enter Debug Mode failed!|warning"},
         false,
         {}},
        {"KR4x01: the main erase refused",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         512,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0xF6, 0x31})},
         {},
         {"Erase Flash failed!|warning"},
         false,
         {}},
        {"KR4x01: the information erase refused",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         33792,
         {},
         {Fault::failTransfer({0x09, 0xF6, 0xF2, 0x04})},
         {},
         {"Erase Flash failed!|warning"},
         false,
         {}},
        {"KR4x01: a block not written",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         512,
         {},
         {Fault::failTransfer({0x03, 0xFC}, 2)},
         {},
         {"Download failed!|Error"},
         false,
         {}},
        {"KR4x01: a block not read back: no comparison, the reset all the same",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         512,
         {},
         {Fault::failTransfer({0x02, 0xFD}, 1)},
         {},
         {"Read flash error!|warning", "Download failed!|Error"},
         true,
         {}},
        {"KR4x01: a difference, and the reset all the same",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         512,
         {},
         {},
         stuck(Area::Flash, 0x1F5, 0x00),
         {"Check data error, Download failed!|warning", "Download failed!|Error"},
         true,
         {}},
        {"KR4x01: the reset not taken",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         512,
         {},
         {Fault::failTransfer({0x0B, 0xF4})},
         {},
         {"Reset system failed!|warning", "Download failed!|Error"},
         false,
         {}},
    };
    for (const WriteFault& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        family(row.family);
        // Stuck bytes belong to the simulated memory and not to the fault list, so those of an
        // earlier row are removed separately.
        framed->rom().clearStuckBytes();
        if (row.chipSetup) {
            row.chipSetup(framed->rom());
        }
        page(row.page);
        framed->clearFrames();
        reporter_.Clear();
        // Added after the setup, so that the faults meet the flow and not the opening of the
        // board.
        for (const Fault& f : row.faults) {
            board()->faults().add(f);
        }

        run(row.code, sample(row.size));
        // Clears what the run did not use up, so the next row's open() meets a board without
        // faults.
        board()->faults().clear();

        EXPECT_EQ(boxes(), row.boxes);
        const bool pram = row.code == TOOL_OP_WRITE_PRAM;
        EXPECT_EQ(received(pram ? kReset0A : kReset0B), row.resetReceived);
        // Used by the 2,048-byte information image: the four blocks from 0x8000 to 0x83FF arrive
        // and the fifth is refused, so exactly four are listed.
        if (!row.blocksReceived.empty()) {
            EXPECT_EQ(blocks(0x03, 0xFC), row.blocksReceived);
        }
        const std::vector<std::uint8_t> delays = byteDelays();
        // The list is empty when the flow failed before it raised the byte delay, or never raises
        // it, as with PRAM. Otherwise the last value must be 0, whatever step failed.
        if (!delays.empty()) {
            EXPECT_EQ(delays.back(), 0) << "the byte delay is back at 0";
        }
        const auto shown = reporter_.Events("progress shown:");
        // An early failure may come before the bar is shown; once shown, it must end hidden.
        if (!shown.empty()) {
            EXPECT_EQ(shown.back(), "0") << "the progress bar is hidden";
        }
        // Holds for every row: a failed write must give the link back just as a successful one
        // does.
        expectLinkBack();
    }
}

// The KR4x01 download reads back the area that "Main Memory" names when the read-back begins.
class OptionsInTurn final : public RunReporter {
public:
    // Keeps a reference to inner, which must outlive this object. The list of turns must not be
    // empty, since Options() always returns one of them.
    OptionsInTurn(toolstest::RecordingReporter& inner, std::vector<OptionSnapshot> turns)
        : m_inner(inner), m_turns(std::move(turns)) {}
    // Boxes go on to the recording reporter, so the fixture's boxes() still sees them; the other
    // calls are passed on in the same way, and Options() alone has its own answer.
    QMessageBox::StandardButton Box(const FlowBox& box, std::stop_token stop) override {
        return m_inner.Box(box, stop);
    }
    std::optional<QString> AskFile(const FileDialogRequest& r, std::stop_token stop) override {
        return m_inner.AskFile(r, stop);
    }
    OptionSnapshot Options(std::stop_token) override {
        // Each call takes the next snapshot, and once the list is used up the last one is
        // repeated: with four turns the fifth call gets the fourth again. The answer thus depends
        // on how many times the flow asks, so a change in that number shifts which step sees which
        // options.
        const OptionSnapshot o = m_turns[std::min(m_next, m_turns.size() - 1)];
        ++m_next;
        return o;
    }
    void SetStatusText(const QString& t) override { m_inner.SetStatusText(t); }
    void ShowStatusText(bool s) override { m_inner.ShowStatusText(s); }
    void SetProgressRange(int lo, int hi) override { m_inner.SetProgressRange(lo, hi); }
    void SetProgressPos(int p) override { m_inner.SetProgressPos(p); }
    void ShowProgress(bool s) override { m_inner.ShowProgress(s); }
    void SetRepeatCountText(const QString& t) override { m_inner.SetRepeatCountText(t); }
    void EnableOpenResult(bool e) override { m_inner.EnableOpenResult(e); }
    void ImageChanged(const ImageBuffer& i) override { m_inner.ImageChanged(i); }

private:
    toolstest::RecordingReporter& m_inner;
    std::vector<OptionSnapshot> m_turns;
    std::size_t m_next = 0;
};

// Switches Main Memory off between the write and the read-back, which shows that the download asks
// for the option again instead of keeping the value it started with.
TEST_F(DebugModeTest, TheKR4x01DownloadReadsMainMemoryAfreshForItsReadBack) {
    open();
    family("KR4x01");
    OptionSnapshot main;
    main.mainMemory = true;
    OptionSnapshot info;
    // Taken by the run for its repetitions, then by the flow at its start, its erase, its read-back.
    OptionsInTurn reporter(reporter_, {main, main, main, info});
    runWith(reporter, TOOL_OP_KR4x01_DOWNLOAD, sample(512));
    // The write still went to main memory from address 0, as the option stood at that time.
    EXPECT_EQ(blocks(0x03, 0xFC), frames(0, 512));
    EXPECT_EQ(blocks(0x02, 0xFD), frames(0x8000, 512)) << "read from the information area";
    // The image is compared with the information area, which does not hold it, so the comparison
    // fails and the download reports both errors.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Check data error, Download failed!|warning",
                                                 "Download failed!|Error"}));
}

// Stops a download while it waits for the main erase and checks that it leaves quietly: no box, no
// block written, byte delay 0, progress hidden and the SPI link restored.
TEST_F(DebugModeTest, AWriteStoppedInItsEraseWaitEndsQuietlyWithTheLinkBack) {
    open({1, 3, 2});
    family("KR4x01");
    // With the clock standing still the erase wait cannot run out, so the stop is sure to find the
    // flow inside it.
    clock_.setAutoAdvance(false);
    // A real worker is needed here, because the flow has to block on a thread of its own while the
    // test stops it.
    ToolWorker worker(reporter_, registry_);
    ASSERT_TRUE(worker.Start());
    ImageBuffer image;
    // The length alone matters: it must not be 0, or the writer would end at once, and the content
    // is never sent.
    image.length = 512;
    ASSERT_TRUE(worker.Post(TOOL_OP_KR4x01_DOWNLOAD, image, dir_.path()));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const auto status = reporter_.Events("status:");
            // Both conditions are needed. The status text appears before the wait begins, so
            // without clock_.waiting() the stop could arrive too early to test the wait.
            return !status.empty() && status.back() == "Erase Main flash...Times: 1" && clock_.waiting() > 0;
        },
        std::chrono::seconds(5)));
    worker.Stop();
    // Switched back on after the worker has stopped, so that time cannot move on and let the
    // download continue.
    clock_.setAutoAdvance(true);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(blocks(0x03, 0xFC).empty());
    // ASSERT, because back() on an empty list is undefined. The delay must have been raised before
    // the erase for this test to mean anything.
    ASSERT_FALSE(byteDelays().empty());
    EXPECT_EQ(byteDelays().back(), 0);
    EXPECT_EQ(reporter_.Events("progress shown:").back(), "0");
    expectLinkBack(1);
}

// ---- The link, the entry and the repetition -------------------------------------------------------

TEST_F(DebugModeTest, DebugModeIsEnteredByThePinsOrByTheBoardsCommand) {
    for (const bool oldProtocol : {true, false}) {
        SCOPED_TRACE(oldProtocol ? "Old Protocol" : "the board's command");
        open();
        family("KR3404");
        page({true, oldProtocol});
        board()->clearPinLog();
        // The board's list of entries is not cleared between the two rounds, so the test counts
        // what this run adds.
        const std::size_t entriesBefore = board()->debugEntries().size();
        run(TOOL_OP_WRITE_PRAM, sample(16));
        EXPECT_EQ(boxes().back(), "Writing PRAM is finished!|information");
        std::vector<std::array<std::uint8_t, 3>> pins;
        for (const sim::PinChange& c : board()->pinLog()) {
            pins.push_back(c.pins);
        }
        const auto entries = board()->debugEntries();
        if (oldProtocol) {
            // The first change is the entry by the pins and the second releases them at the end,
            // so a missing release fails here too.
            EXPECT_EQ(pins, (std::vector<std::array<std::uint8_t, 3>>{{0, 1, 1}, {1, 1, 1}}));
            EXPECT_EQ(entries.size(), entriesBefore);
        } else {
            EXPECT_TRUE(pins.empty());
            // ASSERT, since the last entry is examined next.
            ASSERT_EQ(entries.size(), entriesBefore + 1);
            EXPECT_EQ(entries.back().pattern, (Bytes{chip::kEntryPattern[0], chip::kEntryPattern[1]}));
            EXPECT_EQ(entries.back().b, 18);
            EXPECT_EQ(entries.back().c, 2);
            EXPECT_EQ(entries.back().d, 2);
        }
        reporter_.Clear();
    }
}

// The flows speak I2C to address 0x70 whatever link the operator has chosen. Each row starts on
// SPI and checks that the flow switches over and then restores the link, also when debug mode is
// refused and the flow ends at once.
TEST_F(DebugModeTest, AnSpiLinkRunsOnI2cAt0x70AndComesBackWithItsSettings) {
    const struct {
        const char* name;
        unsigned code;
        bool entryRefused;
        const char* box;
    } rows[] = {
        {"a flash write", TOOL_OP_KR3404_WRITE_FLASH, false, "Finish writing flash !|information"},
        {"a flash write whose entry fails", TOOL_OP_KR3404_WRITE_FLASH, true,
         "Enter Debug Mode failed!|warning"},
        {"a PRAM read", TOOL_OP_READ_PRAM, false, "Read PRAM complete, do you want to save data?|Tool Dlg"},
        {"a PRAM read whose entry fails", TOOL_OP_READ_PRAM, true, "Enter debug mode failed!|ToolDlg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open({1, 3, 2});
        family("KR3404");
        reporter_.Clear();
        // Opening the SPI link sends the same kinds of requests, so they are cleared before the
        // flow adds its own.
        board()->clearLog();
        if (row.entryRefused) {
            board()->faults().add(Fault::error(sim::board_error::kWrongMode, 0x25, -1));
        }
        // The image matters to the writer; the read rows are given it as well so that one call
        // serves both.
        run(row.code, sample(300));
        board()->faults().clear();
        EXPECT_EQ(boxes().front(), row.box);
        // What the board was told: I2C at 200 kHz and 0x70 for the flow, SPI with its settings after.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> link;
        for (const sim::Report& r : board()->log().reports(sim::LogEntry::Kind::Request)) {
            // Keeps the requests that set up the link, with their first parameter, and skips the
            // data traffic in between. The pairs in order: interface 0, speed 2, address 0x70,
            // then interface 1, the home address and SPI clock 3.
            if (r[4] == 0x02 || r[4] == 0x04 || r[4] == 0x06 || r[4] == 0x10) {
                link.emplace_back(r[4], r[5]);
            }
        }
        // The address is restored along with the interface. A flow that left 0x70 behind would
        // show here, because kHomeAddress is a different value.
        EXPECT_EQ(link, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{
                            {0x02, 0}, {0x06, 2}, {0x04, 0x70}, {0x02, 1}, {0x04, kHomeAddress}, {0x10, 3}}));
        EXPECT_EQ(board()->settings().spiClock, 3);
        // The list above holds one parameter per request, so the SPI mode is checked in the
        // board's settings.
        EXPECT_EQ(board()->settings().spiMode, 2);
        expectLinkBack(1);
    }
}

// In a repeated run the PRAM writer, the KR4x04 writer and the KR4x01 download log one line per
// repetition in place of their boxes, while the KR3404 writer goes on showing its boxes. A failure
// is logged like a success and the next repetition still starts.
TEST_F(DebugModeTest, RepeatedWritersLogTheirTextsInPlaceOfBoxes) {
    const struct {
        const char* name;
        const char* family;
        unsigned code;
        std::vector<Fault> faults;
        // The logged text can differ from the box: a refused entry in the PRAM writer is logged as
        // "Enter Debug Mode failed!", but a single run's box says "Enter debug mode failed!".
        const char* line;  // each repetition's line; nullptr: boxes shown, nothing logged
        const char* box;
    } rows[] = {
        {"PRAM write", "KR3404", TOOL_OP_WRITE_PRAM, {}, "Writing PRAM is finished!", nullptr},
        {"PRAM write, debug mode refused",
         "KR3404",
         TOOL_OP_WRITE_PRAM,
         {Fault::error(sim::board_error::kWrongMode, 0x25, -1)},
         "Enter Debug Mode failed!",
         nullptr},
        {"KR4x04", "KR4x04", TOOL_OP_KR4x04_WRITE_FLASH, {}, "Writing flash is finished!", nullptr},
        {"KR4x01 download", "KR4x01", TOOL_OP_KR4x01_DOWNLOAD, {}, "Download successful!", nullptr},
        {"KR4x01 download, a block not written",
         "KR4x01",
         TOOL_OP_KR4x01_DOWNLOAD,
         {Fault::failTransfer({0x03, 0xFC}, 1, -1)},
         "Download failed!",
         nullptr},
        {"KR3404 shows its boxes",
         "KR3404",
         TOOL_OP_KR3404_WRITE_FLASH,
         {},
         nullptr,
         "Finish writing flash !|information"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        family(row.family);
        page({true, false, 2});
        reporter_.Clear();
        // The same failure is expected in both repetitions, so the fault must still be active in
        // the second.
        for (const Fault& f : row.faults) {
            board()->faults().add(f);
        }
        run(row.code, sample(300));
        board()->faults().clear();
        if (row.line != nullptr) {
            const QString line = QString::fromLatin1(row.line);
            EXPECT_EQ(resultLog(),
                      QStringLiteral("1/2\r\n%1\r\n2/2\r\n%1\r\nMulti operations finish!\r\n").arg(line));
            // The closing box is the one box left, which lets the repetitions run through without
            // anyone to answer.
            EXPECT_EQ(boxes(), (std::vector<std::string>{"Multi operations finish!|Multi Operation"}));
        } else {
            EXPECT_EQ(resultLog(), QStringLiteral("1/2\r\n2/2\r\nMulti operations finish!\r\n"));
            // The writer's own box once per repetition, then the closing box; the log above has
            // nothing but counters and the final line.
            EXPECT_EQ(boxes(), (std::vector<std::string>{row.box, row.box,
                                                         "Multi operations finish!|Multi Operation"}));
        }
    }
}

}  // namespace
}  // namespace debugmodetest
