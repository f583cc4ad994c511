#include "platform/Event.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(NamedEvent, TwoOpensOfOneNameAreOneEvent) {
    auto a = platform::openNamedEvent("Brodix_ResetEvent_test", true, true);
    auto b = platform::openNamedEvent("Brodix_ResetEvent_test", true, false);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(b->isSet()) << "an existing event keeps its state";
    a->reset();
    EXPECT_FALSE(b->isSet());
    b->set();
    EXPECT_TRUE(a->wait(0ms));
}

TEST(NamedEvent, DifferentNamesAndUnnamedEventsAreDistinct) {
    auto a = platform::openNamedEvent("EventA_test", true, false);
    auto b = platform::openNamedEvent("EventB_test", true, false);
    auto u1 = platform::openNamedEvent("", true, false);
    auto u2 = platform::openNamedEvent("", true, false);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(u1.get(), u2.get());
}

TEST(NamedEvent, ANameIsFreedWithItsLastHandle) {
    {
        auto a = platform::openNamedEvent("Transient_test", true, true);
    }
    auto fresh = platform::openNamedEvent("Transient_test", true, false);
    EXPECT_FALSE(fresh->isSet());
}

TEST(Event, ManualResetWakesEveryWaiterAndStaysSet) {
    platform::Event ev(true, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (ev.wait(5s)) {
                ++woken;
            }
        });
    }
    ev.set();
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(woken, 3);
    EXPECT_TRUE(ev.isSet());
}

TEST(Event, AutoResetIsTakenByOneWait) {
    platform::Event ev(false, true);
    EXPECT_TRUE(ev.wait(0ms));
    EXPECT_FALSE(ev.wait(0ms));
}

TEST(Event, WaitTimesOutWhenNotSet) {
    platform::Event ev(true, false);
    EXPECT_FALSE(ev.wait(10ms));
}

}  // namespace
