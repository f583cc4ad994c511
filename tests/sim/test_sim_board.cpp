// The simulated board's own checks of what the host sends, and the fault plan's counting.

#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace std::chrono_literals;

sim::Report request(uint8_t command, std::initializer_list<uint8_t> payload) {
    const std::vector<uint8_t> p(payload);
    sim::Report r = sim::makeReply(command, p);  // same framing in both directions
    r[1] = 0xFF;
    r[2] = 0xFF;
    sim::seal(r);
    return r;
}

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

TEST_F(SimBoardHost, FaultsCountMatchingRequestsOnly) {
    // Skip one slave-address query, hit the next two, leave the rest alone.
    sim::Fault f = sim::Fault::error(0x55, 0x05, 2);
    f.skip = 1;
    board->faults().add(f);
    std::vector<uint8_t> kinds;
    for (int i = 0; i < 4; ++i) {
        exchange(request(0x03, {}));  // not matched: does not count
        kinds.push_back(exchange(request(0x05, {}))[4]);
    }
    EXPECT_EQ(kinds, (std::vector<uint8_t>{0x05, 0xFF, 0xFF, 0x05}));
}

TEST_F(SimBoardHost, UnplugEndsReadsAndKillsOldHandles) {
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

}  // namespace
