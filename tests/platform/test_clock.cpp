#include "platform/Clock.h"
#include "platform/Event.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

using platform::WaitResult;
using SteadyClock = std::chrono::steady_clock;

TEST(VirtualClock, DelaysMoveTimeAndAreRecorded) {
    platform::VirtualClock vc;
    platform::ScopedClock scope(vc);
    const auto start = platform::clock().nowMs();
    platform::delayMs(500);
    platform::delayMs(17000);
    EXPECT_EQ(platform::clock().nowMs() - start, 17500);
    EXPECT_EQ(vc.totalDelayedMs(), 17500);
    EXPECT_EQ(vc.delays(), (std::vector<std::int64_t>{500, 17000}));
}

TEST(VirtualClock, WaitsOfZeroOrLessAreSkipped) {
    platform::VirtualClock vc;
    for (std::int64_t ms : {0LL, -1LL, -100000LL}) {
        vc.delayMs(ms);
    }
    EXPECT_EQ(vc.nowMs(), 0);
    EXPECT_TRUE(vc.delays().empty());
}

TEST(VirtualClock, AdvanceMovesTimeWithoutRecordingADelay) {
    platform::VirtualClock vc;
    vc.advanceMs(40);
    EXPECT_EQ(vc.nowMs(), 40);
    EXPECT_EQ(vc.totalDelayedMs(), 0);
}

TEST(VirtualClock, ActionsRunAtTheirMomentWhileTimeMovesPastThem) {
    platform::VirtualClock vc;
    std::vector<std::int64_t> seenAt;
    vc.callAfterMs(300, [&] { seenAt.push_back(vc.nowMs()); });
    vc.callAfterMs(100, [&] { seenAt.push_back(vc.nowMs()); });
    vc.delayMs(250);
    EXPECT_EQ(seenAt, (std::vector<std::int64_t>{100}));
    vc.advanceMs(250);
    EXPECT_EQ(seenAt, (std::vector<std::int64_t>{100, 300}));
    EXPECT_EQ(vc.nowMs(), 500);
}

TEST(ScopedClock, RestoresTheRealClock) {
    platform::Clock* before = &platform::clock();
    {
        platform::VirtualClock vc;
        platform::ScopedClock scope(vc);
        EXPECT_EQ(&platform::clock(), &vc);
    }
    EXPECT_EQ(&platform::clock(), before);
}

TEST(RealClock, WaitsAtLeastTheTimeAskedAndSkipsNonPositive) {
    platform::RealClock rc;
    // A negative wait taken as unsigned would last for weeks; skipped, it returns at once. The
    // bound only tells a skip from a hang on a loaded machine.
    const auto t0 = SteadyClock::now();
    rc.delayMs(-100000);
    rc.delayMs(0);
    EXPECT_LT(SteadyClock::now() - t0, std::chrono::seconds(10));
    const auto t1 = SteadyClock::now();
    rc.delayMs(3);
    EXPECT_GE(SteadyClock::now() - t1, std::chrono::milliseconds(3));
    std::stop_source source;
    const auto t2 = SteadyClock::now();
    EXPECT_TRUE(rc.delayMs(3, source.get_token()));
    EXPECT_GE(SteadyClock::now() - t2, std::chrono::milliseconds(3));
}

// ---- Waits that a stop request ends, on the real clock --------------------------------------------

struct StopCase {
    std::string name;
    // The wait; true when it ended because of the stop.
    std::function<bool(std::stop_token)> wait;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopEndsAWait : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopEndsAWait, WithinFiftyMillisecondsOfTheRequest) {
    std::stop_source source;
    const auto started = SteadyClock::now();
    auto waiter = std::async(std::launch::async, [&] {
        const bool stopped = GetParam().wait(source.get_token());
        return std::pair{stopped, SteadyClock::now()};
    });
    // Let the wait get well under way; the stop must cut it short, not find it not yet begun.
    testsupport::waitFor([&] { return SteadyClock::now() - started >= 20ms; }, 1s);
    const auto requested = SteadyClock::now();
    source.request_stop();
    const auto [stopped, ended] = waiter.get();
    EXPECT_TRUE(stopped);
    EXPECT_LT(ended - requested, 50ms);
}

TEST_P(StopEndsAWait, AtOnceWhenTheRequestCameFirst) {
    std::stop_source source;
    source.request_stop();
    const auto started = SteadyClock::now();
    EXPECT_TRUE(GetParam().wait(source.get_token()));
    EXPECT_LT(SteadyClock::now() - started, 50ms);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, StopEndsAWait,
    ::testing::Values(StopCase{"EraseDelay3000ms",
                               [](std::stop_token stop) {
                                   return !platform::RealClock().delayMs(3000, stop);
                               }},
                      StopCase{"ProcessClockDelay3000ms",
                               [](std::stop_token stop) { return !platform::delayMs(3000, stop); }},
                      StopCase{"ArrivalEventWait10s",
                               [](std::stop_token stop) {
                                   platform::Event arrival(true, false);
                                   return arrival.waitMs(10000, stop) == WaitResult::Stopped;
                               }}),
    [](const auto& row) { return row.param.name; });

// ---- Event waits on the virtual clock -------------------------------------------------------------

struct VirtualWaitCase {
    std::string name;
    // Arranges who sets the event, and when.
    std::function<void(platform::VirtualClock&, platform::Event&, std::jthread& helper)> arrange;
    std::int64_t timeoutMs;
    WaitResult result;
    std::int64_t endsAtMs;
};

void PrintTo(const VirtualWaitCase& c, std::ostream* os) {
    *os << c.name;
}

class EventWaitOnTheVirtualClock : public ::testing::TestWithParam<VirtualWaitCase> {};

TEST_P(EventWaitOnTheVirtualClock, EndsAtItsVirtualMomentInNoRealTime) {
    const VirtualWaitCase& c = GetParam();
    platform::VirtualClock vc;
    platform::ScopedClock scope(vc);
    platform::Event event(true, false);
    std::jthread helper;  // joined before the event and the clock go
    c.arrange(vc, event, helper);
    const auto started = SteadyClock::now();
    EXPECT_EQ(event.waitMs(c.timeoutMs, {}), c.result);
    EXPECT_LT(SteadyClock::now() - started, 100ms);
    EXPECT_EQ(vc.nowMs(), c.endsAtMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventWaitOnTheVirtualClock,
    ::testing::Values(
        VirtualWaitCase{"NobodySetsIt", [](auto&, auto&, auto&) {}, 10000, WaitResult::TimedOut, 10000},
        VirtualWaitCase{"SetBefore", [](auto&, platform::Event& e, auto&) { e.set(); }, 10000,
                        WaitResult::Signalled, 0},
        VirtualWaitCase{"AnActorSetsItAfterTwoSeconds",
                        [](platform::VirtualClock& vc, platform::Event& e, auto&) {
                            vc.callAfterMs(2000, [&e] { e.set(); });
                        },
                        10000, WaitResult::Signalled, 2000},
        VirtualWaitCase{"TheActorComesTooLate",
                        [](platform::VirtualClock& vc, platform::Event& e, auto&) {
                            vc.callAfterMs(12000, [&e] { e.set(); });
                        },
                        10000, WaitResult::TimedOut, 10000},
        // The actor's deed reaches the event through another thread, as a device notice does
        // through the monitor's thread: the pending work holds time until it has arrived.
        VirtualWaitCase{"AnActorHandsTheSetToAnotherThread",
                        [](platform::VirtualClock& vc, platform::Event& e, std::jthread& helper) {
                            vc.callAfterMs(3000, [&e, &helper] {
                                helper = std::jthread([&e, work = platform::PendingWork()] {
                                    std::this_thread::sleep_for(5ms);  // the other thread is slow
                                    e.set();
                                });
                            });
                        },
                        10000, WaitResult::Signalled, 3000}),
    [](const auto& row) { return row.param.name; });

TEST(VirtualClock, TimeStopsAtEachWaitersDeadlineUntilThatWaiterHasGone) {
    platform::VirtualClock vc;
    platform::ScopedClock scope(vc);
    platform::Event never(true, false);
    std::size_t waitingAtSevenSeconds = 0;
    vc.callAfterMs(7000, [&] { waitingAtSevenSeconds = vc.waiting(); });
    // Both waits begin while time stands still, then time moves by itself.
    vc.setAutoAdvance(false);
    auto longWait = std::async(std::launch::async, [&] { return never.waitMs(10000, {}); });
    auto shortWait = std::async(std::launch::async, [&] { return never.waitMs(5000, {}); });
    ASSERT_TRUE(testsupport::waitFor([&] { return vc.waiting() == 2; }, 5s));
    vc.setAutoAdvance(true);
    EXPECT_EQ(shortWait.get(), WaitResult::TimedOut);
    EXPECT_EQ(longWait.get(), WaitResult::TimedOut);
    EXPECT_EQ(waitingAtSevenSeconds, 1u) << "the five-second wait ended before time went on";
    EXPECT_EQ(vc.nowMs(), 10000);
}

TEST(VirtualClock, WithoutAutoAdvanceAWaitLastsUntilTheTestMovesTimeOrStops) {
    platform::VirtualClock vc;
    vc.setAutoAdvance(false);
    platform::ScopedClock scope(vc);
    platform::Event never(true, false);
    auto eventWait = std::async(std::launch::async, [&] { return never.waitMs(10000, {}); });
    std::stop_source stopDelay;
    auto delay =
        std::async(std::launch::async, [&] { return platform::delayMs(500, stopDelay.get_token()); });
    ASSERT_TRUE(testsupport::waitFor([&] { return vc.waiting() == 2; }, 5s));

    vc.advanceMs(9999);
    EXPECT_EQ(delay.get(), true) << "the delay's 500 ms have passed";
    EXPECT_EQ(vc.waiting(), 1u) << "the event wait's 10 s have not";
    vc.advanceMs(1);
    EXPECT_EQ(eventWait.get(), WaitResult::TimedOut);

    auto stopped =
        std::async(std::launch::async, [&] { return platform::delayMs(500, stopDelay.get_token()); });
    ASSERT_TRUE(testsupport::waitFor([&] { return vc.waiting() == 1; }, 5s));
    stopDelay.request_stop();
    EXPECT_FALSE(stopped.get());
    EXPECT_EQ(vc.nowMs(), 10000);
}

}  // namespace
