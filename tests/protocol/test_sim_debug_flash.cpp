// The simulated debug monitor's flash by chip family, through the real exports: each family's
// unlock before anything is erased or programmed, the erases of the preparation sequences and of
// SFR F6, programming by AND, the KR4x01's 2 KB information area, the KR3674's word frames and
// write-disable step, and transfers of one kind failed by their number.

#include "BusLog.h"
#include "ProtocolTest.h"
#include "protocol/CComm_Corvana.h"

#include <functional>
#include <string>

namespace prototest {
namespace {

using sim::ChipRom;
using sim::RomConfig;
using Owner = ChipRom::Owner;

using BlockWrite =
    std::function<int(CComm&, std::uint16_t n, bool main, std::uint16_t at, const std::uint8_t*)>;
using BlockRead = std::function<int(CComm&, std::uint16_t n, std::uint16_t at, bool main, std::uint8_t*)>;

// Fixture for the debug flash tests. chipOf brings a chip of one family into its debug monitor,
// writeAll and readAll move an image through the protocol in blocks, and stored looks at the
// simulated memory directly, so a test can compare what the protocol reports with what the chip
// really holds.
class DebugFlash : public ProtocolTest {
protected:
    // A chip of the family on I2C at 0x70, its debug monitor entered the way the board does it.
    void chipOf(const std::string& family) {
        attach(sim::FramedVariant::Corvana, comm);
        const auto config = RomConfig::forFamily(family);
        // The ASSERT macros return from the function they stand in, which is why chipOf returns
        // void; a failure here ends chipOf, not the test that called it.
        ASSERT_TRUE(config) << family;
        chip->rom().configure(*config);
        ASSERT_EQ(comm.EnterDebugMode(false), 0);
        ASSERT_EQ(chip->rom().owner(), Owner::DebugMonitor);
    }

    // Cuts the image into blocks of 256 bytes with a shorter last one, 600 bytes going as 256, 256
    // and 88. The first non-zero status ends the run and is returned, and later blocks are not
    // sent. An empty image sends nothing and returns 0.
    static int writeAll(CComm& c, const BlockWrite& write, bool main, std::uint16_t base,
                        const Bytes& image) {
        for (std::size_t at = 0; at < image.size(); at += 256) {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(256, image.size() - at));
            if (const int st = write(c, n, main, static_cast<std::uint16_t>(base + at), image.data() + at)) {
                return st;
            }
        }
        return 0;
    }

    static Bytes readAll(CComm& c, const BlockRead& read, bool main, std::uint16_t base, std::size_t size) {
        Bytes out(size);
        for (std::size_t at = 0; at < size; at += 256) {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(256, size - at));
            // The reader takes the address before the main flag, the writer the flag before the
            // address. Both convert implicitly, so a swap would still compile. EXPECT is used
            // because ASSERT cannot stand in a function that returns a value.
            EXPECT_EQ(read(c, n, static_cast<std::uint16_t>(base + at), main, out.data() + at), 0) << at;
        }
        return out;
    }

    // Bypasses the protocol, so an error that the write and read paths share cannot hide. The size
    // must not exceed that of the chosen area.
    Bytes stored(bool main, std::size_t size) const {
        const Bytes area = main ? chip->rom().flash() : chip->rom().info();
        return Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(size));
    }

    CComm_Corvana comm;
};

// ---- Each family's writer: unlock, erase, blocks --------------------------------------------------

struct WriterCase {
    // Becomes part of the test's name through runName, so it may hold only letters, digits and
    // underscores and must be unique.
    std::string name;
    std::string family;
    std::function<int(CComm&)> unlock;
    std::function<int(CComm&, bool main)> erase;
    BlockWrite write;
    BlockRead read;
    bool main;
    // Where this is less than the area, the byte just behind the image shows whether the erase
    // went further than the image.
    std::size_t size;
};

// PrepareFlashMode erases the area as part of its sequence, so it serves as the erase step of the
// writers that use it.
int eraseByPreparation(CComm& c, bool main) {
    return c.PrepareFlashMode(main);
}

const BlockWrite kPlainWrite = [](CComm& c, auto n, bool m, auto a, auto* d) {
    return c.WriteFlashArea(n, m, a, d);
};
const BlockWrite kF0Write = [](CComm& c, auto n, bool m, auto a, auto* d) {
    return c.WriteFlashAreaF0(n, m, a, d);
};
const BlockRead kPlainRead = [](CComm& c, auto n, auto a, bool m, auto* o) {
    return c.ReadFlashArea(n, a, m, o);
};

// Each row joins a family to its own unlock and to the erase, write and read calls that suit it.
// The two KR4x01 rows erase differently: WriteSfrF6 is told which area to erase, while sequence A
// takes no such flag and is used here for the information area alone.
std::vector<WriterCase> writerCases() {
    return {
        {"KR3404_main", "KR3404", [](CComm& c) { return c.InitSfrSetA(); }, eraseByPreparation, kPlainWrite,
         kPlainRead, true, 0x1000},
        {"KR3404_information", "KR3404", [](CComm& c) { return c.InitSfrSetA(); }, eraseByPreparation,
         kPlainWrite, kPlainRead, false, 0x400},
        {"KR3x54_information_by_F0", "KR3x54", [](CComm& c) { return c.InitSfrSetB(); }, eraseByPreparation,
         kF0Write, kPlainRead, false, 0x400},
        {"KR4x04_main", "KR4x04", [](CComm& c) { return c.InitSfrSetD(); }, eraseByPreparation, kF0Write,
         kPlainRead, true, 0x1000},
        {"KR3674_main_in_words", "KR3674", [](CComm& c) { return c.InitSfrSetE(true); },
         [](CComm& c, bool main) { return c.PrepareFlashModeB(main); },
         [](CComm& c, auto n, bool m, auto a, auto* d) { return c.WriteFlashAreaF0Words(n, m, a, d); },
         [](CComm& c, auto n, auto a, bool m, auto* o) { return c.ReadFlashAreaWords(n, a, m, o); }, true,
         0x1000},
        {"KR4x01_main_by_SFR_F6", "KR4x01", [](CComm& c) { return c.InitSfrSetC(); },
         [](CComm& c, bool main) { return c.WriteSfrF6(main); },
         [](CComm& c, auto n, bool m, auto a, auto* d) { return c.WriteFlashArea2K(n, m, a, d); },
         [](CComm& c, auto n, auto a, bool m, auto* o) { return c.ReadFlashArea2K(n, a, m, o); }, true,
         0x1000},
        {"KR4x01_information_2K_by_sequence_A", "KR4x01", [](CComm& c) { return c.InitSfrSetC(); },
         [](CComm& c, bool) { return c.DebugSfrSequenceA(); },
         [](CComm& c, auto n, bool m, auto a, auto* d) { return c.WriteFlashArea2K(n, m, a, d); },
         [](CComm& c, auto n, auto a, bool m, auto* o) { return c.ReadFlashArea2K(n, a, m, o); }, false,
         0x800},
    };
}

// What a step that was left out leaves in a memory that held 0x0F everywhere: without the unlock
// nothing is erased or programmed; without the erase the image is programmed over the old bytes.
enum class Skipped { Nothing, Unlock, Erase };

struct WriterRun {
    WriterCase writer;
    Skipped skipped;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WriterRun; without it a failing run would be printed as raw bytes.
void PrintTo(const WriterRun& r, std::ostream* os) {
    *os << r.writer.name
        << (r.skipped == Skipped::Unlock  ? " without unlock"
            : r.skipped == Skipped::Erase ? " without erase"
                                          : "");
}

class DebugFlashWriters : public DebugFlash, public ::testing::WithParamInterface<WriterRun> {};

// Runs the writer's steps in order, leaving out at most one, and derives the expected memory from
// the step that was skipped.
TEST_P(DebugFlashWriters, MemoryFollowsTheStepsTheWriterTook) {
    const WriterCase& c = GetParam().writer;
    const Skipped skipped = GetParam().skipped;
    chipOf(c.family);
    // The information area's size is asked of the chip because it depends on the family; the
    // KR4x01 has 0x800 bytes.
    const std::size_t areaSize = c.main ? 0x8000 : chip->rom().info().size();
    // 0x0F has both set and cleared bits, so untouched (0x0F), erased (0xFF) and programmed-over
    // bytes can be told apart.
    chip->rom().setFlash(0, Bytes(0x8000, 0x0F));
    chip->rom().setInfo(0, Bytes(chip->rom().info().size(), 0x0F));
    const Bytes image = sample(c.size, 13);

    if (skipped != Skipped::Unlock) {
        ASSERT_EQ(c.unlock(comm), 0);
    }
    if (skipped != Skipped::Erase) {
        ASSERT_EQ(c.erase(comm, c.main), 0);
    }
    // The status is 0 even when the flash is still locked, so success can be judged only by the
    // contents compared below.
    ASSERT_EQ(writeAll(comm, c.write, c.main, 0, image), 0) << "every block is acknowledged";

    Bytes expected = image;
    if (skipped == Skipped::Unlock) {
        expected.assign(image.size(), 0x0F);
    } else if (skipped == Skipped::Erase) {
        for (auto& b : expected) {
            // Programming can only clear bits: 0xA5 written over 0x0F leaves 0x05, whereas over an
            // erased 0xFF it leaves 0xA5.
            b &= 0x0F;
        }
    }
    EXPECT_EQ(readAll(comm, c.read, c.main, 0, image.size()), expected);
    EXPECT_EQ(stored(c.main, image.size()), expected);
    // When the image fills the area, as with the KR4x01's 0x800 information bytes, there is no
    // byte behind it and the index would be past the end.
    if (skipped == Skipped::Nothing && c.size < areaSize) {
        const Bytes area = c.main ? chip->rom().flash() : chip->rom().info();
        EXPECT_EQ(area[c.size], 0xFF) << "the erase reached the whole area";
    }
}

// Pairs every writer with every choice of skipped step: seven writers by three choices give 21
// runs.
std::vector<WriterRun> writerRuns() {
    std::vector<WriterRun> out;
    for (const auto& c : writerCases()) {
        for (auto s : {Skipped::Nothing, Skipped::Unlock, Skipped::Erase}) {
            out.push_back({c, s});
        }
    }
    return out;
}

std::string runName(const ::testing::TestParamInfo<WriterRun>& info) {
    // Indexed by the value of Skipped, so the order here must follow the order of the enumerators.
    const char* const suffix[] = {"", "_without_unlock", "_without_erase"};
    return info.param.writer.name + suffix[static_cast<int>(info.param.skipped)];
}

INSTANTIATE_TEST_SUITE_P(Families, DebugFlashWriters, ::testing::ValuesIn(writerRuns()), runName);

// Each family's flash opens only to its own unlock sequence.
TEST_F(DebugFlash, AnotherFamilysUnlockLeavesTheFlashClosed) {
    const struct {
        const char* family;
        std::function<int(CComm&)> foreignUnlock;
    } cases[] = {
        {"KR3404", [](CComm& c) { return c.InitSfrSetB(); }},
        {"KR3x54", [](CComm& c) { return c.InitSfrSetC(); }},
        {"KR4x04", [](CComm& c) { return c.InitSfrSetA(); }},
        {"KR4x01", [](CComm& c) { return c.InitSfrSetD(); }},
        {"KR3674", [](CComm& c) { return c.InitSfrSetA(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        chipOf(c.family);
        // Filled with 0x00 because an erase would turn the bytes to 0xFF and so be seen at once.
        chip->rom().setFlash(0, Bytes(16, 0x00));
        // The foreign unlock and the preparation after it both report success; only the memory
        // shows that they had no effect.
        ASSERT_EQ(c.foreignUnlock(comm), 0);
        ASSERT_EQ(comm.PrepareFlashMode(true), 0);
        EXPECT_EQ(stored(true, 16), Bytes(16, 0x00)) << "not erased";
    }
}

TEST_F(DebugFlash, TheKR3674WriteDisableStepClosesTheFlashAgain) {
    chipOf("KR3674");
    ASSERT_EQ(comm.InitSfrSetE(true), 0);
    // Erased while the flash is open, so that the later write would show in the memory if the
    // flash were not closed again.
    ASSERT_EQ(comm.PrepareFlashModeB(true), 0);
    ASSERT_EQ(comm.InitSfrSetE(false), 0);
    ASSERT_EQ(comm.WriteFlashAreaF0Words(16, true, 0, sample(16).data()), 0);
    EXPECT_EQ(stored(true, 16), Bytes(16, 0xFF)) << "nothing programmed after the write-disable step";
    // The word frames carry word addresses and counts: 16 bytes at 0x100 are 8 words at 0x80.
    ASSERT_EQ(comm.InitSfrSetE(true), 0);
    // Drops the frames of the setup, so that the write below is the only one recorded.
    chip->clearFrames();
    ASSERT_EQ(comm.WriteFlashAreaF0Words(16, true, 0x100, sample(16).data()), 0);
    const auto frames = chip->frames();
    ASSERT_EQ(frames.size(), 1u);
    // The address 0x100 is halved to 0x0080, and the last two bytes hold the word count less one:
    // 16 / 2 - 1 = 7.
    EXPECT_EQ(Bytes(frames[0].written.begin(), frames[0].written.begin() + 6),
              (Bytes{0x03, 0xFC, 0x00, 0x80, 0x00, 0x07}));
    const Bytes flash = chip->rom().flash();
    EXPECT_EQ(Bytes(flash.begin() + 0x100, flash.begin() + 0x110), sample(16));
}

// A KR4x01 image of 33,792 bytes: 32 KB of main flash, then 1 KB that lands in the upper half of
// the 2 KB information area (image offset - 0x7C00).
TEST_F(DebugFlash, TheKR4x01ImageOf33792BytesFillsMainFlashAndTheUpperInformationKilobyte) {
    chipOf("KR4x01");
    ASSERT_EQ(chip->rom().info().size(), 0x800u);
    // Both areas start at 0x00, since programming cannot set a bit: without the erases the image
    // could not appear.
    chip->rom().setFlash(0, Bytes(0x8000, 0x00));
    chip->rom().setInfo(0, Bytes(0x800, 0x00));
    ASSERT_EQ(comm.InitSfrSetC(), 0);
    ASSERT_EQ(comm.WriteSfrF6(true), 0);
    EXPECT_EQ(stored(true, 0x8000), Bytes(0x8000, 0xFF));
    EXPECT_EQ(stored(false, 0x800), Bytes(0x800, 0x00)) << "the main erase leaves the information area";
    ASSERT_EQ(comm.DebugSfrSequenceA(), 0);
    EXPECT_EQ(stored(false, 0x800), Bytes(0x800, 0xFF));

    const Bytes image = sample(33792, 29);
    const auto write = [&](std::uint16_t n, bool main, std::uint16_t a, const std::uint8_t* d) {
        return comm.WriteFlashArea2K(n, main, a, d);
    };
    // 132 blocks in all: 128 for the main flash and the last 4 for the information area.
    for (std::size_t at = 0; at < image.size(); at += 256) {
        const bool main = at < 0x8000;
        // The first information block, at image offset 0x8000, goes to 0x400, and the last, at
        // 0x8300, to 0x700.
        const auto address = static_cast<std::uint16_t>(main ? at : at - 0x7C00);
        ASSERT_EQ(write(256, main, address, image.data() + at), 0) << at;
    }
    EXPECT_EQ(stored(true, 0x8000), Bytes(image.begin(), image.begin() + 0x8000));
    const Bytes info = stored(false, 0x800);
    // The lower kilobyte is erased but not written, so it still reads 0xFF.
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 0x400), Bytes(0x400, 0xFF));
    EXPECT_EQ(Bytes(info.begin() + 0x400, info.end()), Bytes(image.begin() + 0x8000, image.end()));
}

// ---- Transfers failed by their number ---------------------------------------------------------------

TEST_F(DebugFlash, ThePramBlocksGoAs256And256And88AndAnyOfThemCanFail) {
    const Bytes image = sample(600, 7);
    const struct {
        const char* name;
        std::vector<std::uint8_t> head;
        // Counts only the transfers that begin with head. With the address in the head, the block
        // at 0x100 is the first match although it is the second write.
        int nth;
        std::size_t failedAt;  // image.size() when no block fails
    } cases[] = {
        {"none", {0xEE}, 1, 600},
        {"the first write", {0x05, 0xFA}, 1, 0},
        {"the third write", {0x05, 0xFA}, 3, 512},
        {"the write at 0x100", {0x05, 0xFA, 0x01, 0x00}, 1, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chipOf("KR3404");
        // A fault that never matched, like the one of the first case, would otherwise stay in
        // place for the next case.
        board->faults().clear();
        board->faults().add(sim::Fault::failTransfer(c.head, c.nth));
        chip->clearFrames();
        std::size_t failedAt = image.size();
        for (std::size_t at = 0; at < image.size(); at += 256) {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(256, image.size() - at));
            if (comm.WritePram(n, static_cast<std::uint16_t>(at), image.data() + at) != 0) {
                failedAt = at;
                break;
            }
        }
        EXPECT_EQ(failedAt, c.failedAt);
        std::vector<std::size_t> blocks;
        for (const auto& f : chip->frames()) {
            // Each frame is six bytes longer than its data, so a frame of 262 bytes counts as a
            // block of 256.
            blocks.push_back(f.written.size() - 6);
        }
        const std::vector<std::size_t> all{256, 256, 88};
        // A failed block never reaches the chip, so the frames seen are a leading part of the full
        // list: 256 and 256 when the third write fails, none when the first does.
        EXPECT_EQ(blocks, std::vector<std::size_t>(all.begin(),
                                                   all.begin() + static_cast<std::ptrdiff_t>(blocks.size())))
            << "the chip saw the blocks before the failed one";
        const Bytes pram = chip->rom().pram();
        // Compares only the bytes before the failed block; when the first write fails the range is
        // empty and the check holds trivially.
        EXPECT_TRUE(
            std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.failedAt), pram.begin()));
    }
}

TEST_F(DebugFlash, AFailedExitFrameLeavesTheChipInItsDebugMonitor) {
    chipOf("KR4x01");
    board->faults().add(sim::Fault::failTransfer({0x0A, 0xF5}));
    // The failed transfer does not reach the chip, so its owner stays the same and the exit can
    // simply be sent again.
    EXPECT_NE(comm.SendCmd0A(), 0);
    EXPECT_EQ(chip->rom().owner(), Owner::DebugMonitor);
    EXPECT_EQ(comm.SendCmd0A(), 0) << "only the first one fails";
    EXPECT_EQ(chip->rom().owner(), Owner::Application);
}

}  // namespace
}  // namespace prototest
