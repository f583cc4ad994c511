/*
 * Checks how platform::openNamedEvent shares events and how platform::Event wakes its waiters. The
 * named cases compare the objects behind two handles and the state seen through each. The wake
 * cases park real threads on one event, learn from waiting() that they are blocked, then set it
 * and count those that return. A wait of 0ms serves as a poll of the state.
 */
#include "platform/Event.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(NamedEvent, TwoOpensOfOneNameAreOneEvent) {
    auto a = platform::openNamedEvent("Brodix_ResetEvent_test", true, true);
    // Asks for an unset event, but the name is in use by a set one, so the last argument has no
    // effect.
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
    { auto a = platform::openNamedEvent("Transient_test", true, true); }
    // If the name had outlived its only handle, this open would get the earlier event, which was
    // still set.
    auto fresh = platform::openNamedEvent("Transient_test", true, false);
    EXPECT_FALSE(fresh->isSet());
}

// Every waiter is blocked in its wait before the first set, so only a set that wakes them lets
// them return in time.
struct WakeCase {
    std::string name;
    bool manualReset;
    int waiters;
    // Running totals, not the number released by each set: {1, 2} means one thread after the first
    // set and one more after the second.
    std::vector<int> wokenAfterEachSet;
    bool setAtTheEnd;
};

void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

class EventWakes : public ::testing::TestWithParam<WakeCase> {};

TEST_P(EventWakes, TheWaitersThatASetReleases) {
    const WakeCase& c = GetParam();
    platform::Event ev(c.manualReset, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < c.waiters; ++i) {
        waiters.emplace_back([&] {
            if (ev.wait(10s)) {
                ++woken;
            }
        });
    }
    ASSERT_TRUE(
        testsupport::waitFor([&] { return ev.waiting() == static_cast<std::size_t>(c.waiters); }, 5s));
    for (int expected : c.wokenAfterEachSet) {
        ev.set();
        EXPECT_TRUE(testsupport::waitFor([&] { return woken == expected; }, 5s)) << "woken " << woken;
    }
    for (auto& t : waiters) {
        t.join();
    }
    // A wait that times out leaves woken alone, so equality means every thread was released by a
    // set.
    EXPECT_EQ(woken, c.waiters);
    EXPECT_EQ(ev.isSet(), c.setAtTheEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EventWakes,
    ::testing::Values(WakeCase{"ManualResetWakesEveryWaiterAndStaysSet", true, 3, {3}, true},
                      WakeCase{"AutoResetWakesOneWaiterPerSet", false, 2, {1, 2}, false}),
    [](const auto& row) { return row.param.name; });

TEST(Event, AutoResetIsTakenByOneWait) {
    platform::Event ev(false, true);
    EXPECT_TRUE(ev.wait(0ms));
    // The first wait succeeded and cleared the event, so nothing is left for the second.
    EXPECT_FALSE(ev.wait(0ms));
}

TEST(Event, WaitTimesOutWhenNotSet) {
    platform::Event ev(true, false);
    EXPECT_FALSE(ev.wait(10ms));
}

}  // namespace
