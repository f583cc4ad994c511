/*
 * Checks the periodic timer in three layers: the pure calculation of the next due time, the real
 * timer with its own thread, and the manual timer whose ticks the test fires itself. Tests of the
 * real timer avoid exact times where they can: they wait for tick counts or for running() to
 * change. Where a stop must meet a tick in progress, two events hold the tick: inTick says it has
 * begun, release lets it end.
 */
#include "platform/Event.h"
#include "platform/PeriodicTimer.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using platform::ManualTimer;
using platform::PeriodicTimer;
using SteadyClock = std::chrono::steady_clock;

// ---- When the next tick comes ---------------------------------------------------------------------

struct DueCase {
    std::string name;
    int endedAtMs;  // the tick due at 100 ms ended here
    int nextAtMs;
};

class NextDue : public ::testing::TestWithParam<DueCase> {};

// The period is 10 ms and the tick was due at 100 ms. Ending at 137 has passed the boundaries 110,
// 120 and 130, so the next is 140. The result must lie strictly after the end, so ending at 110
// gives 120. Ending at 95, before the due time, still moves on to 110; otherwise the tick due at
// 100 would run twice.
TEST_P(NextDue, IsTheFirstPeriodBoundaryAfterTheTickEnded) {
    const auto origin = SteadyClock::time_point{};
    const auto due = origin + 100ms;
    const auto ended = origin + std::chrono::milliseconds(GetParam().endedAtMs);
    EXPECT_EQ(PeriodicTimer::nextDue(due, ended, 10ms),
              origin + std::chrono::milliseconds(GetParam().nextAtMs));
}

INSTANTIATE_TEST_SUITE_P(Cases, NextDue,
                         ::testing::Values(DueCase{"WithinItsPeriod", 101, 110},
                                           DueCase{"EndingOnTheNextBoundaryMissesIt", 110, 120},
                                           DueCase{"OverrunningThreePeriodsSkipsThem", 137, 140},
                                           DueCase{"WokenEarly", 95, 110}),
                         [](const auto& row) { return row.param.name; });

// ---- The timer's thread ---------------------------------------------------------------------------

// Records when each tick starts and ends, and how many run at once.
struct TickLog {
    std::mutex mutex;
    std::vector<std::pair<SteadyClock::time_point, SteadyClock::time_point>> ticks;
    std::atomic<int> active{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> count{0};

    // Runs work as one logged tick.
    template <typename Work>
    void tick(Work work) {
        const int now = ++active;
        int most = mostAtOnce.load();
        // Raises the maximum without a lock. A failed exchange reloads most with the stored value,
        // so the loop ends once the swap succeeds or another thread has recorded a value at least
        // as high.
        while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
        }
        const auto start = SteadyClock::now();
        // The work gets the number of ticks finished so far, which is a zero-based index as long
        // as ticks do not overlap.
        work(count.load());
        const auto end = SteadyClock::now();
        {
            std::lock_guard lock(mutex);
            ticks.emplace_back(start, end);
        }
        --active;
        // Raised last, after the entry is stored: a test that sees count reach n can rely on n
        // entries in ticks.
        ++count;
    }
};

TEST(PeriodicTimer, ATickThatOverrunsIsNeitherOverlappedNorFollowedByABurst) {
    constexpr auto kPeriod = 5ms;
    constexpr int kOverrunning = 2;
    TickLog log;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(kPeriod, [&] {
        log.tick([&](int index) {
            if (index == kOverrunning) {
                std::this_thread::sleep_for(kPeriod * 12);  // twelve periods of work in one tick
            }
        });
    }));
    // Eight finished ticks: indices 0 and 1, the long one at index 2, and five after it to fill
    // the window examined below.
    ASSERT_TRUE(testsupport::waitFor([&] { return log.count >= kOverrunning + 6; }, 10s));
    timer.stop();

    EXPECT_EQ(log.mostAtOnce, 1);
    std::lock_guard lock(log.mutex);
    const auto overrunEnd = log.ticks[kOverrunning].second;
    // Catching up would run the twelve missed ticks back to back; skipping them leaves at most the
    // period boundaries of the window.
    const auto inWindow = std::count_if(log.ticks.begin(), log.ticks.end(), [&](const auto& t) {
        return t.first >= overrunEnd && t.first <= overrunEnd + 2 * kPeriod;
    });
    // The window is 10 ms long and includes both ends, so it can hold three boundaries 5 ms apart,
    // at 0, 5 and 10 ms.
    EXPECT_LE(inWindow, 3);
}

TEST(PeriodicTimer, StopWaitsForTheTickInProgressAndNoneStartsAfter) {
    PeriodicTimer timer;
    platform::Event inTick(true, false);
    platform::Event release(true, false);
    std::atomic<int> ticks{0};
    std::atomic<bool> tickDone{false};
    ASSERT_TRUE(timer.start(1ms, [&] {
        // Only the first tick is held. A later one would raise ticks above 1 and fail the last
        // check.
        if (++ticks == 1) {
            inTick.set();
            release.wait(5s);
            tickDone = true;
        }
    }));
    ASSERT_TRUE(inTick.wait(5s));
    std::atomic<bool> doneWhenStopReturned{false};
    std::thread stopper([&] {
        timer.stop();
        doneWhenStopReturned = tickDone.load();
    });
    // running() turns false while the tick is still held, which shows that stop() has begun.
    // Releasing the tick before that could let it finish first, and the test would no longer show
    // that stop() waits.
    ASSERT_TRUE(testsupport::waitFor([&] { return !timer.running(); }, 5s)) << "the stop is under way";
    release.set();
    stopper.join();
    EXPECT_TRUE(doneWhenStopReturned);
    EXPECT_EQ(ticks, 1);
}

TEST(PeriodicTimer, ATickMayStopItsOwnTimer) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.start(1ms, [&] {
        if (++ticks == 3) {
            timer.stop();  // returns at once: it cannot wait for itself
        }
    }));
    ASSERT_TRUE(testsupport::waitFor([&] { return !timer.running(); }, 5s));
    // Stops a timer that its own tick has already stopped, this time from outside the tick, where
    // repeating the call must do no harm.
    timer.stop();
    EXPECT_EQ(ticks, 3);
}

TEST(PeriodicTimer, StartsOnceAtATimeWithAPositivePeriodAndAgainAfterAStop) {
    PeriodicTimer timer;
    std::atomic<int> ticks{0};
    auto tick = [&] { ++ticks; };
    EXPECT_FALSE(timer.start(0ms, tick));
    EXPECT_FALSE(timer.start(-5ms, tick));
    EXPECT_FALSE(timer.running());
    ASSERT_TRUE(timer.start(1ms, tick));
    EXPECT_FALSE(timer.start(1ms, tick)) << "already running";
    ASSERT_TRUE(testsupport::waitFor([&] { return ticks >= 2; }, 5s));
    timer.stop();
    // No tick runs after stop() returns, so this count is stable and two more ticks can only come
    // from the second start.
    const int afterStop = ticks;
    ASSERT_TRUE(timer.start(1ms, tick));
    EXPECT_TRUE(testsupport::waitFor([&] { return ticks >= afterStop + 2; }, 5s));
}

// ---- The test double ------------------------------------------------------------------------------

TEST(ManualTimer, FiresTicksOnDemandOnlyWhileStarted) {
    ManualTimer timer;
    int ticks = 0;
    EXPECT_EQ(timer.fire(3), 0) << "not started";
    ASSERT_TRUE(timer.start(15ms, [&] {
        if (++ticks == 5) {
            timer.stop();
        }
    }));
    EXPECT_EQ(timer.period(), 15ms);
    EXPECT_EQ(timer.fire(3), 3);
    // Three ticks have run, so ten more are asked for but only the fourth and fifth happen. The
    // stop inside the fifth ends the firing early, and fire() returns the ticks it really ran.
    EXPECT_EQ(timer.fire(10), 2) << "the fifth tick stopped it";
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(ticks, 5);
}

TEST(ManualTimer, StopFromAnotherThreadWaitsForTheTickItFires) {
    ManualTimer timer;
    platform::Event inTick(true, false);
    platform::Event release(true, false);
    std::atomic<bool> tickDone{false};
    ASSERT_TRUE(timer.start(1ms, [&] {
        inTick.set();
        release.wait(5s);
        tickDone = true;
    }));
    // fire() runs the tick in the calling thread and would block there until release is set, so it
    // needs a thread of its own.
    std::thread firing([&] { timer.fire(); });
    ASSERT_TRUE(inTick.wait(5s));
    std::atomic<bool> doneWhenStopReturned{false};
    std::thread stopper([&] {
        timer.stop();
        doneWhenStopReturned = tickDone.load();
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return !timer.running(); }, 5s));
    release.set();
    stopper.join();
    firing.join();
    EXPECT_TRUE(doneWhenStopReturned);
}

}  // namespace
