// The simulated board's own checks of what the host sends, and the fault plan's counting.

#include "platform/Clock.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"
#include "sim/chips/RegisterFileChip.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <future>
#include <string>

namespace {

using namespace std::chrono_literals;

// The board command that sets the SPI clock and mode.
constexpr uint8_t kSetSpiCommand = 0x10;

// Bytes 1 and 2 are changed after makeReply, so seal has to run last to make the checksum fit.
// With one payload byte L is 6: byte 3 holds L, byte 4 the command, byte 5 the payload and byte L
// the checksum.
sim::Report request(uint8_t command, std::initializer_list<uint8_t> payload) {
    const std::vector<uint8_t> p(payload);
    sim::Report r = sim::makeReply(command, p);  // same framing in both directions
    r[1] = 0xFF;
    r[2] = 0xFF;
    sim::seal(r);
    return r;
}

// Each test gets a new board as the one device of a cleared world, with a host handle already
// open. The world is shared between tests, so TearDown closes the handle and resets it.
class SimBoardHost : public ::testing::Test {
protected:
    void SetUp() override {
        board = std::make_shared<sim::SimBoard>();
        sim::world().clear();
        sim::world().addDevice(board);
        id = *board->hostOpen();
    }
    void TearDown() override {
        board->hostClose(id);
        sim::world().reset();
    }
    // Sends one report and returns the board's answer.
    sim::Report exchange(const sim::Report& r) {
        EXPECT_TRUE(board->hostWrite(id, r));
        // Cleared first so that after a failed read the caller compares zeros and not leftover
        // memory. The read takes whatever report comes next, so a pending touch signal would be
        // returned as the answer.
        sim::Report reply;
        reply.fill(0);
        const auto got = board->hostRead(id, reply, 1s);
        EXPECT_EQ(got.status, sim::SimDevice::ReadOutcome::Status::Ok);
        return reply;
    }

    std::shared_ptr<sim::SimBoard> board;
    sim::SimDevice::HostId id = 0;
};

TEST_F(SimBoardHost, RefusesMalformedRequests) {
    struct Case {
        std::string name;
        std::function<void(sim::Report&)> spoil;
        uint8_t code;
    };
    // Two of the spoilers seal the frame again so that the checksum holds and the check behind it
    // is reached: the wrong L, which moves the checksum from byte 6 to byte 7, and the unknown
    // command.
    const Case cases[] = {
        {"report id", [](sim::Report& r) { r[0] = 2; }, sim::board_error::kBadFrame},
        {"filler byte", [](sim::Report& r) { r[2] = 0x00; }, sim::board_error::kBadFrame},
        {"L below 5", [](sim::Report& r) { r[3] = 4; }, sim::board_error::kBadFrame},
        {"checksum", [](sim::Report& r) { r[r[3]] ^= 0x10; }, sim::board_error::kBadChecksum},
        {"L wrong for the command",
         [](sim::Report& r) {
             r[3] = 7;
             sim::seal(r);
         },
         sim::board_error::kBadFrame},
        {"unknown command",
         [](sim::Report& r) {
             r[4] = 0x77;
             sim::seal(r);
         },
         sim::board_error::kUnknownCommand},
    };
    for (const auto& c : cases) {
        // Every case starts from the same good request. Its value 1 differs from the interface 0
        // expected at the end, so a refused request that took effect would show there.
        sim::Report r = request(0x02, {1});
        c.spoil(r);
        const auto reply = exchange(r);
        EXPECT_TRUE(sim::checksumValid(reply)) << c.name;
        EXPECT_EQ(reply[3], 6) << c.name;
        EXPECT_EQ(reply[4], sim::kKindError) << c.name;
        EXPECT_EQ(reply[5], c.code) << c.name;
    }
    EXPECT_EQ(board->settings().interface, 0) << "no malformed request changed a setting";
}

// Builds the same frame from a named vector; braced payloads go to the overload above.
sim::Report request(uint8_t command, const std::vector<uint8_t>& payload) {
    sim::Report r = sim::makeReply(command, payload);
    r[1] = 0xFF;
    r[2] = 0xFF;
    sim::seal(r);
    return r;
}

// Lengths go high byte first: 513 becomes 02 01 and 361 becomes 01 69. The number of data bytes is
// given apart from wlen so that a test can make the two disagree.
std::vector<uint8_t> firstTransferReport(uint16_t wlen, uint16_t rlen, std::size_t dataBytes) {
    std::vector<uint8_t> p = {0, static_cast<uint8_t>(wlen >> 8), static_cast<uint8_t>(wlen & 0xFF),
                              static_cast<uint8_t>(rlen >> 8), static_cast<uint8_t>(rlen & 0xFF)};
    p.resize(p.size() + dataBytes, 0x11);
    return p;
}

TEST_F(SimBoardHost, TheSpiDeviceIsToldTheSpiModeWhenAttachedAndOnEveryChange) {
    class ModeWatcher : public sim::BusDevice {
    public:
        void onSpiMode(std::uint8_t mode) override { modes.push_back(mode); }
        std::vector<std::uint8_t> modes;
    };
    auto device = std::make_shared<ModeWatcher>();
    sim::BoardSettings settings = board->settings();
    settings.spiMode = 2;
    // Mode 2 is set before the device is attached, so the first entry in modes comes from
    // attaching. The other two come from the board command, whose second byte is the mode, and
    // from the later setSettings.
    board->setSettings(settings);
    board->attachSpi(device);
    EXPECT_EQ(exchange(request(kSetSpiCommand, {4, 3}))[4], sim::kKindAck);
    settings.spiMode = 1;
    board->setSettings(settings);
    EXPECT_EQ(device->modes, (std::vector<std::uint8_t>{2, 3, 1}));
}

TEST_F(SimBoardHost, RefusesBrokenTransfersWithoutTouchingTheChip) {
    auto chip = std::make_shared<sim::RegisterFileChip>();
    board->attachI2c(0x70, chip);
    std::vector<uint8_t> continuation7 = {1, 1, 2, 3, 4, 5, 6, 7};
    struct Case {
        std::string name;
        std::vector<sim::Report> reports;
        uint8_t code;
    };
    // In the abandoned transfer 53 of 60 bytes are sent and the continuation carries the missing
    // 7, so it would complete the write if command 0x03 had not come between. The write of 513
    // bytes brings no data and is still refused for its length.
    const Case cases[] = {
        {"continuation without a first report", {request(0x21, continuation7)}, sim::board_error::kBadFrame},
        {"data that disagree with the write length",
         {request(0x21, firstTransferReport(10, 0, 3))},
         sim::board_error::kBadFrame},
        {"write length 513", {request(0x21, firstTransferReport(513, 0, 0))}, sim::board_error::kBadArgument},
        {"read length 361", {request(0x21, firstTransferReport(1, 361, 1))}, sim::board_error::kBadArgument},
        {"sequence byte 2", {request(0x21, {2, 0, 1, 0, 0, 0x20})}, sim::board_error::kBadFrame},
        {"another command abandons the transfer",
         {request(0x21, firstTransferReport(60, 0, 53)), request(0x03, {}), request(0x21, continuation7)},
         sim::board_error::kBadFrame},
        {"stream of length 0", {request(0x22, {0, 0, 0})}, sim::board_error::kBadArgument},
    };
    for (const auto& c : cases) {
        for (const auto& r : c.reports) {
            ASSERT_TRUE(board->hostWrite(id, r)) << c.name;
        }
        sim::Report last{};
        sim::Report got;
        // Reads until 20 ms pass without a report and keeps the last one, because a case may send
        // several requests and the earlier ones can be answered too.
        while (board->hostRead(id, got, 20ms).status == sim::SimDevice::ReadOutcome::Status::Ok) {
            last = got;
        }
        EXPECT_EQ(last[4], sim::kKindError) << c.name;
        EXPECT_EQ(last[5], c.code) << c.name;
    }
    EXPECT_TRUE(chip->transfers().empty());
}

TEST_F(SimBoardHost, FaultsCountMatchingRequestsOnly) {
    // Skip one slave-address query, hit the next two, leave the rest alone.
    sim::Fault f = sim::Fault::error(0x55, 0x05, 2);
    f.skip = 1;
    board->faults().add(f);
    std::vector<uint8_t> kinds;
    // The first 0x05 query uses up the skip, the second and third are hit, and the fourth is past
    // the count of 2. If the 0x03 requests counted, the first of them would already have spent the
    // skip.
    for (int i = 0; i < 4; ++i) {
        exchange(request(0x03, {}));  // not matched: does not count
        kinds.push_back(exchange(request(0x05, {}))[4]);
    }
    EXPECT_EQ(kinds, (std::vector<uint8_t>{0x05, 0xFF, 0xFF, 0x05}));
}

TEST_F(SimBoardHost, UnplugEndsReadsAndKillsOldHandles) {
    // A read on an unplugged board must end with Error; a Timeout would look like a board with
    // nothing to say.
    sim::world().unplug(board);
    sim::Report buf;
    EXPECT_EQ(board->hostRead(id, buf, 10ms).status, sim::SimDevice::ReadOutcome::Status::Error);
    EXPECT_FALSE(board->hostWrite(id, request(0x03, {})));
    sim::world().plug(board);
    EXPECT_FALSE(board->hostWrite(id, request(0x03, {}))) << "a handle from before the unplug stays dead";
    const auto fresh = board->hostOpen();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(board->hostWrite(*fresh, request(0x03, {})));
    board->hostClose(*fresh);
}

TEST_F(SimBoardHost, EveryNewReportIsSignalledEvenWhenTheBoardDidNotLookBetweenReports) {
    auto chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    board->attachI2c(0x70, chip);
    const std::vector<sim::ChipPoint> point = {{.id = 0, .x = 10, .y = 20, .event = 2}};
    sim::Report got{};
    const auto touchReady = [&] {
        return board->hostRead(id, got, 200ms).status == sim::SimDevice::ReadOutcome::Status::Ok &&
               got[4] == sim::kKindTouchReady;
    };
    chip->setTouchPoints(point);
    ASSERT_TRUE(touchReady());

    // The host reads the report; the next one is ready before the host waits for input again.
    std::vector<uint8_t> read = firstTransferReport(1, 46, 0);
    read.push_back(0xF9);
    const sim::Report echo = exchange(request(0x21, read));
    ASSERT_EQ(echo[4], 0x21);
    // Nothing reads from the board between the transfer and this call, so the board has to notice
    // during the transfer that the line was released. Otherwise the new report would look like the
    // old raised line and go unsignalled.
    chip->setTouchPoints(point);
    EXPECT_TRUE(touchReady()) << "the released line was seen, so the new report is a new edge";
}

// ---- A waiting read sleeps until something is due -------------------------------------------

struct IdleCase {
    std::string name;
    // Brings the chip and the board to the state the read then waits in.
    std::function<void(sim::FramedChip& chip, SimBoardHost& host)> arrange;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}

class SimBoardIdle : public SimBoardHost, public ::testing::WithParamInterface<IdleCase> {
public:
    // Public because a case's arrange function calls it from outside the class, where board and id
    // are out of reach.
    bool touchReady(std::chrono::milliseconds wait) {
        sim::Report got{};
        return board->hostRead(id, got, wait).status == sim::SimDevice::ReadOutcome::Status::Ok &&
               got[4] == sim::kKindTouchReady;
    }
};

TEST_P(SimBoardIdle, AReadWithNothingDueLooksOnceAndSleepsThroughItsWait) {
    auto chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    board->attachI2c(0x70, chip);
    GetParam().arrange(*chip, *this);
    // Taken after arrange, so that looks made while setting up the case are not counted.
    const auto before = board->readLooks();
    sim::Report got{};
    EXPECT_EQ(board->hostRead(id, got, 150ms).status, sim::SimDevice::ReadOutcome::Status::Timeout);
    // Looking again every millisecond would make it about 150.
    EXPECT_LE(board->readLooks() - before, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimBoardIdle,
    ::testing::Values(IdleCase{"NothingScripted", [](sim::FramedChip&, SimBoardHost&) {}},
                      IdleCase{"ARaisedLineThatNobodyTakes",
                               [](sim::FramedChip& chip, SimBoardHost& host) {
                                   chip.setTouchPoints({{.id = 0, .x = 10, .y = 20, .event = 0}});
                                   // Takes the signal but leaves the report in the chip. The line
                                   // stays raised, and a level already signalled must not end the
                                   // next read. The cast holds because the test passes itself as
                                   // the host.
                                   ASSERT_TRUE(static_cast<SimBoardIdle&>(host).touchReady(1s));
                               }}),
    [](const auto& row) { return row.param.name; });

TEST_F(SimBoardHost, AReportScriptedWhileTheHostWaitsWakesTheReadAtOnce) {
    auto chip = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
    board->attachI2c(0x70, chip);
    sim::Report got{};
    auto read = std::async(std::launch::async, [&] { return board->hostRead(id, got, 60s); });
    // Makes sure the read is already waiting before the report is scripted; otherwise it could
    // find the report on its first look and prove nothing about waking.
    ASSERT_TRUE(testsupport::waitFor([&] { return board->readsWaiting() == 1; }, 5s));
    const auto scripted = std::chrono::steady_clock::now();
    chip->setTouchPoints({{.id = 0, .x = 10, .y = 20, .event = 0}});
    // get() has to come before got is looked at, because the other thread writes into it.
    EXPECT_EQ(read.get().status, sim::SimDevice::ReadOutcome::Status::Ok);
    EXPECT_EQ(got[4], sim::kKindTouchReady);
    EXPECT_LT(std::chrono::steady_clock::now() - scripted, 10s) << "woken, not found when its minute ran out";
}

}  // namespace

namespace {

TEST_F(SimBoardHost, LogsEveryPinAndSupplyCommandWithTheClockTime) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    // Times are compared relative to this moment, so 7 and 7 + 120 = 127 are expected whatever the
    // clock starts at.
    const std::int64_t start = clock.nowMs();
    exchange(request(0x14, {0, 1, 1}));
    clock.advanceMs(7);
    exchange(request(0x15, {1}));
    clock.advanceMs(120);
    exchange(request(0x14, {1, 0, 1}));
    exchange(request(0x14, {1, 0, 1}));  // the same levels again: still one entry per command
    exchange(request(0x02, {1}));        // not a pin command

    using Command = sim::PinChange::Command;
    // An entry holds the full state after its command: the supply command repeats the pin levels
    // 0, 1, 1, and the pin commands after it show the power still on.
    const struct {
        std::int64_t atMs;
        Command command;
        std::array<std::uint8_t, 3> pins;
        bool power;
    } expected[] = {
        {0, Command::Pins, {0, 1, 1}, false},
        {7, Command::Power, {0, 1, 1}, true},
        {127, Command::Pins, {1, 0, 1}, true},
        {127, Command::Pins, {1, 0, 1}, true},
    };
    const std::vector<sim::PinChange> log = board->pinLog();
    ASSERT_EQ(log.size(), std::size(expected));
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].atMs - start, expected[i].atMs);
        EXPECT_EQ(log[i].command, expected[i].command);
        EXPECT_EQ(log[i].pins, expected[i].pins);
        EXPECT_EQ(log[i].power, expected[i].power);
    }
    board->clearPinLog();
    EXPECT_TRUE(board->pinLog().empty());
}

}  // namespace
