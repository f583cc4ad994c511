#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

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
    const auto t0 = std::chrono::steady_clock::now();
    rc.delayMs(-100000);
    rc.delayMs(0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    const auto t1 = std::chrono::steady_clock::now();
    rc.delayMs(3);
    EXPECT_GE(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(3));
}

}  // namespace
