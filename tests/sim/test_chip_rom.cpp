// The simulated chip's ROM side on its own, called the way the framed chip calls it, on a virtual
// clock: who takes a transfer after a reset, the entry windows, the boot identifiers by family,
// and what the boot loader, ROM loader and debug monitor accept and refuse.

#include "chip/ChipConstants.h"
#include "chip/Xmodem.h"
#include "platform/Clock.h"
#include "sim/chips/ChipRom.h"
#include "sim/chips/FramedChip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::ChipRom;
using sim::RomConfig;
using Owner = ChipRom::Owner;

// Drives a ChipRom through its pins, supply, register writes and bus transfers, and reads owner()
// to see which part of the chip has control. A reset normally leads to Starting, where bytes that
// arrive inside timed windows choose a loader or the debug monitor; without them the application
// gets the chip back. Time comes from a virtual clock moved by hand, so window edges are exact to
// the millisecond. Tests of what a loader accepts skip the reset and select it with enter().
// XMODEM helpers, the flash lock and the framed chip's ADC page counter are checked on their own
// in between and at the end.
constexpr auto kEntry = chip::kEntryPattern;
constexpr auto kKey = chip::kResetKey;

class RomTest : public ::testing::Test {
protected:
    // What the ROM answered: nullopt for a NACK; the application's transfers fail the test.
    std::optional<Bytes> i2c(ChipRom& rom, Bytes w, std::size_t n = 0) {
        auto a = rom.i2c(w, n);
        // Two results are kept apart: taken says whether the ROM side handled the transfer, bytes
        // whether it acknowledged. An acknowledged write without a read gives an empty vector,
        // which still counts as true in the callers' ASSERT_TRUE.
        EXPECT_TRUE(a.taken) << "the application was asked";
        return a.bytes;
    }
    // The two pattern bytes; by then the application may have the chip again.
    void pattern(ChipRom& rom, int firstAtMs, int gapMs = 1) {
        // Times add up from the current clock: pattern(rom, 10) sends the bytes at 10 and 11 ms.
        // The ROM is called directly because the i2c helper would fail the test once the
        // application has the chip.
        clock.advanceMs(firstAtMs);
        rom.i2c(Bytes{kEntry[0]}, 0);
        clock.advanceMs(gapMs);
        rom.i2c(Bytes{kEntry[1]}, 0);
    }
    void resetKey(ChipRom& rom, std::uint8_t reg) {
        // Both key bytes go to the same register, in order and with nothing between them; another
        // value in the middle spoils the key.
        rom.onWorkRegisterWrite(reg, kKey[0]);
        rom.onWorkRegisterWrite(reg, kKey[1]);
    }
    static Bytes readIdFrame() { return {0x90, 0x00, 0x00, 0x00}; }

    // Declared before useClock, so the clock exists before it is installed and outlives its
    // installation.
    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
};

// ---- Families -------------------------------------------------------------------------------

struct FamilyCase {
    // Selects the ROM configuration and is also the identifier the boot loader must report.
    std::uint16_t id;
    std::uint8_t resetRegister;
    // False where the key alone leads straight to the boot loader, without the start-up window.
    bool patternNeeded;
};

// Found by googletest when it prints a failing parameter, which would otherwise appear as raw
// bytes.
void PrintTo(const FamilyCase& c, std::ostream* os) {
    *os << std::hex << c.id;
}

class Families : public RomTest, public ::testing::WithParamInterface<FamilyCase> {};

// For 0x7905 the key in 0x3C is ignored, the key in 0xBC gives Starting, the pattern at 10 and 11
// ms gives the boot loader, and the read returns 0x79 0x05.
TEST_P(Families, ResetKeyOnTheirRegisterThenPatternGivesTheirBootId) {
    const FamilyCase& c = GetParam();
    ChipRom rom(RomConfig::forBootId(c.id));
    // The key in another register restarts nothing.
    resetKey(rom, c.resetRegister == 0x3C ? 0xFC : 0x3C);
    EXPECT_EQ(rom.owner(), Owner::Application);

    resetKey(rom, c.resetRegister);
    if (c.patternNeeded) {
        EXPECT_EQ(rom.owner(), Owner::Starting);
        pattern(rom, 10);
    }
    EXPECT_EQ(rom.owner(), Owner::BootLoader);
    EXPECT_EQ(i2c(rom, readIdFrame(), 2),
              (Bytes{static_cast<std::uint8_t>(c.id >> 8), static_cast<std::uint8_t>(c.id)}));
}

INSTANTIATE_TEST_SUITE_P(BootIds, Families,
                         ::testing::Values(FamilyCase{0x7901, 0x3C, false}, FamilyCase{0x7902, 0x3C, true},
                                           FamilyCase{0x7903, 0x3C, true}, FamilyCase{0x7904, 0x3C, true},
                                           FamilyCase{0x7905, 0xBC, true}, FamilyCase{0x7906, 0xFC, true},
                                           FamilyCase{0x7907, 0x3C, true}, FamilyCase{0x7908, 0x3C, true}),
                         [](const auto& p) {
                             // "id", four hex digits and the terminator take 7 of the 8 bytes.
                             char name[8];
                             std::snprintf(name, sizeof name, "id%04X", p.param.id);
                             return std::string(name);
                         });

TEST_F(RomTest, KeyInterruptedByAnotherValueDoesNotReset) {
    ChipRom rom;
    rom.onWorkRegisterWrite(0x3C, kKey[0]);
    // The foreign value discards the first key byte, so the second one that follows completes
    // nothing.
    rom.onWorkRegisterWrite(0x3C, 0x01);
    rom.onWorkRegisterWrite(0x3C, kKey[1]);
    EXPECT_EQ(rom.owner(), Owner::Application);
}

// ---- Windows --------------------------------------------------------------------------------

struct WindowCase {
    std::string name;
    // Counted from the release of the reset pin to the first pattern byte.
    int firstAtMs;
    // Counted from the first pattern byte to the second.
    int gapMs;
    bool entered;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryWindow : public RomTest, public ::testing::WithParamInterface<WindowCase> {};

// The window binds the first byte, the gap the second. At at_35ms the second byte comes at 36 ms
// and still counts, while gap_6ms has both bytes inside the window, at 10 and 16 ms, and fails.
TEST_P(EntryWindow, PatternCountsOnlyInsideIt) {
    ChipRom rom;  // window 5 to 35 ms, second byte within 5 ms
    // The first argument is the level of the reset pin: 0 holds the chip in reset, and the return
    // to 1 starts the window.
    rom.onPins(0, 1, 1);
    rom.onPins(1, 1, 1);
    pattern(rom, GetParam().firstAtMs, GetParam().gapMs);
    EXPECT_EQ(rom.owner() == Owner::BootLoader, GetParam().entered);
    // Well past the window, a loader that was entered still has the chip, and a missed entry has
    // ended in the application.
    clock.advanceMs(100);
    EXPECT_EQ(rom.owner(), GetParam().entered ? Owner::BootLoader : Owner::Application);
}

// Each limit is tried on both sides: 4 and 5 ms, 35 and 36 ms, and gaps of 5 and 6 ms.
INSTANTIATE_TEST_SUITE_P(
    Edges, EntryWindow,
    ::testing::Values(WindowCase{"at_4ms", 4, 1, false}, WindowCase{"at_5ms", 5, 1, true},
                      WindowCase{"at_35ms", 35, 1, true}, WindowCase{"at_36ms", 36, 1, false},
                      WindowCase{"gap_5ms", 10, 5, true}, WindowCase{"gap_6ms", 10, 6, false}),
    [](const auto& p) { return p.param.name; });

TEST_F(RomTest, OtpPatternStartsTheBootLoaderOnTheOtpArea) {
    ChipRom rom(RomConfig::forBootId(0x7902));
    rom.onPins(0, 1, 1);
    rom.onPins(1, 1, 1);
    clock.advanceMs(10);
    // Both bytes go out at the same clock time, a gap of 0 ms, which is within the limit.
    i2c(rom, {chip::kOtpEntryPattern[0]});
    i2c(rom, {chip::kOtpEntryPattern[1]});
    ASSERT_EQ(rom.owner(), Owner::BootLoader);
    // The frame is 0xBF, a three-byte address 0x000010, a two-byte length of 2, then the data. The
    // same address is then looked up in both areas to show that flash stayed erased.
    ASSERT_TRUE(i2c(rom, {0xBF, 0x00, 0x00, 0x10, 0x00, 0x02, 0xAB, 0xCD}));
    EXPECT_EQ(rom.otp()[0x10], 0xAB);
    EXPECT_EQ(rom.flash()[0x10], 0xFF);
}

TEST_F(RomTest, DebugMonitorTakesTheWholePatternUpTo20msAfterTheReset) {
    for (const auto& [atMs, entered] : {std::pair{0, true}, std::pair{20, true}, std::pair{21, false}}) {
        // Each row gets its own ROM and reset, because the clock runs on from row to row and the
        // time counts from the reset.
        ChipRom rom;
        rom.onPins(0, 1, 1);
        rom.onPins(1, 1, 1);
        clock.advanceMs(atMs);
        // Here both bytes travel in one transfer, where the boot loader gets them one at a time.
        // At 21 ms the start-up window is still open, so the ROM takes the transfer and refuses
        // it; it does not pass to the application.
        EXPECT_EQ(i2c(rom, {kEntry[0], kEntry[1]}).has_value(), entered) << atMs;
        EXPECT_EQ(rom.owner() == Owner::DebugMonitor, entered) << atMs;
    }
}

TEST_F(RomTest, BoardDebugEntryCountsItsTiming) {
    ChipRom rom;
    // The delay is handed over as a number, so neither the clock nor the pins are moved here.
    rom.onDebugModeEntry(kEntry, 18);
    EXPECT_EQ(rom.owner(), Owner::DebugMonitor);
    ChipRom late;
    late.onDebugModeEntry(kEntry, 21);
    // Starting rather than Application: the late entry still restarted the chip, it just did not
    // reach the monitor.
    EXPECT_EQ(late.owner(), Owner::Starting);
    ChipRom wrong;
    wrong.onDebugModeEntry(chip::kOtpEntryPattern, 18);
    EXPECT_EQ(wrong.owner(), Owner::Starting);
}

TEST_F(RomTest, NothingAnswersWhileUnpoweredOrHeldInReset) {
    ChipRom rom;
    // The helper can't be used here, since it fails the test when the application is asked.
    EXPECT_FALSE(rom.i2c(readIdFrame(), 2).taken) << "starts powered, application running";
    rom.onPower(false);
    EXPECT_EQ(rom.owner(), Owner::Unpowered);
    EXPECT_FALSE(i2c(rom, {kEntry[0], kEntry[1]}));
    // The pin level is remembered while the supply is off, which is why power alone brings the
    // chip up held in reset.
    rom.onPins(0, 1, 1);
    rom.onPower(true);
    EXPECT_EQ(rom.owner(), Owner::HeldInReset);
    EXPECT_FALSE(i2c(rom, {kEntry[0], kEntry[1]}));
    rom.onPins(1, 1, 1);
    EXPECT_EQ(rom.owner(), Owner::Starting);
    // No time has passed since the release, so the pattern is within the monitor's 20 ms.
    EXPECT_TRUE(i2c(rom, {kEntry[0], kEntry[1]}));
}

TEST_F(RomTest, ApplicationRestartIsReportedOnce) {
    ChipRom rom;
    EXPECT_FALSE(rom.takeApplicationRestart());
    rom.onPins(0, 1, 1);
    rom.onPins(1, 1, 1);
    // One millisecond past the 35 ms at which the default window ends.
    clock.advanceMs(36);
    EXPECT_TRUE(rom.applicationRuns());
    EXPECT_TRUE(rom.takeApplicationRestart());
    // Taking the report clears it. A newly built ROM has none to give, as the first check shows.
    EXPECT_FALSE(rom.takeApplicationRestart());
}

// ---- Boot loader ----------------------------------------------------------------------------

TEST_F(RomTest, BootLoaderChecksumFollowsWhatWasProgrammed) {
    ChipRom rom;
    rom.enter(Owner::BootLoader);
    // The program frame follows the two 0xFA bytes: address 0x000100, length 3, three data bytes.
    ASSERT_TRUE(i2c(rom, {0xFA, 0xFA, 0xBF, 0x00, 0x01, 0x00, 0x00, 0x03, 0x0F, 0xF0, 0x01}));
    // The checksum is the XOR of the programmed bytes: 0x0F ^ 0xF0 ^ 0x01 = 0xFE.
    EXPECT_EQ(i2c(rom, {0xCC}, 1), (Bytes{0x0F ^ 0xF0 ^ 0x01}));
    // Erase needs the latch; it clears the checksum.
    ASSERT_TRUE(i2c(rom, {0x60}));
    // The erase was acknowledged but changed nothing, so an acknowledgement does not prove that an
    // erase happened. It works below, once 0x06 has set the latch.
    EXPECT_EQ(rom.flash()[0x100], 0x0F);
    ASSERT_TRUE(i2c(rom, {0x06}));
    ASSERT_TRUE(i2c(rom, {0x61}));
    EXPECT_EQ(rom.flash()[0x100], 0xFF);
    EXPECT_EQ(i2c(rom, {0xFA, 0xFA, 0xCC}, 1), (Bytes{0x00}));
}

TEST_F(RomTest, BootLoaderRefusesMalformedPacketsAndStreams) {
    ChipRom rom;
    rom.enter(Owner::BootLoader);
    EXPECT_FALSE(i2c(rom, {0xBF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02}))
        << "length says 3, two bytes came";
    // The address bytes give 0x010000, one past the last flash address 0xFFFF.
    EXPECT_FALSE(i2c(rom, {0xBF, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01})) << "beyond the 64 KB flash";
    // The first of the two bytes would fit at 0xFFFF, but the read is refused as a whole.
    EXPECT_FALSE(i2c(rom, {0x03, 0x00, 0xFF, 0xFF}, 2)) << "a read past the end";
    EXPECT_FALSE(rom.stream(Bytes{0xAF, 0x01, 0xAE, 0x02}).value()) << "a pair without 0xAF";
    EXPECT_FALSE(rom.stream(Bytes{0xAF, 0x01, 0xAF}).value()) << "half a pair";
    // The SPI frame sets the address 0x002000 and writes its first byte. The stream then carries
    // on from there, one 0xAF pair per byte, putting 0x22 at 0x2001 and 0x33 at 0x2002.
    ASSERT_TRUE(rom.spi(Bytes{0xAF, 0x00, 0x20, 0x00, 0x11}, 0).bytes);
    EXPECT_TRUE(rom.stream(Bytes{0xAF, 0x22, 0xAF, 0x33}).value());
    EXPECT_EQ((Bytes{rom.flash()[0x2000], rom.flash()[0x2001], rom.flash()[0x2002]}),
              (Bytes{0x11, 0x22, 0x33}));
}

TEST_F(RomTest, ApplicationKeepsItsStreams) {
    ChipRom rom;
    // No value means that the ROM leaves the stream to the application; false, as above, means
    // that a loader refused it.
    EXPECT_FALSE(rom.stream(Bytes{0xAF, 0x01}).has_value());
}

// ---- XMODEM receiver ------------------------------------------------------------------------

Bytes xmodemFrame(std::uint8_t number, const Bytes& data) {
    // With 128 data bytes a frame has 133: start byte, number, complement, data, then the CRC with
    // its high byte first. The CRC covers the data alone, so a damaged number has to show through
    // its complement or the expected order. Nothing is padded here; callers pass full blocks.
    Bytes f{chip::xmodem::kSoh, number, static_cast<std::uint8_t>(~number)};
    f.insert(f.end(), data.begin(), data.end());
    const std::uint16_t crc = chip::xmodem::crc16(data);
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    f.push_back(static_cast<std::uint8_t>(crc));
    return f;
}

TEST(Xmodem, CrcIsTheXmodemVariant) {
    const std::string check = "123456789";
    // 0x31C3 is the published check value of this CRC variant for these nine digits.
    EXPECT_EQ(
        chip::xmodem::crc16(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
        0x31C3);
    // With a start value of 0, a run of zeros leaves the CRC at 0; a variant that starts at 0xFFFF
    // would fail here.
    EXPECT_EQ(chip::xmodem::crc16(Bytes(128, 0x00)), 0x0000);
    // The number after 255 is 1, so 0 is skipped when the numbers wrap.
    EXPECT_EQ(chip::xmodem::nextBlock(255), 1);
}

struct BadBlock {
    std::string name;
    // Changes a finished, valid frame in place, so each case has just the one kind of damage.
    std::function<void(Bytes&)> spoil;
};

void PrintTo(const BadBlock& c, std::ostream* os) {
    *os << c.name;
}

class XmodemReceiver : public RomTest, public ::testing::WithParamInterface<BadBlock> {
protected:
    // Reads one byte without writing any. A NACK makes value() throw, which fails the test.
    std::uint8_t answer(ChipRom& rom) { return i2c(rom, {}, 1).value().at(0); }
};

TEST_P(XmodemReceiver, RefusesAndKeepsNothing) {
    ChipRom rom;
    rom.enter(Owner::RomLoader);
    EXPECT_EQ(answer(rom), chip::xmodem::kCrcRequest);
    EXPECT_EQ(answer(rom), chip::xmodem::kCrcRequest) << "it keeps asking until a block comes";
    Bytes frame = xmodemFrame(1, Bytes(128, 0x42));
    GetParam().spoil(frame);
    // The bus acknowledges even the damaged frame; the refusal comes with the next read.
    ASSERT_TRUE(i2c(rom, frame));
    EXPECT_EQ(answer(rom), chip::xmodem::kNak);
    EXPECT_EQ(rom.xmodemBlocksRejected(), 1);
    EXPECT_EQ(rom.flash()[0], 0xFF);
    // The good block is taken after that.
    ASSERT_TRUE(i2c(rom, xmodemFrame(1, Bytes(128, 0x42))));
    // The same number 1 is accepted now, so the refused block did not move the receiver on.
    EXPECT_EQ(answer(rom), chip::xmodem::kAck);
    EXPECT_EQ(rom.flash()[0], 0x42);
}

// Index 50 falls in the data, which spans 3 to 130. In block_number, 2 and 0xFD are a valid pair,
// so it is refused because block 1 is due; in complement, number 1 would need 0xFE.
INSTANTIATE_TEST_SUITE_P(Damage, XmodemReceiver,
                         ::testing::Values(BadBlock{"data_byte", [](Bytes& f) { f[50] ^= 0x01; }},
                                           BadBlock{"crc_low_byte", [](Bytes& f) { f.back() ^= 0x80; }},
                                           BadBlock{"block_number",
                                                    [](Bytes& f) {
                                                        f[1] = 2;
                                                        f[2] = 0xFD;
                                                    }},
                                           BadBlock{"complement", [](Bytes& f) { f[2] = 0xFF; }}),
                         [](const auto& p) { return p.param.name; });

TEST_F(RomTest, XmodemRepeatedBlockIsAcknowledgedNotStoredTwice) {
    ChipRom rom;
    rom.enter(Owner::RomLoader);
    ASSERT_TRUE(i2c(rom, xmodemFrame(1, Bytes(128, 0x01))));
    ASSERT_TRUE(i2c(rom, xmodemFrame(1, Bytes(128, 0x01))));
    EXPECT_EQ(i2c(rom, {}, 1), (Bytes{chip::xmodem::kAck}));
    ASSERT_TRUE(i2c(rom, xmodemFrame(2, Bytes(128, 0x02))));
    // Three frames came but two blocks count. Had the repeat been stored, block 2 would lie at 256
    // instead of 128.
    EXPECT_EQ(rom.xmodemBlocksAccepted(), 2);
    EXPECT_EQ(rom.flash()[128], 0x02);
    EXPECT_EQ(rom.flash()[256], 0xFF);
}

TEST_F(RomTest, RomLoaderRefusesBlocksThatDoNotMatchTheirAddresses) {
    ChipRom rom;
    rom.enter(Owner::RomLoader);
    // After the command and its complement come the start and end addresses, with the end
    // included: 0x0000 to 0x0001 is two bytes.
    EXPECT_FALSE(i2c(rom, {0x04, 0xFB, 0x00, 0x00, 0x00, 0x01, 0xAA})) << "end says two bytes, one came";
    EXPECT_FALSE(i2c(rom, {0x04, 0xFB, 0x00, 0x10, 0x00, 0x0F, 0xAA})) << "end before start";
    // The last address of 32 KB is 0x7FFF, so the range runs one byte over.
    EXPECT_FALSE(i2c(rom, {0x02, 0xFD, 0x7F, 0xFF, 0x80, 0x00}, 2)) << "beyond 32 KB";
    // 0x0000 to 0x0003 is four bytes, while the transfer asks for two.
    EXPECT_FALSE(i2c(rom, {0x03, 0xFC, 0x00, 0x00, 0x00, 0x03}, 2)) << "read length differs from the range";
    // The complement of 0x08 is 0xF7.
    EXPECT_FALSE(i2c(rom, {0x08, 0xF8})) << "a wrong complement";
}

// ---- Debug monitor --------------------------------------------------------------------------

TEST_F(RomTest, DebugMonitorTakesChainedRegisterWrites) {
    ChipRom rom;
    rom.enter(Owner::DebugMonitor);
    // Four frames in one transfer. The second addresses external RAM by word, so 0x3002 lands at
    // byte address 0x6004, and its value comes low byte first: 0x34 0x12 is 0x1234. The last is
    // kept as it came, in the list of block writes.
    ASSERT_TRUE(i2c(rom, {0x09, 0xF6, 0xF3, 0x11, 0x09, 0xF6, 0x30, 0x02, 0x34, 0x12, 0x09, 0xF6, 0xF1, 0x22,
                          0x07, 0xF8, 0x79, 0x00}));
    EXPECT_EQ(rom.sfr(0xF3), 0x11);
    EXPECT_EQ(rom.xramWord(0x6004), 0x1234);
    EXPECT_EQ(rom.sfr(0xF1), 0x22);
    ASSERT_EQ(rom.debugBlockWrites().size(), 1u);
    EXPECT_EQ(rom.debugBlockWrites()[0], (Bytes{0x07, 0xF8, 0x79, 0x00}));
    EXPECT_FALSE(i2c(rom, {0x09, 0xF6, 0xF3, 0x11, 0x55})) << "a stray byte in the chain";
}

TEST_F(RomTest, DebugMonitorRefusesWhatDoesNotFit) {
    ChipRom rom;
    rom.enter(Owner::DebugMonitor);
    // The count field holds one less than the number of bytes, so 1 stands for two.
    EXPECT_FALSE(i2c(rom, {0x03, 0xFC, 0x00, 0x00, 0x00, 0x01, 0xAA})) << "count says two bytes, one came";
    EXPECT_FALSE(i2c(rom, {0x02, 0xFD, 0x83, 0xF8, 0x00, 0x0F}, 16)) << "past the 1 KB information area";
    EXPECT_FALSE(i2c(rom, {0x04, 0xFB, 0x7F, 0xFF, 0x00, 0x01}, 2)) << "past the 32 KB PRAM";
    // Word address 0x8000 doubles to 0x10000, the first byte address past 64 KB.
    EXPECT_FALSE(i2c(rom, {0x09, 0xF6, 0x80, 0x00}, 2)) << "an external RAM address beyond 64 KB";
    EXPECT_FALSE(i2c(rom, {0x09, 0xF6, 0xF3})) << "an SFR write without its value";
}

// ---- The flash lock of the debug monitor ------------------------------------------------------

using sim::FlashLock;
using sim::FlashUnlock;

// The register writes of each unlock sequence, as the chip sees them.
void unlockBy(FlashLock& lock, FlashUnlock sequence) {
    // Replays the pairs in the order given; the lock follows the sequence, so the order is part of
    // it.
    const auto sfr = [&](std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> writes) {
        for (auto [reg, value] : writes) {
            lock.sfrWrite(reg, value);
        }
    };
    switch (sequence) {
        case FlashUnlock::SetA:
            sfr({{0xFD, 0x0D}, {0xFE, 0x84}, {0xFD, 0x0F}, {0xFE, 0x28}});
            break;
        case FlashUnlock::SetB:
            sfr({{0xFD, 0x0F}, {0xFE, 0x0F}});
            break;
        case FlashUnlock::SetC:
            sfr({{0xFD, 0x0B}, {0xFE, 0x0A}, {0xFD, 0x0D}, {0xFE, 0x90}});
            break;
        case FlashUnlock::SetD:
            // SetD and SetE use the same key bytes; they differ in going to one SFR or to one
            // external RAM address.
            sfr({{0xFB, chip::kSfrKey[0]}, {0xFB, chip::kSfrKey[1]}, {0xFB, chip::kSfrKey[2]}});
            break;
        case FlashUnlock::SetE:
            for (std::uint8_t k : chip::kSfrKey) {
                lock.xramWrite(0x6018, k);
            }
            break;
        // None and Any have no sequence of their own, so nothing is written for them.
        default:
            break;
    }
}

TEST(FlashLockTest, EachKindOpensToItsOwnSequenceOnly) {
    const FlashUnlock sequences[] = {FlashUnlock::SetA, FlashUnlock::SetB, FlashUnlock::SetC,
                                     FlashUnlock::SetD, FlashUnlock::SetE};
    for (auto kind : {FlashUnlock::None, FlashUnlock::SetA, FlashUnlock::SetB, FlashUnlock::SetC,
                      FlashUnlock::SetD, FlashUnlock::SetE, FlashUnlock::Any}) {
        for (auto sequence : sequences) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", sequence " << int(sequence));
            // A new lock for each pair keeps progress or an open state from leaking into the next
            // one.
            FlashLock lock(kind);
            EXPECT_EQ(lock.open(), kind == FlashUnlock::None);
            unlockBy(lock, sequence);
            EXPECT_EQ(lock.open(), kind == sequence || kind == FlashUnlock::None || kind == FlashUnlock::Any);
        }
    }
}

TEST(FlashLockTest, AnInterruptedSequenceDoesNotOpenAndAnOpenLockStaysOpenUntilReset) {
    FlashLock lock(FlashUnlock::SetB);
    lock.sfrWrite(0xFD, 0x0F);
    // A write to an unrelated register drops the progress made by the first step, so the second
    // step alone opens nothing. The same write after a full sequence leaves the lock open.
    lock.sfrWrite(0xF3, 0x00);
    lock.sfrWrite(0xFE, 0x0F);
    EXPECT_FALSE(lock.open());
    unlockBy(lock, FlashUnlock::SetB);
    lock.sfrWrite(0xF3, 0x00);
    EXPECT_TRUE(lock.open());
    lock.reset();
    EXPECT_FALSE(lock.open());
}

TEST(FlashLockTest, TheKR3674WriteDisableClearsTheKeyWordThreeTimes) {
    FlashLock lock(FlashUnlock::SetE);
    unlockBy(lock, FlashUnlock::SetE);
    ASSERT_TRUE(lock.open());
    lock.xramWrite(0x6018, 0);
    lock.xramWrite(0x6018, 0);
    EXPECT_TRUE(lock.open()) << "two zeros are not the step";
    lock.xramWrite(0x6018, 0);
    EXPECT_FALSE(lock.open());
}

// ---- Flash mode and stuck cells -----------------------------------------------------------------

TEST_F(RomTest, FlashModeAnswersOnlyAtItsPortAndAStuckByteHoldsThroughWritesAndErases) {
    ChipRom rom;
    // The stuck value shows at once, before any write or erase.
    rom.setStuckByte(sim::ChipMemory::Area::Flash, 0x10, 0x5A);
    EXPECT_EQ(rom.flash()[0x10], 0x5A);
    EXPECT_FALSE(rom.flashPort(Bytes{0x08, 0xF7}, 0)) << "not in flash mode";
    rom.onPins(0, 1, 1);
    // With reset held low throughout, the second pin goes 1, 0, 1, and that brings up flash mode.
    // Raising the reset pin at the end leaves it for the usual start-up.
    rom.onPins(0, 0, 1);
    rom.onPins(0, 1, 1);
    ASSERT_EQ(rom.owner(), Owner::FlashMode);
    // The helper also checks that the ROM took the transfer, so this is a refusal and not the
    // application's business.
    EXPECT_FALSE(i2c(rom, {0x08, 0xF7})) << "the chip's own address is silent";
    ASSERT_TRUE(rom.flashPort(Bytes{0x08, 0xF7}, 0));
    EXPECT_EQ(rom.flash()[0x10], 0x5A) << "erased, but stuck";
    EXPECT_EQ(rom.flash()[0x11], 0xFF);
    rom.clearStuckBytes();
    rom.onPins(1, 1, 1);
    EXPECT_EQ(rom.owner(), Owner::Starting);
}

// ---- ADC pages of the framed chip -----------------------------------------------------------

TEST_F(RomTest, AdcPagesCountFramesSegmentsAndPagesAndRestartWithAScan) {
    sim::FramedChip chip(sim::FramedVariant::Corvana, nullptr);
    EXPECT_FALSE(chip.i2cTransfer(Bytes{0x01, 0xD8}, 0)) << "work mode has no ADC";
    chip.setMode(sim::FramedChip::Mode::Factory);
    EXPECT_FALSE(chip.i2cTransfer(Bytes{}, 134)) << "not sampling yet";
    EXPECT_FALSE(chip.i2cTransfer(Bytes{0x01, 0x18}, 0)) << "not a mode byte";
    ASSERT_TRUE(chip.i2cTransfer(Bytes{0x01, 0xD8}, 0));
    // The last byte is the XOR of the others: 0xF3 ^ 0x08 ^ 0x01 = 0xFA.
    ASSERT_TRUE(chip.i2cTransfer(Bytes{0xF3, 0x08, 0x01, 0xFA}, 0));  // scan
    int f = 1, s = 1, p = 1;
    // 8 frames of 32 segments of 8 pages are 2048 reads; the extra one shows the wrap back to 1,
    // 1, 1.
    for (int read = 0; read < 8 * 32 * 8 + 1; ++read) {
        const auto page = chip.i2cTransfer(Bytes{}, 134);
        ASSERT_TRUE(page);
        ASSERT_EQ(
            (Bytes{(*page)[3], (*page)[4], (*page)[5]}),
            (Bytes{static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(p)}))
            << "read " << read;
        // The page counts fastest, then the segment, then the frame, each starting at 1. The frame
        // goes from 8 back to 1.
        if (++p > 8) {
            p = 1;
            if (++s > 32) {
                s = 1;
                f = f % 8 + 1;
            }
        }
    }
    ASSERT_TRUE(chip.i2cTransfer(Bytes{0xF3, 0x08, 0x01, 0xFA}, 0));
    // The loop left the counter due for page 2, so a 1 here can only come from the new scan.
    EXPECT_EQ(chip.i2cTransfer(Bytes{}, 134)->at(5), 1) << "a new scan starts at page 1";
    ASSERT_TRUE(chip.i2cTransfer(Bytes{0x01, 0xC6}, 0));
    EXPECT_FALSE(chip.i2cTransfer(Bytes{}, 134)) << "back to raw data";
}

// The two faults of a capture, each once: a read that finds the chip elsewhere (pages skipped) and
// an unanswered read, counted from the scan.
TEST_F(RomTest, AdcPagesJumpOrFailAtTheReadAskedFor) {
    sim::FramedChip chip(sim::FramedVariant::Corvana, nullptr);
    chip.setMode(sim::FramedChip::Mode::Factory);
    ASSERT_TRUE(chip.i2cTransfer(Bytes{0x01, 0xD8}, 0));
    chip.scriptAdc([](sim::AdcPages& pages) {
        // The first argument is the read, counted from 0 after the scan; the rest are the frame,
        // segment and page it lands on. Counting goes on from there, so read 2 gives 1, 2, 2.
        pages.jumpAt(1, 1, 2, 1);
        pages.failReadAt(3);
    });
    ASSERT_TRUE(chip.i2cTransfer(Bytes{0xF3, 0x08, 0x01, 0xFA}, 0));  // scan
    const auto triple = [&chip]() -> std::optional<Bytes> {
        const auto page = chip.i2cTransfer(Bytes{}, 134);
        if (!page) {
            return std::nullopt;
        }
        return Bytes{(*page)[3], (*page)[4], (*page)[5]};
    };
    EXPECT_EQ(triple(), (Bytes{1, 1, 1}));
    EXPECT_EQ(triple(), (Bytes{1, 2, 1})) << "read 1 jumped";
    EXPECT_EQ(triple(), (Bytes{1, 2, 2}));
    EXPECT_EQ(triple(), std::nullopt) << "read 3 failed";
    // A failed read does not advance the page, so a retry loses nothing.
    EXPECT_EQ(triple(), (Bytes{1, 2, 3})) << "the page is still there";
    ASSERT_TRUE(chip.i2cTransfer(Bytes{0xF3, 0x08, 0x01, 0xFA}, 0));
    // Four reads pass indexes 1 and 3 again in the new scan, where a fault still armed would show.
    for (std::uint8_t p = 1; p <= 4; ++p) {
        EXPECT_EQ(triple(), (Bytes{1, 1, p})) << "each fault happens once";
    }
}

}  // namespace
