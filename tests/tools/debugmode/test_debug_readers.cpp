// The debug-mode readers on the simulated chip and the virtual clock: PRAM, the flash read in debug
// mode and the KR4x01 and KR3674 readers, block by block from their areas, the dump saved exactly as
// read, and a save offered only for a dump read whole once the chip took its reset.

#include "DebugModeTestSupport.h"

#include "tools/ToolOperation.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace debugmodetest {
namespace {

using sim::Fault;

// Builds the list of blocks expected for a transfer, in sending order. Address, total and size
// share one unit, bytes or words: frames(0x8000, 0x200, 128) gives four blocks of 128 at 0x8000,
// 0x8080, 0x8100 and 0x8180. A total of 0 gives an empty list.
std::vector<BlockFrame> frames(std::uint16_t address, std::uint32_t total, std::uint32_t size = 256) {
    std::vector<BlockFrame> out;
    for (std::uint32_t at = 0; at < total; at += size) {
        out.push_back({static_cast<std::uint16_t>(address + at), std::min(size, total - at)});
    }
    return out;
}

// Joins two runs of blocks in order, for a read that goes on in a second area: the KR4x01 list is
// 128 main blocks followed by 4 from 0x8400.
std::vector<BlockFrame> operator+(std::vector<BlockFrame> a, const std::vector<BlockFrame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The range from..from+n must lie inside bytes; nothing here checks it.
Bytes part(const Bytes& bytes, std::size_t from, std::size_t n) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The second byte is the complement of the first (0x0A + 0xF5 = 0xFF), as in the other command
// pairs used here.
const Bytes kReset0A{0x0A, 0xF5};
const char* const kFlashQuestion = "Read flash complete, do you want to save data?|Tool Dlg";
const char* const kPramQuestion = "Read PRAM complete, do you want to save data?|Tool Dlg";

// Adds known memory contents and access to the saved dump, so a test can compare the file with the
// very area a reader should have read.
class DebugReaders : public DebugModeTest {
public:
    // The chip's memories hold patterns of their own, so a block read from the wrong one shows.
    void fill() {
        // Three different seeds keep the areas apart. The copies stay in the fixture because the
        // expected dumps are cut from them after the run.
        pram_ = sample(0x8000, 11);
        flash_ = sample(0x8000, 3);
        info_ = sample(framed->rom().info().size(), 5);
        framed->rom().setPram(0, pram_);
        framed->rom().setFlash(0, flash_);
        framed->rom().setInfo(0, info_);
    }
    Bytes dump() const {
        QFile f(dumpPath());
        // A file that is missing or cannot be opened reads as empty, which then fails the
        // comparison with a non-empty area.
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray bytes = f.readAll();
        return Bytes(bytes.begin(), bytes.end());
    }

    Bytes pram_;
    Bytes flash_;
    Bytes info_;
};

// Runs each reader once without a fault and checks the whole chain: blocks requested, bytes saved,
// reset sent, pins, file request and link. The information area is addressed from 0x8000, so its
// upper kilobyte starts at 0x8400. The KR3674 counts words: 0x4000 words in blocks of 128 make the
// same 0x8000 bytes that the others fetch in blocks of 256.
TEST_F(DebugReaders, EveryReaderSavesTheAreaItReadWhole) {
    const struct {
        const char* name;
        const char* family;
        unsigned code;
        bool mainMemory;
        std::pair<std::uint8_t, std::uint8_t> command;
        std::vector<BlockFrame> blocks;
        // A function and not a value, because the table is built before fill() has put any pattern
        // into the fixture.
        std::function<Bytes(const DebugReaders&)> expected;
        const char* question;
    } rows[] = {
        {"PRAM: 128 blocks from 0",
         "KR3404",
         TOOL_OP_READ_PRAM,
         true,
         {0x04, 0xFB},
         frames(0, 0x8000),
         [](const DebugReaders& t) { return t.pram_; },
         kPramQuestion},
        {"flash in debug mode, main memory",
         "KR3x54",
         TOOL_OP_READ_FLASH_DEBUG,
         true,
         {0x02, 0xFD},
         frames(0, 0x8000),
         [](const DebugReaders& t) { return t.flash_; },
         kFlashQuestion},
        {"flash in debug mode, information area",
         "KR4x04",
         TOOL_OP_READ_FLASH_DEBUG,
         false,
         {0x02, 0xFD},
         frames(0x8000, 0x400),
         [](const DebugReaders& t) { return part(t.info_, 0, 0x400); },
         kFlashQuestion},
        {"KR4x01, 33,792 bytes with the information area's upper kilobyte",
         "KR4x01",
         TOOL_OP_KR4x01_READ_FLASH,
         true,
         {0x02, 0xFD},
         frames(0, 0x8000) + frames(0x8400, 0x400),
         [](const DebugReaders& t) { return t.flash_ + part(t.info_, 0x400, 0x400); },
         kFlashQuestion},
        {"KR4x01, Main Memory unchecked: 8 blocks, 2,048 bytes",
         "KR4x01",
         TOOL_OP_KR4x01_READ_FLASH,
         false,
         {0x02, 0xFD},
         frames(0x8000, 0x800),
         [](const DebugReaders& t) { return t.info_; },
         kFlashQuestion},
        {"KR3674, main memory in word frames",
         "KR3674",
         TOOL_OP_KR3674_READ_FLASH,
         true,
         {0x02, 0xFD},
         frames(0, 0x4000, 128),
         [](const DebugReaders& t) { return t.flash_; },
         kFlashQuestion},
        {"KR3674, information area in word frames",
         "KR3674",
         TOOL_OP_KR3674_READ_FLASH,
         false,
         {0x02, 0xFD},
         frames(0x8000, 0x200, 128),
         [](const DebugReaders& t) { return part(t.info_, 0, 0x400); },
         kFlashQuestion},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        family(row.family);
        fill();
        // Old Protocol stays off and the repeat count 0, so debug mode is entered by the board's
        // command and the entry moves no pins.
        page({row.mainMemory});
        // Cleared after the board is open and the memories are filled, so the lists checked below
        // hold this run's traffic alone.
        framed->clearFrames();
        reporter_.Clear();
        board()->clearPinLog();
        QFile::remove(dumpPath());

        run(row.code);

        EXPECT_EQ(boxes(), (std::vector<std::string>{row.question}));
        // The comparison covers order and number as well as addresses, so a block skipped,
        // repeated or read out of turn fails here.
        EXPECT_EQ(blocks(row.command.first, row.command.second), row.blocks);
        EXPECT_EQ(dump(), row.expected(*this));
        EXPECT_TRUE(received(kReset0A));
        // The reset has to take effect as well as arrive: the chip's own application must own it
        // again when the reader is done.
        EXPECT_EQ(framed->rom().owner(), sim::ChipRom::Owner::Application);
        const auto pins = board()->pinLog();
        if (row.code == TOOL_OP_READ_PRAM) {
            // ASSERT, because pins[0] is read next.
            ASSERT_EQ(pins.size(), 1u) << "the PRAM read releases the pins at its end";
            EXPECT_EQ(pins[0].pins, (std::array<std::uint8_t, 3>{1, 1, 1}));
        } else {
            EXPECT_TRUE(pins.empty());
        }
        ASSERT_EQ(reporter_.FileRequests().size(), 1u);
        EXPECT_EQ(reporter_.FileRequests()[0].filter, QStringLiteral("BIN files (*.bin)|*.bin||"));
        expectLinkBack();
    }
}

// Injects one fault per row, or an unusable file name, and checks the text shown. The readers
// differ after a lost block: the PRAM read ends without a reset, while the flash readers still
// send it. When the reset itself fails, the PRAM read says so and the flash readers end silently,
// and no reader goes on to offer a save.
TEST_F(DebugReaders, EveryFailureOfAReadHasItsTextAndOffersNothing) {
    // Makes the board refuse the command that enters debug mode; the flow then stops before any
    // block is read.
    const Fault entryRefused = Fault::error(sim::board_error::kWrongMode, 0x25, -1);
    const struct {
        const char* name;
        const char* family;
        unsigned code;
        bool mainMemory;
        // The number after the command pair picks which matching transfer fails: 5 with the pair
        // 0x04, 0xFB lets four PRAM blocks through and loses the fifth.
        std::vector<Fault> faults;
        bool unwritableFile;
        std::vector<std::string> boxes;
        // Whether the chip got the reset pair. It is false both when the flow never sends it and
        // when the fault swallows it.
        bool resetReceived;
    } rows[] = {
        {"PRAM: debug mode refused",
         "KR3404",
         TOOL_OP_READ_PRAM,
         true,
         {entryRefused},
         false,
         {"Enter debug mode failed!|ToolDlg"},
         false},
        {"PRAM: a block not read: no reset",
         "KR3404",
         TOOL_OP_READ_PRAM,
         true,
         {Fault::failTransfer({0x04, 0xFB}, 5)},
         false,
         {"Read PRAM error!|warning"},
         false},
        {"PRAM: the reset not taken",
         "KR3404",
         TOOL_OP_READ_PRAM,
         true,
         {Fault::failTransfer({0x0A, 0xF5})},
         false,
         {"Reset system failed!|warning"},
         false},
        {"flash in debug mode: a block not read, the reset all the same",
         "KR3404",
         TOOL_OP_READ_FLASH_DEBUG,
         false,
         {Fault::failTransfer({0x02, 0xFD}, 2)},
         false,
         {"Read flash error!|warning"},
         true},
        {"flash in debug mode: the reset not taken, nothing said",
         "KR3404",
         TOOL_OP_READ_FLASH_DEBUG,
         false,
         {Fault::failTransfer({0x0A, 0xF5})},
         false,
         {},
         false},
        {"KR4x01: debug mode refused",
         "KR4x01",
         TOOL_OP_KR4x01_READ_FLASH,
         false,
         {entryRefused},
         false,
         {"Enter debug mode failed!|ToolDlg"},
         false},
        {"KR4x01: a block not read: the exit frame, no offer",
         "KR4x01",
         TOOL_OP_KR4x01_READ_FLASH,
         false,
         {Fault::failTransfer({0x02, 0xFD}, 3)},
         false,
         {"Read flash error!|warning"},
         true},
        {"KR4x01: the exit frame not taken: no save question",
         "KR4x01",
         TOOL_OP_KR4x01_READ_FLASH,
         false,
         {Fault::failTransfer({0x0A, 0xF5})},
         false,
         {},
         false},
        {"KR3674: a block not read",
         "KR3674",
         TOOL_OP_KR3674_READ_FLASH,
         false,
         {Fault::failTransfer({0x02, 0xFD}, 4)},
         false,
         {"Read flash error!|warning"},
         true},
        {"KR3674: the dump file cannot be created",
         "KR3674",
         TOOL_OP_KR3674_READ_FLASH,
         false,
         {},
         true,
         {kFlashQuestion, "Create file failed!|Error"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        family(row.family);
        page({row.mainMemory});
        framed->clearFrames();
        reporter_.Clear();
        QFile::remove(dumpPath());
        // A folder where the file should go: it cannot be written as a file.
        reporter_.SetFileAnswer(row.unwritableFile ? dir_.path() : dumpPath());
        for (const Fault& f : row.faults) {
            board()->faults().add(f);
        }

        run(row.code);
        // Faults are taken away before the next row opens the board, so one that was not used up
        // cannot strike there.
        board()->faults().clear();

        EXPECT_EQ(boxes(), row.boxes);
        EXPECT_EQ(received(kReset0A), row.resetReceived);
        EXPECT_FALSE(QFileInfo::exists(dumpPath()));
        // The row with the unwritable file is the one that gets as far as asking for a name; in
        // the others the read or the reset failed first.
        if (!row.unwritableFile) {
            EXPECT_TRUE(reporter_.FileRequests().empty());
        }
        const auto shown = reporter_.Events("progress shown:");
        // A flow may fail before the progress bar is ever shown. If it was shown, the last event
        // must hide it.
        if (!shown.empty()) {
            EXPECT_EQ(shown.back(), "0");
        }
        expectLinkBack();
    }
    // The last row leaves the folder as the file answer, so the usual path is put back.
    reporter_.SetFileAnswer(dumpPath());
}

// With a repeat count the PRAM and KR4x01 readers write their result to the log and ask nothing,
// so a run needs no operator. The debug-mode flash read and the KR3674 read keep their boxes and
// leave just the counter lines in the log. A failed repetition does not end the run: the second
// one follows and logs its line too.
TEST_F(DebugReaders, RepeatedReadersLogTheirLinesAndSaveNothing) {
    const struct {
        const char* name;
        const char* family;
        unsigned code;
        std::vector<Fault> faults;
        // Compared letter by letter. The refused entry is spelled "debug mode" by the PRAM read
        // and "Debug Mode" by the KR4x01 read, though the KR4x01 box of a single run has the
        // lower-case form.
        const char* line;  // each repetition's line; nullptr: boxes shown, nothing logged
        const char* box;
    } rows[] = {
        {"PRAM read", "KR3404", TOOL_OP_READ_PRAM, {}, "Read PRAM complete!", nullptr},
        {"PRAM read, debug mode refused",
         "KR3404",
         TOOL_OP_READ_PRAM,
         {Fault::error(sim::board_error::kWrongMode, 0x25, -1)},
         "Enter debug mode failed!",
         nullptr},
        {"KR4x01 read", "KR4x01", TOOL_OP_KR4x01_READ_FLASH, {}, "Read flash complete!", nullptr},
        {"KR4x01 read, debug mode refused",
         "KR4x01",
         TOOL_OP_KR4x01_READ_FLASH,
         {Fault::error(sim::board_error::kWrongMode, 0x25, -1)},
         "Enter Debug Mode failed!",
         nullptr},
        {"KR4x01 read, a block not read",
         "KR4x01",
         TOOL_OP_KR4x01_READ_FLASH,
         {Fault::failTransfer({0x02, 0xFD}, 1, -1)},
         "Read flash error!",
         nullptr},
        {"the flash read in debug mode shows its boxes",
         "KR3404",
         TOOL_OP_READ_FLASH_DEBUG,
         {},
         nullptr,
         kFlashQuestion},
        {"the KR3674 read shows its boxes", "KR3674", TOOL_OP_KR3674_READ_FLASH, {}, nullptr, kFlashQuestion},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        family(row.family);
        // Two repetitions with Main Memory off, so the flash readers fetch the short information
        // area.
        page({false, false, 2});
        reporter_.Clear();
        QFile::remove(dumpPath());
        // The fault has to last through both repetitions, since the same failure line is expected
        // twice.
        for (const Fault& f : row.faults) {
            board()->faults().add(f);
        }
        run(row.code);
        board()->faults().clear();
        if (row.line != nullptr) {
            const QString line = QString::fromLatin1(row.line);
            EXPECT_EQ(resultLog(),
                      QStringLiteral("1/2\r\n%1\r\n2/2\r\n%1\r\nMulti operations finish!\r\n").arg(line));
            EXPECT_EQ(boxes(), (std::vector<std::string>{"Multi operations finish!|Multi Operation"}));
            EXPECT_TRUE(reporter_.FileRequests().empty());
            EXPECT_FALSE(QFileInfo::exists(dumpPath()));
        } else {
            EXPECT_EQ(resultLog(), QStringLiteral("1/2\r\n2/2\r\nMulti operations finish!\r\n"));
            // One question per repetition, then the closing box of the whole run.
            EXPECT_EQ(boxes(), (std::vector<std::string>{row.box, row.box,
                                                         "Multi operations finish!|Multi Operation"}));
        }
    }
}

}  // namespace
}  // namespace debugmodetest
