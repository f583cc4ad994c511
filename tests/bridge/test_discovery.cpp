// Finding, opening and closing the board; arrival and removal notices; the root-hub check.

#include "BridgeTest.h"
#include "platform/Clock.h"
#include "platform/Event.h"

#include <atomic>
#include <mutex>
#include <string>

#ifndef TACTILAB_FIXTURES
#error "TACTILAB_FIXTURES must name the fixture folder"
#endif

namespace bridgetest {
namespace {

constexpr uint16_t kOtherVid = 0x1234;
constexpr uint16_t kOtherPid = 0x5678;

// Which board answered: the one whose log holds the request.
std::size_t requestsOf(const std::shared_ptr<sim::SimBoard>& b) {
    return b->log().count(sim::LogEntry::Kind::Request);
}

TEST_F(BridgeTest, OpensTheFirstMatchingBoard) {
    auto second = sim::world().addBoard();
    auto other = sim::world().addBoard({kOtherVid, kOtherPid});
    uint32_t found = 0;
    EXPECT_EQ(KV_GetNumDevices(&found), 0);
    EXPECT_EQ(found, 1u) << "a presence flag, not a count";
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(KV_SetInterface(0, 1), 0);
    EXPECT_EQ(requestsOf(board), 1u);
    EXPECT_EQ(requestsOf(second), 0u);

    // With the first one gone the second is the first match.
    sim::world().unplug(board);
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(KV_SetInterface(0, 1), 0);
    EXPECT_EQ(requestsOf(second), 1u);
    EXPECT_EQ(requestsOf(other), 0u);
}

TEST_F(BridgeTest, NewIdsFindOnlyBoardsWithThem) {
    auto other = sim::world().addBoard({kOtherVid, kOtherPid});
    KV_SetUsbPidVid(kOtherPid, kOtherVid);
    uint32_t pid = 0, vid = 0;
    KV_GetUsbPidVid(&pid, &vid);
    EXPECT_EQ(pid, kOtherPid);
    EXPECT_EQ(vid, kOtherVid);

    uint32_t found = 0;
    KV_GetNumDevices(&found);
    EXPECT_EQ(found, 1u);
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(KV_SetInterface(0, 1), 0);
    EXPECT_EQ(requestsOf(other), 1u);
    EXPECT_EQ(requestsOf(board), 0u);

    sim::world().remove(other);
    found = 7;
    KV_GetNumDevices(&found);
    EXPECT_EQ(found, 0u);
    uint32_t token = 0xDEADBEEF;
    EXPECT_EQ(KV_OpenDevice(0, &token), 0);
    EXPECT_EQ(token, 0xDEADBEEFu) << "nothing found: the handle stays as it was";
}

TEST_F(BridgeTest, NoBoardsAtAll) {
    sim::world().clear();
    uint32_t found = 5;
    EXPECT_EQ(KV_GetNumDevices(&found), 0);
    EXPECT_EQ(found, 0u);
    uint32_t token = 0x1111;
    EXPECT_EQ(KV_OpenDevice(0, &token), 0);
    EXPECT_EQ(token, 0x1111u);
    EXPECT_EQ(KV_Brodix_Power_Ctrl(0, 1), 6);
}

TEST_F(BridgeTest, IdsReturnToTheDefaultsWhenTheLibraryStartsAgain) {
    KV_SetUsbPidVid(kOtherPid, kOtherVid);
    Hidbridge_Shutdown();
    uint32_t pid = 0, vid = 0;
    KV_GetUsbPidVid(&pid, &vid);
    EXPECT_EQ(pid, 0x81B9u);
    EXPECT_EQ(vid, 0x10C4u);
}

TEST_F(BridgeTest, OpeningAgainClosesTheEarlierDevice) {
    const uint32_t first = open();
    ASSERT_NE(first, 0u);
    const uint32_t second = open();
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(waitFor([&] { return board->openCount() == 1; }));
    EXPECT_EQ(KV_SetInterface(0, 1), 0);
    KV_CloseDevice();
    EXPECT_TRUE(waitFor([&] { return board->openCount() == 0; }));
}

TEST_F(BridgeTest, CloseWithNothingOpenReturnsAtOnce) {
    HB_Timings t = testTimings();
    t.closeWaitMs = 60000;
    Hidbridge_SetTimings(&t);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KV_CloseDevice(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "the close's minute was waited out";
}

// A read that can be cut short ends before the close returns, and the device with it; one that
// cannot (as with a hidraw read) keeps the device alive until it returns, while the close itself
// waits no longer than its bound. Nothing but the close or a report ends the read here: its own
// wait is a minute.
struct BlockedReadCase {
    std::string name;
    bool cancellable;
};

void PrintTo(const BlockedReadCase& c, std::ostream* os) {
    *os << c.name;
}

class CloseDuringRead : public BridgeTest, public ::testing::WithParamInterface<BlockedReadCase> {};

TEST_P(CloseDuringRead, IsSafeAndBounded) {
    const bool cancellable = GetParam().cancellable;
    HB_Timings t = testTimings();
    t.readWaitMs = 60000;
    // Cut short, the read ends the close's wait; otherwise the close gives up after its bound.
    t.closeWaitMs = cancellable ? 60000 : 100;
    Hidbridge_SetTimings(&t);
    board->setCancellableReads(cancellable);
    ASSERT_NE(open(), 0u);
    ASSERT_TRUE(waitFor([&] { return board->readsWaiting() == 1; })) << "the reader sits in a read";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KV_CloseDevice(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a wait of a minute ran out";
    EXPECT_EQ(KV_SetInterface(0, 1), 6) << "closed: nothing is written";
    if (cancellable) {
        EXPECT_EQ(board->readsWaiting(), 0u) << "the read ended before the close returned";
        EXPECT_EQ(board->openCount(), 0u);
    } else {
        EXPECT_EQ(board->readsWaiting(), 1u) << "the close did not wait for the read";
        EXPECT_EQ(board->openCount(), 1u) << "the read holds the device";
        board->sendInput(sim::Report{});
        EXPECT_TRUE(waitFor([&] { return board->openCount() == 0; }))
            << "the device is closed once the read is over";
        board->setCancellableReads(true);  // the library's shutdown ends the reads of the next open
    }

    ASSERT_NE(open(), 0u);
    EXPECT_EQ(KV_SetInterface(0, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Reads, CloseDuringRead,
                         ::testing::Values(BlockedReadCase{"Cancellable", true},
                                           BlockedReadCase{"RunsToItsEnd", false}),
                         [](const auto& p) { return p.param.name; });

struct Notices {
    std::mutex mutex;
    std::vector<int> seen;
    static void record(void* context, int arrived) {
        auto* self = static_cast<Notices*>(context);
        std::lock_guard lock(self->mutex);
        self->seen.push_back(arrived);
    }
    std::vector<int> get() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

TEST_F(BridgeTest, NotificationRegistration) {
    Notices notices;
    EXPECT_EQ(UnregisterNotification(), 0) << "nothing registered";
    EXPECT_EQ(RegisterNotification(nullptr, nullptr, "TouchEvent"), 0) << "no callback, no registration";
    EXPECT_EQ(UnregisterNotification(), 0);

    ASSERT_EQ(RegisterNotification(Notices::record, &notices, "TouchEvent"), 1);
    auto extra = sim::world().addBoard();
    sim::world().remove(extra);
    ASSERT_TRUE(waitFor([&] { return notices.get().size() == 2; }));
    EXPECT_EQ(notices.get(), (std::vector<int>{1, 0}));

    EXPECT_EQ(UnregisterNotification(), 1);
    EXPECT_EQ(UnregisterNotification(), 0) << "the second unregistration finds nothing";
    sim::world().addBoard();
    // Unregistered: the monitor thread is gone, so no notice can come any more.
    EXPECT_EQ(notices.get().size(), 2u);
}

// A flow waits on the virtual clock for a board that comes back after a while: the arrival notice
// reaches it through the monitor's thread at the virtual moment of the return, in no real time.
TEST_F(BridgeTest, AnArrivalWaitOnTheVirtualClockEndsWhenTheBoardComesBack) {
    platform::VirtualClock vc;
    platform::ScopedClock scope(vc);
    platform::Event arrived(true, false);
    ASSERT_EQ(RegisterNotification(
                  [](void* event, int isArrival) {
                      if (isArrival != 0) {
                          static_cast<platform::Event*>(event)->set();
                      }
                  },
                  &arrived, ""),
              1);
    sim::world().unplug(board);
    vc.callAfterMs(2500, [this] { sim::world().plug(board); });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(arrived.waitMs(10000, {}), platform::WaitResult::Signalled);
    EXPECT_EQ(vc.nowMs(), 2500);
    // The notice's trip through the monitor's thread takes no simulated time, and far less real time
    // than the 2.5 s a wait in real time would take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(UnregisterNotification(), 1);
}

TEST_F(BridgeTest, RootHubCheckOnTheSimulatedBus) {
    EXPECT_EQ(KV_Get_USBDevice(), 1);
    board->setOnRootHubPort(false);
    EXPECT_EQ(KV_Get_USBDevice(), 0) << "behind a hub is not found";
    KV_SetUsbPidVid(kOtherPid, kOtherVid);
    EXPECT_EQ(KV_Get_USBDevice(), 0);
}

struct SysfsCase {
    std::string tree;
    uint16_t vid;
    uint16_t pid;
    int expected;
};

void PrintTo(const SysfsCase& c, std::ostream* os) {
    *os << c.tree << " " << std::hex << c.vid << ":" << c.pid;
}

class RootHubSysfs : public BridgeTest, public ::testing::WithParamInterface<SysfsCase> {};

TEST_P(RootHubSysfs, FindsOnlyBoardsOnRootPorts) {
    const auto& c = GetParam();
    const std::string root = std::string(TACTILAB_FIXTURES) + "/sysfs/" + c.tree;
    Hidbridge_SetUsbSysfsRoot(root.c_str());
    KV_SetUsbPidVid(c.pid, c.vid);
    EXPECT_EQ(KV_Get_USBDevice(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, RootHubSysfs,
    ::testing::Values(SysfsCase{"root-port", 0x10C4, 0x81B9, 1},   // 2-1 on bus 2's root hub
                      SysfsCase{"behind-hub", 0x10C4, 0x81B9, 0},  // 1-1.4 behind a hub on 1-1
                      SysfsCase{"other-ids", 0x10C4, 0x81B9, 0},   // only a mouse on 1-2
                      SysfsCase{"other-ids", 0x046D, 0xC52B, 1},   // ... which its own ids find
                      SysfsCase{"bus-11", 0x10C4, 0x81B9, 0},      // beyond the ten buses searched
                      SysfsCase{"missing", 0x10C4, 0x81B9, 0}),    // no tree at all
    [](const auto& p) {
        std::string name = p.param.tree + "_" + std::to_string(p.param.expected);
        for (auto& ch : name) {
            ch = ch == '-' ? '_' : ch;
        }
        return name;
    });

}  // namespace
}  // namespace bridgetest
