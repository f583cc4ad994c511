/*
 * Tests timed waits on two clocks: VirtualClock, whose time moves through waits and explicit
 * calls, and RealClock, which really sleeps. ScopedClock makes a virtual clock the one that
 * platform::clock(), platform::delayMs and Event waits use. Tests with several threads start a
 * wait, poll waiting() until it is asleep, then move time, set the event or request a stop, and
 * only then collect the result. Limits in real time merely tell a prompt return from a hang.
 */
#include "platform/Clock.h"
#include "platform/Event.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

using platform::WaitResult;
using SteadyClock = std::chrono::steady_clock;

TEST(VirtualClock, DelaysMoveTimeAndAreRecorded) {
    platform::VirtualClock vc;
    // Declared after the clock and so destroyed before it: the previous clock is back in place
    // before vc goes.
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
    // A negative wait added to the time would have moved it backwards.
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
    // Registered before the earlier action, so the order seen below comes from the moments and not
    // from the registration.
    vc.callAfterMs(300, [&] { seenAt.push_back(vc.nowMs()); });
    vc.callAfterMs(100, [&] { seenAt.push_back(vc.nowMs()); });
    vc.delayMs(250);
    // The delay ends at 250, yet the action saw 100: time stops at the moment of each action on
    // its way. The one at 300 is not due yet.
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
    // With a token, delayMs returns true when the whole time has passed and false when a stop cut
    // it short. No stop is requested here.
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
    // With the default policy the call could be put off until get(), and the wait would then begin
    // only after the stop.
    auto waiter = std::async(std::launch::async, [&] {
        const bool stopped = GetParam().wait(source.get_token());
        // The end is timed on the waiting thread, so a slow wake-up of the test's own thread is
        // not counted.
        return std::pair{stopped, SteadyClock::now()};
    });
    // Let the wait get well under way; the stop must cut it short, not find it not yet begun.
    testsupport::waitFor([&] { return SteadyClock::now() - started >= 20ms; }, 1s);
    const auto requested = SteadyClock::now();
    source.request_stop();
    const auto [stopped, ended] = waiter.get();
    EXPECT_TRUE(stopped);
    // The shortest wait in the table lasts 3 seconds, so one that ran to its end could not pass.
    EXPECT_LT(ended - requested, 50ms);
}

// No later request comes to wake the wait, so it has to look at the token before it sleeps.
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
                                   // Negated because delayMs is true for a full wait, while the
                                   // case reports true for a stop.
                                   return !platform::RealClock().delayMs(3000, stop);
                               }},
                      StopCase{"ProcessClockDelay3000ms",
                               [](std::stop_token stop) { return !platform::delayMs(3000, stop); }},
                      StopCase{"ArrivalEventWait10s",
                               [](std::stop_token stop) {
                                   // Nobody sets this event, so only the stop or the ten seconds
                                   // can end the wait.
                                   platform::Event arrival(true, false);
                                   return arrival.waitMs(10000, stop) == WaitResult::Stopped;
                               }},
                      StopCase{"RealClockWatchWithoutMoment",
                               [](std::stop_token stop) {
                                   std::mutex mutex;
                                   std::condition_variable_any changed;
                                   // waitUntil is called with the mutex held, as a wait on a
                                   // condition variable requires. Nobody notifies changed here, so
                                   // the stop request itself must wake the wait.
                                   std::unique_lock lock(mutex);
                                   return platform::RealClock().waitUntil(lock, changed, std::nullopt, stop,
                                                                          [] { return false; }) ==
                                          WaitResult::Stopped;
                               }}),
    [](const auto& row) { return row.param.name; });

// ---- Event waits on the virtual clock -------------------------------------------------------------

struct VirtualWaitCase {
    std::string name;
    // Arranges who sets the event, and when.
    std::function<void(platform::VirtualClock&, platform::Event&, std::jthread& helper)> arrange;
    std::int64_t timeoutMs;
    WaitResult result;
    // The virtual time when the wait returns: the moment of the set, or the timeout if that comes
    // first.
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
    // Ten virtual seconds must not cost real ones. The bound leaves room for the 5 ms that one
    // helper thread really sleeps.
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
                            // 12000 lies beyond the wait's end, so time stops at 10000 with the
                            // action still to come.
                            vc.callAfterMs(12000, [&e] { e.set(); });
                        },
                        10000, WaitResult::TimedOut, 10000},
        // The actor's deed reaches the event through another thread, as a device notice does
        // through the monitor's thread: the pending work holds time until it has arrived.
        VirtualWaitCase{"AnActorHandsTheSetToAnotherThread",
                        [](platform::VirtualClock& vc, platform::Event& e, std::jthread& helper) {
                            vc.callAfterMs(3000, [&e, &helper] {
                                // The pending work is created in the capture, before the new
                                // thread starts. Created inside the body, it could come too late:
                                // time might run on to the timeout at 10000 before the thread got
                                // going. It ends with the lambda, after the set.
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
    // If time moved before both were asleep, the first wait could carry it to its own end, and the
    // second would then count from there.
    ASSERT_TRUE(testsupport::waitFor([&] { return vc.waiting() == 2; }, 5s));
    vc.setAutoAdvance(true);
    EXPECT_EQ(shortWait.get(), WaitResult::TimedOut);
    EXPECT_EQ(longWait.get(), WaitResult::TimedOut);
    // Time goes to 5000, where the short wait ends and leaves, then to 7000, where the action
    // counts one waiter, then to 10000.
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

    // Far past the delay's 500 ms but one short of the event wait's 10000, so only the delay may
    // end.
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
    // The second delay would have ended at 10500; a stopped wait leaves the time where it was.
    EXPECT_EQ(vc.nowMs(), 10000);
}

TEST(VirtualClock, AnAutoResetEventSetWhileItsWaiterSleepsIsTakenOnceAndEndsTheWait) {
    platform::VirtualClock vc;
    vc.setAutoAdvance(false);
    platform::ScopedClock scope(vc);
    platform::Event event(false, false);
    auto wait = std::async(std::launch::async, [&] { return event.waitMs(10000, {}); });
    ASSERT_TRUE(testsupport::waitFor([&] { return vc.waiting() == 1; }, 5s));
    // This event resets when a wait takes it. If the set were used up without the sleeper being
    // told, the sleeper would go on to its timeout.
    event.set();
    // A plain get() would hang if the set were lost.
    const bool ended = wait.wait_for(5s) == std::future_status::ready;
    if (!ended) {
        // A future from std::async blocks in its destructor until its thread ends, so the wait
        // must be let go before the assertion below can leave the test.
        vc.advanceMs(10000);  // so the test ends either way
    }
    ASSERT_TRUE(ended) << "the set was taken and lost";
    EXPECT_EQ(wait.get(), WaitResult::Signalled);
    EXPECT_FALSE(event.isSet()) << "taken by the wait";
    EXPECT_EQ(vc.nowMs(), 0);
}

TEST(RealClock, AWatchEndsAtItsMomentOfTheClock) {
    platform::RealClock rc;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::unique_lock lock(mutex);
    const auto started = SteadyClock::now();
    EXPECT_EQ(rc.waitUntil(lock, changed, rc.nowMs() + 30, {}, [] { return false; }), WaitResult::TimedOut);
    // One millisecond less than asked, because nowMs counts whole ones: read at 5.9 it can give 5,
    // and a wait until 35 then lasts only 29.1.
    EXPECT_GE(SteadyClock::now() - started, 29ms);
    EXPECT_EQ(rc.waitUntil(lock, changed, rc.nowMs() - 1, {}, [] { return false; }), WaitResult::TimedOut)
        << "a moment gone only looks";
    // The condition is looked at before any sleep, so the minute is not waited out.
    EXPECT_EQ(rc.waitUntil(lock, changed, rc.nowMs() + 60000, {}, [] { return true; }),
              WaitResult::Signalled);
}

// ---- A watcher's wait on the virtual clock --------------------------------------------------------

struct WatchCase {
    std::string name;
    std::optional<std::int64_t> atMs;
    // What happens once the watcher waits: the test or another thread moves time, or sets what it
    // watches for, or requests its stop.
    std::function<void(platform::VirtualClock&, std::atomic<bool>& ready, std::stop_source&)> then;
    WaitResult result;
    std::int64_t endsAtMs;
};

void PrintTo(const WatchCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchOnTheVirtualClock : public ::testing::TestWithParam<WatchCase> {};

TEST_P(WatchOnTheVirtualClock, EndsOnlyWhenOthersMoveTimeToItsMoment) {
    const WatchCase& c = GetParam();
    platform::VirtualClock vc;  // time moves by itself for waits that are not watches
    std::mutex mutex;
    std::condition_variable_any changed;
    std::atomic<bool> ready{false};
    std::stop_source stop;
    // The time of its last look, which is when it found the wait over: once it has gone, time may
    // move on at once.
    std::atomic<std::int64_t> lastLook{-1};
    auto watch = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex);
        return vc.waitUntil(lock, changed, c.atMs, stop.get_token(), [&] {
            // Runs at each look, so the value left at the end is the virtual time at which the
            // wait was found to be over.
            lastLook = vc.nowMs();
            return ready.load();
        });
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return vc.waiting() == 1; }, 5s));
    EXPECT_EQ(vc.nowMs(), 0) << "a watcher alone does not move time";
    c.then(vc, ready, stop);
    {
        std::lock_guard lock(mutex);  // so the notification cannot come between its look and its sleep
    }
    changed.notify_all();
    // Bounded, so that a missed wake-up is reported as a failure here; get() below would wait for
    // it without end.
    ASSERT_EQ(watch.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(watch.get(), c.result);
    EXPECT_EQ(lastLook.load(), c.endsAtMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchOnTheVirtualClock,
    ::testing::Values(WatchCase{"WhatItWatchesForHappens", 500,
                                [](platform::VirtualClock&, std::atomic<bool>& ready, std::stop_source&) {
                                    ready = true;
                                },
                                WaitResult::Signalled, 0},
                      WatchCase{"TheTestMovesTimePastItsMoment", 500,
                                [](platform::VirtualClock& vc, std::atomic<bool>&, std::stop_source&) {
                                    // 499 stops one short of the moment, and the next step of 2
                                    // jumps over it. The watcher does not hold time at 500, so it
                                    // looks at 501.
                                    vc.advanceMs(499);
                                    vc.advanceMs(2);
                                },
                                WaitResult::TimedOut, 501},
                      // A waiter of its own moves time on, and stops at the watcher's moment on its way.
                      WatchCase{"AnotherWaitPassesItsMoment", 500,
                                [](platform::VirtualClock& vc, std::atomic<bool>&, std::stop_source&) {
                                    // The watch uses vc directly, but an Event waits on the
                                    // process clock, so vc must be that clock for this wait to
                                    // move its time.
                                    platform::ScopedClock scope(vc);
                                    platform::Event never(true, false);
                                    EXPECT_EQ(never.waitMs(10000, {}), WaitResult::TimedOut);
                                },
                                WaitResult::TimedOut, 500},
                      WatchCase{"WithoutAMomentTimeDoesNotEndIt", std::nullopt,
                                [](platform::VirtualClock& vc, std::atomic<bool>&, std::stop_source& stop) {
                                    vc.advanceMs(3600000);
                                    // Requested after the hour has passed, so the last look falls
                                    // at 3600000 and shows that the time alone did not end the
                                    // watch.
                                    stop.request_stop();
                                },
                                WaitResult::Stopped, 3600000}),
    [](const auto& row) { return row.param.name; });

}  // namespace
