// What the exports return for each way a transaction can go, against the simulated board.

#include "BridgeTest.h"

#include <string>

namespace bridgetest {
namespace {

using sim::Fault;

// Provokes each outcome by giving the simulated board faults, calls an export and checks the
// return code, the out-arguments and the number of requests the board logged. The codes seen are 0
// for success, 1 for a damaged frame, 3 for a bad argument, 6 for a missing device or failed
// write, 7 for no reply and 8 for a reply of the wrong form; a board's own nonzero error code is
// passed through. Echo queries and acknowledged commands are tried up to three times, so their
// lasting faults are set for three, while an OTP read gets one try. The last tests check that late
// or surplus replies do not leak into the next transaction.
constexpr uint8_t kGetSpi = 0x11;
// Differs from every value a successful call stores in these tests, so an out-argument that was
// written by mistake can be told from one left alone.
constexpr uint8_t kSentinel = 0xA5;

struct OutcomeCase {
    std::string name;
    std::function<void(sim::SimBoard&)> script;  // faults for the board
    bool openFirst;                              // false: no device open
    int expected;
    // Failed writes are not counted: WriteFails expects 0 here although its fault covers three
    // tries.
    std::size_t requestsSeen;  // output reports the board accepted
    // Only the clock pointer is withheld and the mode pointer stays valid, so one missing
    // out-argument is enough for the call to be refused.
    bool nullClock = false;    // the caller passes no place for the clock
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutcomeCase; it prints the name instead of raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class Outcomes : public BridgeTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcomes, EchoQueryThroughTheExport) {
    const auto& c = GetParam();
    // The SPI settings the board holds, so a success is told from stale values.
    sim::BoardSettings s = board->settings();
    // Clock and mode get different values so that swapped out-arguments would be noticed.
    s.spiClock = 4;
    s.spiMode = 2;
    board->setSettings(s);
    if (c.openFirst) {
        ASSERT_NE(open(), 0u);
    }
    c.script(*board);

    uint8_t clock = kSentinel, mode = kSentinel;
    EXPECT_EQ(KV_GetSPIConf(0, c.nullClock ? nullptr : &clock, &mode), c.expected);
    if (c.expected == 0) {
        EXPECT_EQ(clock, 4);
        EXPECT_EQ(mode, 2);
    } else {
        EXPECT_EQ(clock, kSentinel) << "out-arguments stay untouched on failure";
        EXPECT_EQ(mode, kSentinel);
    }
    // The count tells apart cases with equal return codes: success at the first try logs 1
    // request, success after two dropped replies logs 3.
    EXPECT_EQ(board->log().count(sim::LogEntry::Kind::Request), c.requestsSeen);
}

// Byte 3 of a reply is its length. Values 4, 64 and 0xFE are outside the usable range and count as
// damage, giving 1. A length of 6 is in range but leaves room for one data byte where clock and
// mode need two, giving 8. An error reply with code 0 also becomes 8, since passing the 0 on would
// read as success.
INSTANTIATE_TEST_SUITE_P(
    AllOutcomes, Outcomes,
    ::testing::Values(
        OutcomeCase{"Success", [](sim::SimBoard&) {}, true, 0, 1},
        OutcomeCase{"SuccessOnTheThirdTry", [](sim::SimBoard& b) { b.faults().add(Fault::drop(kGetSpi, 2)); },
                    true, 0, 3},
        OutcomeCase{"DamagedChecksum",
                    [](sim::SimBoard& b) { b.faults().add(Fault::damageChecksum(kGetSpi, 3)); }, true, 1, 3},
        OutcomeCase{"LengthByteBelowRange",
                    [](sim::SimBoard& b) { b.faults().add(Fault::patch(3, 4, kGetSpi, 3)); }, true, 1, 3},
        OutcomeCase{"LengthByteAboveRange",
                    [](sim::SimBoard& b) { b.faults().add(Fault::patch(3, 64, kGetSpi, 3)); }, true, 1, 3},
        OutcomeCase{"LengthByteFar",
                    [](sim::SimBoard& b) { b.faults().add(Fault::patch(3, 0xFE, kGetSpi, 3)); }, true, 1, 3},
        OutcomeCase{"MissingOutArgument", [](sim::SimBoard&) {}, true, 3, 0, true},
        OutcomeCase{"NoDeviceOpen", [](sim::SimBoard&) {}, false, 6, 0},
        OutcomeCase{"WriteFails", [](sim::SimBoard& b) { b.faults().add(Fault::failWrite(kGetSpi, 3)); },
                    true, 6, 0},
        OutcomeCase{"NoReply", [](sim::SimBoard& b) { b.faults().add(Fault::drop(kGetSpi, 3)); }, true, 7, 3},
        OutcomeCase{"AcknowledgementInsteadOfEcho",
                    [](sim::SimBoard& b) { b.faults().add(Fault::wrongKind(0xF0, kGetSpi, 3)); }, true, 8, 3},
        OutcomeCase{"EchoTooShortForItsData",
                    [](sim::SimBoard& b) { b.faults().add(Fault::patch(3, 6, kGetSpi, 3)); }, true, 8, 3},
        OutcomeCase{"BoardErrorCode",
                    [](sim::SimBoard& b) { b.faults().add(Fault::error(0x55, kGetSpi, 3)); }, true, 0x55, 3},
        OutcomeCase{"ErrorReplyWithCodeZero",
                    [](sim::SimBoard& b) { b.faults().add(Fault::error(0x00, kGetSpi, 3)); }, true, 8, 3},
        OutcomeCase{"DeviceGoneMidway",
                    [](sim::SimBoard& b) { b.faults().add(Fault::removeMidTransfer(kGetSpi)); }, true, 6, 0}),
    [](const auto& p) { return p.param.name; });

// The mirror image of the echo query: here an acknowledgement is the right answer, and an echo of
// kind 0x02 is the wrong kind and gives 8.
TEST_F(BridgeTest, AcknowledgedCommandOutcomes) {
    ASSERT_NE(open(), 0u);
    struct Case {
        std::string name;
        Fault fault;
        int expected;
    };
    const Case cases[] = {
        {"echo instead of acknowledgement", Fault::wrongKind(0x02, 0x02, 3), 8},
        {"damaged", Fault::damageChecksum(0x02, 3), 1},
        {"board error", Fault::error(0x42, 0x02, 3), 0x42},
        {"no reply", Fault::drop(0x02, 3), 7},
        {"write fails", Fault::failWrite(0x02, 3), 6},
    };
    for (const auto& c : cases) {
        // Faults left from the row before would otherwise mix with the new one.
        board->faults().clear();
        board->faults().add(c.fault);
        EXPECT_EQ(KV_SetInterface(0, 1), c.expected) << c.name;
    }
    board->faults().clear();
    // With the faults gone the same command succeeds, so none of the failures left the library in
    // a bad state.
    EXPECT_EQ(KV_SetInterface(0, 1), 0);
}

TEST_F(BridgeTest, OtpOutcomesMakeOneTry) {
    ASSERT_NE(open(), 0u);
    sim::OtpChunk stored{};
    stored.fill(0x3C);
    board->setOtpChunk(0x20, stored);
    struct Case {
        std::string name;
        std::optional<Fault> fault;
        int expected;
    };
    // A length of 20 cannot hold a 32-byte row, and 2 is not a valid value for byte 5; both
    // replies are well framed but malformed, hence 8 and not 1.
    const Case cases[] = {
        {"good", {}, 0},
        {"damaged", Fault::damageChecksum(0x24), 1},
        {"no reply", Fault::drop(0x24), 7},
        {"mode byte out of range", Fault::patch(5, 2, 0x24), 8},
        {"row cut short", Fault::patch(3, 20, 0x24), 8},
        {"board error", Fault::error(0x61, 0x24), 0x61},
    };
    for (const auto& c : cases) {
        board->faults().clear();
        if (c.fault) {
            board->faults().add(*c.fault);
        }
        board->clearLog();
        std::array<uint8_t, 32> data;
        // Refilled for every row, because the good read overwrites it with 0x3C and a later
        // failure must be seen to leave all 32 bytes alone.
        data.fill(kSentinel);
        EXPECT_EQ(KV_OTP_Read(0, data.data(), 0x20, 1), c.expected) << c.name;
        EXPECT_EQ(board->log().count(sim::LogEntry::Kind::Request), 1u) << c.name;
        for (auto v : data) {
            ASSERT_EQ(v, c.expected == 0 ? 0x3C : kSentinel) << c.name;
        }
    }
}

TEST_F(BridgeTest, NoDeviceMakesThreeTriesWithoutWriting) {
    // Nothing opened: every write fails at once. Waited for, a single reply would take 20 s.
    setReplyWait(20000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KV_Brodix_Power_Ctrl(0, 1), 6);
    EXPECT_EQ(KV_Enter_Update_Brodix_FW_Mode(), 6);
    // A valid packet size, so the 6 comes from the missing device and not from the argument check,
    // which would give 3.
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(KV_Send_Update_Brodix_FW_EndPacket(data, 4), 6);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "no reply is waited for";
    EXPECT_EQ(board->log().count(sim::LogEntry::Kind::Request), 0u);
}

TEST_F(BridgeTest, LateReplyIsNeverTakenByTheNextTransaction) {
    ASSERT_NE(open(), 0u);
    // Three waits of 30 ms end well before the first reply arrives at 150 ms, so the query fails
    // with 7.
    setReplyWait(30);
    // Each slave-address reply comes long after its try gave up.
    board->faults().add(Fault::late(150ms, 0x05, 3));
    uint8_t address = kSentinel;
    EXPECT_EQ(KV_GetSlaveAddr(0, &address), 7);
    EXPECT_EQ(address, kSentinel);
    // Let the three late replies reach the host; the library reads them between transactions.
    ASSERT_TRUE(waitFor([&] { return board->log().count(sim::LogEntry::Kind::Reply) == 3; }));
    // Back to a wait long enough for normal replies; at 30 ms the following calls could time out
    // for no fault of their own.
    setReplyWait(200);
    // An acknowledged command: a stray echo stored for it would give 8.
    EXPECT_EQ(KV_SetInterface(0, 1), 0);
    uint8_t iface = kSentinel;
    EXPECT_EQ(KV_GetInterface(0, &iface), 0);
    EXPECT_EQ(iface, 1);
}

TEST_F(BridgeTest, MoreThanTwentyRepliesDoNotDisturbTheNextTransaction) {
    ASSERT_NE(open(), 0u);
    // 25 replies to one request are more than the 20 slots hold, yet the query still succeeds with
    // the address from the reply.
    board->faults().add(Fault::repeat(25, 0x05));
    uint8_t address = 0;
    EXPECT_EQ(KV_GetSlaveAddr(0, &address), 0);
    EXPECT_EQ(address, 0x70);
    ASSERT_TRUE(waitFor([&] { return board->log().count(sim::LogEntry::Kind::Reply) == 25; }));
    // Changing the address from 0x70 to 0x74 exposes a leftover reply: if the next query took one,
    // it would read 0x70.
    EXPECT_EQ(KV_SetSlaveAddr(0, 0x74), 0);
    EXPECT_EQ(KV_GetSlaveAddr(0, &address), 0);
    EXPECT_EQ(address, 0x74);
}

}  // namespace
}  // namespace bridgetest
