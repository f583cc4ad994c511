// The ways into the chip's boot loader, ROM loader and debug monitor and back to the application:
// what each entry sends and waits, and whether the simulated chip's ROM takes over, on the virtual
// clock.

#include "BusLog.h"
#include "CaseName.h"
#include "ProtocolTest.h"
#include "chip/ChipConstants.h"
#include "protocol/CComm_Corvana.h"
#include "protocol/CComm_KZT_Protocol.h"

#include <climits>
#include <functional>
#include <string>

namespace prototest {
namespace {

using sim::ChipRom;
using sim::FramedChip;
using sim::RomConfig;
using Owner = ChipRom::Owner;

// The Corvana work-mode write of value to reg.
Seen workWrite(std::uint8_t reg, std::uint8_t value) {
    // The last byte is the XOR of the three before it: for register 0x3C and value 0x01 it is 0xFC
    // ^ 0x3C ^ 0x01 = 0xC1. The cast is needed because ^ yields int, which the braces would refuse
    // to narrow.
    return onI2c({0xFC, reg, value, static_cast<std::uint8_t>(0xFC ^ reg ^ value)});
}

// The mode probe asks in the factory form first. A chip in factory mode settles the matter with
// its answer; the work probe follows only when this one did not.
const Seen kFactoryProbe = onI2c({0xF3, 0x81});
const Seen kWorkProbe = onI2c({0xFC, 0x7C});

std::vector<Seen> registerReset(std::uint8_t reg) {
    return {kFactoryProbe, kWorkProbe, workWrite(reg, chip::kResetKey[0]),
            workWrite(reg, chip::kResetKey[1])};
}

// Adds the pattern as two transfers of one byte. The debug entries send the same two bytes in a
// single write, and the form in which they arrive decides whether a loader or the debug monitor
// takes over.
std::vector<Seen> withPattern(std::vector<Seen> head) {
    head.push_back(onI2c({chip::kEntryPattern[0]}));
    head.push_back(onI2c({chip::kEntryPattern[1]}));
    return head;
}

// chipOf has to come first in a test, because it creates the chip that the rest queries. The two
// helpers after it send real transfers, so a test that compares the log does so before calling
// them.
class Entry : public ProtocolTest {
protected:
    // A Corvana chip of the family, in work mode, on I2C.
    void chipOf(std::uint16_t family, CComm& comm, std::uint8_t iface = kInterfaceI2c) {
        attach(sim::FramedVariant::Corvana, comm, iface);
        chip->rom().configure(RomConfig::forBootId(family));
        chip->clearFrames();
        clock.clearDelays();
    }

    // The boot identifier the chip answers now, or nullopt when nothing answers.
    std::optional<std::uint16_t> bootId(CComm& comm) {
        std::uint16_t id = 0;
        // Read without the prefix. A failed read becomes nullopt, so that a missing answer cannot
        // be taken for id 0.
        if (comm.ReadBootId(false, &id) != 0) {
            return std::nullopt;
        }
        return id;
    }

    // The application answers the mode probe in work mode.
    bool applicationInWorkMode(CComm& comm) {
        std::uint8_t mode = 0;
        return comm.ProbeMode(&mode) == 0 && mode == 1;
    }
};

// ---- Each entry: frames, waits, and who has the chip afterwards ------------------------------

struct EntryCase {
    std::string name;
    std::uint16_t family;
    RomConfig::Loader loader;
    std::function<int(CComm&)> op;
    // 1 for entries that return bool and succeed, 0 for those that return a status.
    int result;
    std::vector<Seen> seen;
    std::vector<std::int64_t> waits;
    Owner owner;
};

// gtest finds this by argument-dependent lookup and prints the name; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

int truth(bool b) {
    return b ? 1 : 0;
}

constexpr auto kBoot = RomConfig::Loader::BootRom;
constexpr auto kXmodem = RomConfig::Loader::XmodemRom;

// In the checked register entries the first wait of 50 ms falls between the two key writes, so the
// entry window counts from the second key byte. The second wait is the lead of the entry plus its
// delay argument, here 0: 15 ms for EnterBoot7902, 30 for EnterBoot7903, 10 for EnterBoot7906. The
// pin entries add no lead: EnterBootByPins(5) waits 5 ms after the reset and then a fixed 1 ms.
std::vector<EntryCase> entryCases() {
    return {
        {"EnterBoot7902",
         0x7902,
         kBoot,
         [](CComm& c) { return truth(c.EnterBoot7902(0, true)); },
         1,
         withPattern(registerReset(0x3C)),
         {50, 15},
         Owner::BootLoader},
        {"EnterBoot7903",
         0x7903,
         kBoot,
         [](CComm& c) { return truth(c.EnterBoot7903(0, true)); },
         1,
         withPattern(registerReset(0x3C)),
         {50, 30},
         Owner::BootLoader},
        {"EnterBoot7904",
         0x7904,
         kBoot,
         [](CComm& c) { return truth(c.EnterBoot7904(0, true)); },
         1,
         withPattern(registerReset(0x3C)),
         {50, 30},
         Owner::BootLoader},
        {"EnterBoot7907",
         0x7907,
         kBoot,
         [](CComm& c) { return truth(c.EnterBoot7907(0, true)); },
         1,
         withPattern(registerReset(0x3C)),
         {50, 30},
         Owner::BootLoader},
        {"EnterBoot7907 on a 0x7908 chip",
         0x7908,
         kBoot,
         [](CComm& c) { return truth(c.EnterBoot7907(0, true)); },
         1,
         withPattern(registerReset(0x3C)),
         {50, 30},
         Owner::BootLoader},
        {"EnterBoot7906 through register FC",
         0x7906,
         kBoot,
         [](CComm& c) { return truth(c.EnterBoot7906(0, true)); },
         1,
         withPattern(registerReset(0xFC)),
         {50, 10},
         Owner::BootLoader},
        {"EnterBoot7905 through register BC after self-capacitance register 0 reads 0",
         0x7905,
         kBoot,
         [](CComm& c) { return truth(c.EnterBoot7905(0)); },
         1,
         withPattern(
             {onI2c({0xF3, 0x00}), workWrite(0xBC, chip::kResetKey[0]), workWrite(0xBC, chip::kResetKey[1])}),
         {60, 10},
         Owner::BootLoader},
        {"SoftReset of a 0x7901 chip keeps its boot loader",
         0x7901,
         kBoot,
         [](CComm& c) { return truth(c.SoftReset()); },
         1,
         registerReset(0x3C),
         {30},
         Owner::BootLoader},
        {"EnterBootByPins",
         0x7902,
         kBoot,
         [](CComm& c) { return c.EnterBootByPins(5); },
         0,
         {onI2c({chip::kEntryPattern[0]}), onI2c({chip::kEntryPattern[1]})},
         {5, 1},
         Owner::BootLoader},
        {"EnterBootByPins on a chip with an XMODEM ROM loader",
         0x7903,
         kXmodem,
         [](CComm& c) { return c.EnterBootByPins(10); },
         0,
         {onI2c({chip::kEntryPattern[0]}), onI2c({chip::kEntryPattern[1]})},
         {10, 1},
         Owner::RomLoader},
        {"EnterBootByPins50: the OTP pattern, then the closing wait",
         0x7902,
         kBoot,
         [](CComm& c) { return c.EnterBootByPins50(5, 20); },
         0,
         {onI2c({chip::kOtpEntryPattern[0]}), onI2c({chip::kOtpEntryPattern[1]})},
         {5, 1, 20},
         Owner::BootLoader},
        {"EnterDebugMode by pins: the pattern in one write",
         0x7903,
         kBoot,
         [](CComm& c) { return c.EnterDebugMode(true); },
         0,
         {onI2c({0x3C, 0xC3})},
         {},
         Owner::DebugMonitor},
        {"EnterDebugModeByPins",
         0x7903,
         kBoot,
         [](CComm& c) { return c.EnterDebugModeByPins(); },
         0,
         {onI2c({0x3C, 0xC3})},
         {},
         Owner::DebugMonitor},
        {"EnterDebugMode by the board's command",
         0x7903,
         kBoot,
         [](CComm& c) { return c.EnterDebugMode(false); },
         0,
         {onI2c({0x3C, 0xC3})},
         {},
         Owner::DebugMonitor},
    };
}

class Entries : public Entry, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(Entries, SendWaitAndHandTheChipOver) {
    const EntryCase& c = GetParam();
    CComm_Corvana comm;
    chipOf(c.family, comm);
    // Changes the loader in a copy of the current configuration, so that the family set by chipOf
    // stays in force.
    auto config = chip->rom().config();
    config.loader = c.loader;
    chip->rom().configure(config);

    EXPECT_EQ(c.op(comm), c.result);
    EXPECT_EQ(seen(*chip), c.seen);
    EXPECT_EQ(clock.delays(), c.waits);
    EXPECT_EQ(chip->rom().owner(), c.owner);
    if (c.owner == Owner::BootLoader) {
        // Asked after the log and the waits were compared, as this read adds a transfer of its
        // own.
        EXPECT_EQ(bootId(comm), c.family) << "the boot loader names its family";
    }
    // Matters for the pin entries: a reset pin left low would hold the chip, which then answers
    // nothing.
    EXPECT_EQ(board->pins(), (std::array<std::uint8_t, 3>{1, 1, 1})) << "the reset pin is left released";
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, Entries, ::testing::ValuesIn(entryCases()),
                         [](const auto& p) { return CaseName(p.param.name); });

// The frame log shows 3C C3 in one write for either way into the debug monitor. The board's own
// record is what shows that EnterDebugMode(false) used the board's command, that it did so once,
// and which numbers went with the pattern.
TEST_F(Entry, BoardDebugEntryCarriesThePatternAndItsTiming) {
    CComm_Corvana comm;
    chipOf(0x7903, comm);
    ASSERT_EQ(comm.EnterDebugMode(false), 0);
    const auto entries = board->debugEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].pattern, (Bytes{chip::kEntryPattern[0], chip::kEntryPattern[1]}));
    EXPECT_EQ(entries[0].b, 18);
    EXPECT_EQ(entries[0].c, 2);
    EXPECT_EQ(entries[0].d, 2);
}

TEST_F(Entry, PagedProtocolHandshakeResetsThroughItsOwnRegister) {
    CComm_KZT_Protocol comm;
    attach(sim::FramedVariant::Kzt, comm);
    EXPECT_TRUE(comm.EnterBootHandshake());
    EXPECT_EQ(chip->rom().owner(), Owner::BootLoader);
}

// ---- With check, a chip that is not in work mode gets nothing after the probe -------------------

struct RefusedCase {
    std::string name;
    std::function<bool(CComm&)> op;
};

class RefusedEntries : public Entry, public ::testing::WithParamInterface<RefusedCase> {};

// The answer to the factory probe is reason enough to refuse. The second probe, the key and the
// waits are left out, and the application keeps the chip.
TEST_P(RefusedEntries, FactoryModeChipGetsNothingAfterTheProbe) {
    CComm_Corvana comm;
    chipOf(0x7903, comm);
    chip->setMode(FramedChip::Mode::Factory);
    EXPECT_FALSE(GetParam().op(comm));
    EXPECT_EQ(seen(*chip), (std::vector<Seen>{kFactoryProbe}));
    EXPECT_TRUE(clock.delays().empty());
    EXPECT_EQ(chip->rom().owner(), Owner::Application);
}

// With no answer to either probe the entry gives up before the key. The log still holds both
// probes, since it records writes that the chip did not acknowledge.
TEST_P(RefusedEntries, SilentChipGetsNothingAfterTheTwoProbes) {
    CComm_Corvana comm;
    chipOf(0x7903, comm);
    chip->setResponding(false);
    EXPECT_FALSE(GetParam().op(comm));
    EXPECT_EQ(seen(*chip), (std::vector<Seen>{kFactoryProbe, kWorkProbe}));
    EXPECT_TRUE(clock.delays().empty());
}

// EnterBoot7905 has no case here: it takes no check flag and opens with the register read F3 00 in
// place of the probes. The names go to gtest unchanged, so they must keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    CheckedEntries, RefusedEntries,
    ::testing::Values(RefusedCase{"EnterBoot7902", [](CComm& c) { return c.EnterBoot7902(0, true); }},
                      RefusedCase{"EnterBoot7903", [](CComm& c) { return c.EnterBoot7903(0, true); }},
                      RefusedCase{"EnterBoot7904", [](CComm& c) { return c.EnterBoot7904(0, true); }},
                      RefusedCase{"EnterBoot7907", [](CComm& c) { return c.EnterBoot7907(0, true); }},
                      RefusedCase{"EnterBoot7906", [](CComm& c) { return c.EnterBoot7906(0, true); }},
                      RefusedCase{"SoftReset", [](CComm& c) { return c.SoftReset(); }}),
    [](const auto& p) { return p.param.name; });

// ---- Interfaces and the check flag ----------------------------------------------------------

TEST_F(Entry, EnterBoot7902WithCheckOnSpiResetsButSendsNoPattern) {
    CComm_Corvana comm;
    chipOf(0x7902, comm, kInterfaceSpi);
    EXPECT_TRUE(comm.EnterBoot7902(0, true));
    std::vector<Seen> expected;
    // The reset sends the same bytes as on I2C, so the list is made from that one with the bus
    // changed. Chip-select changes would be logged too; the comparison therefore also shows that
    // there are none around these frames.
    for (const Seen& s : registerReset(0x3C)) {
        expected.push_back(onSpi(s.bytes));
    }
    EXPECT_EQ(seen(*chip), expected);
    EXPECT_EQ(clock.delays(), (std::vector<std::int64_t>{50}));
    // Without the pattern the chip restarts its application once its window has passed.
    clock.advanceMs(100);
    EXPECT_EQ(chip->rom().owner(), Owner::Application);
}

struct UncheckedCase {
    std::string name;
    std::uint8_t iface;
    std::function<bool(CComm&)> op;
    std::vector<Seen> seen;
    std::vector<std::int64_t> waits;
};

class UncheckedEntries : public Entry, public ::testing::WithParamInterface<UncheckedCase> {};

TEST_P(UncheckedEntries, SendOnlyThePatternAndSucceed) {
    const UncheckedCase& c = GetParam();
    CComm_Corvana comm;
    // attach puts a chip on I2C or SPI, so for the USB case an I2C chip stands on the bus as a
    // witness that nothing is sent. The interface under test is then written straight into
    // m_nInterface, past SetInterface.
    chipOf(0x7903, comm, c.iface == kInterfaceUsb ? kInterfaceI2c : c.iface);
    comm.m_nInterface = c.iface;
    EXPECT_TRUE(c.op(comm));
    EXPECT_EQ(seen(*chip), c.seen);
    EXPECT_EQ(clock.delays(), c.waits);
}

// Without the check there are no probes and no reset. EnterBoot7903 sends the pattern on SPI too,
// after its 30 ms. EnterBoot7902 on SPI and EnterBoot7906 on USB send and wait nothing, yet return
// true, so success does not mean that a pattern went out.
INSTANTIATE_TEST_SUITE_P(
    CheckClear, UncheckedEntries,
    ::testing::Values(
        UncheckedCase{"EnterBoot7903_I2C",
                      kInterfaceI2c,
                      [](CComm& c) { return c.EnterBoot7903(0, false); },
                      {onI2c({0x3C}), onI2c({0xC3})},
                      {30}},
        UncheckedCase{"EnterBoot7903_SPI",
                      kInterfaceSpi,
                      [](CComm& c) { return c.EnterBoot7903(0, false); },
                      {onSpi({0x3C}), onSpi({0xC3})},
                      {30}},
        UncheckedCase{
            "EnterBoot7902_SPI", kInterfaceSpi, [](CComm& c) { return c.EnterBoot7902(0, false); }, {}, {}},
        UncheckedCase{
            "EnterBoot7906_USB", kInterfaceUsb, [](CComm& c) { return c.EnterBoot7906(0, false); }, {}, {}}),
    [](const auto& p) { return p.param.name; });

// ---- Waits of zero or less ------------------------------------------------------------------

struct WaitCase {
    std::string name;
    std::function<void(CComm&)> op;
    std::vector<std::int64_t> waits;
};

class SkippedWaits : public Entry, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SkippedWaits, AreNotWaitedAtAll) {
    CComm_Corvana comm;
    chipOf(0x7905, comm);
    GetParam().op(comm);
    EXPECT_EQ(clock.delays(), GetParam().waits);
}

// The lead is added to the delay without 32-bit overflow, and the sum is waited only when it is
// above zero. For EnterBoot7903, -30 gives 0 and -31 gives -1, both no wait; for EnterBoot7906,
// INT_MAX + 10 is 2147483657 and arrives whole. EnterBoot7905(-10) loses its second wait but keeps
// the 60 ms between the key bytes. The pin entries keep their fixed 1 ms even when the argument is
// zero or negative.
INSTANTIATE_TEST_SUITE_P(
    NegativeDelays, SkippedWaits,
    ::testing::Values(WaitCase{"lead_used_up_exactly", [](CComm& c) { c.EnterBoot7903(-30, false); }, {}},
                      WaitCase{"lead_overdrawn", [](CComm& c) { c.EnterBoot7903(-31, false); }, {}},
                      WaitCase{"lowest_int", [](CComm& c) { c.EnterBoot7902(INT_MIN, false); }, {}},
                      WaitCase{"largest_int_is_not_wrapped",
                               [](CComm& c) { c.EnterBoot7906(INT_MAX, false); },
                               {static_cast<std::int64_t>(INT_MAX) + 10}},
                      WaitCase{"after_the_reset_key", [](CComm& c) { c.EnterBoot7905(-10); }, {60}},
                      WaitCase{"pins_zero", [](CComm& c) { c.EnterBootByPins(0); }, {1}},
                      WaitCase{"pins_negative", [](CComm& c) { c.EnterBootByPins(-3); }, {1}},
                      WaitCase{"pins50_negative_both", [](CComm& c) { c.EnterBootByPins50(-3, -3); }, {1}}),
    [](const auto& p) { return p.param.name; });

// ---- The entry window -----------------------------------------------------------------------

struct WindowCase {
    std::string name;
    std::function<void(CComm&, std::uint32_t token)> op;
    bool entered;
};

class Window : public Entry, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(Window, BootLoaderTakesOverOnlyWhenThePatternFallsInside) {
    // The chip's ROM takes the first pattern byte 5 to 35 ms after a reset.
    CComm_Corvana comm;
    chipOf(0x7903, comm);
    GetParam().op(comm, token);
    if (GetParam().entered) {
        EXPECT_EQ(bootId(comm), 0x7903);
        EXPECT_EQ(chip->rom().owner(), Owner::BootLoader);
    } else {
        // No boot loader answers, whether the pattern came too early, too late or without a reset.
        // The chip may still be in its window at this point, so the application is probed after a
        // further 100 ms, well past 35.
        EXPECT_EQ(bootId(comm), std::nullopt);
        clock.advanceMs(100);
        EXPECT_TRUE(applicationInWorkMode(comm)) << "the application runs once the window has passed";
    }
}

// The pattern goes out 30 + delay ms after the second key byte, so -26 means 4 ms, -25 means 5, 5
// means 35 and 6 means 36. The delay is captured by value because the returned lambda outlives
// this call. With pinEntry the delay is itself the time since the reset.
const auto registerEntry = [](int delay) {
    return [delay](CComm& c, std::uint32_t) { c.EnterBoot7903(delay, true); };
};
const auto pinEntry = [](int delay) {
    return [delay](CComm& c, std::uint32_t) { c.EnterBootByPins(delay); };
};

// Both ends of the window count as inside: 5 and 35 ms enter, 4 and 36 do not. The last case sends
// the pattern to a running application, which must not react to it.
INSTANTIATE_TEST_SUITE_P(
    EntryWindow, Window,
    ::testing::Values(WindowCase{"register_4ms_too_early", registerEntry(-26), false},
                      WindowCase{"register_5ms_opens", registerEntry(-25), true},
                      WindowCase{"register_30ms", registerEntry(0), true},
                      WindowCase{"register_35ms_closes", registerEntry(5), true},
                      WindowCase{"register_36ms_too_late", registerEntry(6), false},
                      WindowCase{"register_130ms", registerEntry(100), false},
                      WindowCase{"pins_4ms_too_early", pinEntry(4), false},
                      WindowCase{"pins_5ms", pinEntry(5), true}, WindowCase{"pins_35ms", pinEntry(35), true},
                      WindowCase{"pins_36ms_too_late", pinEntry(36), false},
                      WindowCase{"power_cycle_then_pattern",
                                 [](CComm& c, std::uint32_t token) {
                                     KV_Brodix_Power_Ctrl(token, 0);
                                     platform::delayMs(50);
                                     KV_Brodix_Power_Ctrl(token, 1);
                                     // Power-on opens the window as a reset does. No check is
                                     // asked for, so no key resets the chip again, and the 30 ms
                                     // lead puts the pattern inside.
                                     c.EnterBoot7903(0, false);
                                 },
                                 true},
                      WindowCase{"pattern_without_a_reset",
                                 [](CComm& c, std::uint32_t) { c.EnterBoot7903(0, false); }, false}),
    [](const auto& p) { return p.param.name; });

// ---- Back to the application ----------------------------------------------------------------

struct BackCase {
    std::string name;
    std::function<void(FramedChip&)> before;
    std::function<void(CComm&)> op;
    std::int64_t settleMs;  // how long the ROM may still have the chip
};

class BackToApplication : public Entry, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackToApplication, AnswersAgainInWorkMode) {
    CComm_Corvana comm;
    chipOf(0x7903, comm);
    GetParam().before(*chip);
    GetParam().op(comm);
    // Commands that hand the chip straight back need no time. After a reset the ROM first sits out
    // its entry window of up to 35 ms, so those cases allow 40.
    clock.advanceMs(GetParam().settleMs);
    EXPECT_EQ(chip->rom().owner(), Owner::Application);
    EXPECT_TRUE(applicationInWorkMode(comm));
}

// Sets the owner directly, without the entry sequence, so that a case depends on its way back
// alone.
const auto in = [](Owner owner) { return [owner](FramedChip& c) { c.rom().enter(owner); }; };

INSTANTIATE_TEST_SUITE_P(
    WaysBack, BackToApplication,
    ::testing::Values(
        BackCase{"boot_loader_reset", in(Owner::BootLoader), [](CComm& c) { c.BootReset(false); }, 0},
        BackCase{"debug_system_reset_0A", in(Owner::DebugMonitor), [](CComm& c) { c.SendCmd0A(); }, 0},
        BackCase{"debug_system_reset_0B", in(Owner::DebugMonitor), [](CComm& c) { c.SendCmd0B(); }, 0},
        BackCase{"xmodem_end_of_transmission", in(Owner::RomLoader), [](CComm& c) { c.SendXmodemEot(); }, 0},
        BackCase{"soft_reset_without_pattern", in(Owner::Application), [](CComm& c) { c.SoftReset(); }, 40},
        BackCase{"reset_pins_from_the_debug_monitor", in(Owner::DebugMonitor),
                 [](CComm& c) { c.PulseResetPins(); }, 40},
        BackCase{"reset_pins_from_factory_mode", [](FramedChip& c) { c.setMode(FramedChip::Mode::Factory); },
                 [](CComm& c) { c.PulseResetPins(); }, 40}),
    [](const auto& p) { return p.param.name; });

TEST_F(Entry, ChipHeldInResetOrUnpoweredAnswersNothing) {
    CComm_Corvana comm;
    chipOf(0x7903, comm);
    std::uint8_t mode = 0;
    // The first of the three levels is the reset pin; at 0 the chip is held and does not answer.
    ASSERT_EQ(KV_Brodix_IO_Ctrl(token, 0, 1, 1), 0);
    EXPECT_NE(comm.ProbeMode(&mode), 0);
    // Released before the supply goes off, so that the next silence is due to the missing power
    // and not to the pin.
    ASSERT_EQ(KV_Brodix_IO_Ctrl(token, 1, 1, 1), 0);
    ASSERT_EQ(KV_Brodix_Power_Ctrl(token, 0), 0);
    EXPECT_NE(comm.ProbeMode(&mode), 0);
    ASSERT_EQ(KV_Brodix_Power_Ctrl(token, 1), 0);
    // Power-on starts in the ROM, whose window of up to 35 ms must pass before the application
    // answers.
    clock.advanceMs(40);
    EXPECT_TRUE(applicationInWorkMode(comm));
}

}  // namespace
}  // namespace prototest
