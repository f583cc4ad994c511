// The channel's object names, its cross-process auto-reset events and the wait on several of them.

#include "SfmTestServer.h"
#include "WaitFor.h"
#include "sfm/EventWatch.h"
#include "sfm/NamedEvent.h"
#include "sfm/SfmChannel.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <optional>
#include <stop_token>
#include <string>

namespace {

using namespace std::chrono_literals;

// A POSIX name has one slash, at its front, so the prefix has to go behind it:
// "Global\CLIENT_READ" with "run7_" loses "Global\" and becomes "/run7_CLIENT_READ". Nothing else
// is trimmed, which is why "_SFM_OBJ_WRITE" ends up with two underscores in a row.
TEST(SfmChannelNames, ChannelNamesBecomePosixNamesWithThePrefixAfterTheSlash) {
    struct Case {
        std::string_view name;
        std::string_view prefix;
        std::string expected;
    };
    const Case cases[] = {
        {"Global\\CLIENT_WRITE", "", "/CLIENT_WRITE"},
        {"Global\\SRV_READ", "", "/SRV_READ"},
        {"_SFM_OBJ_READ", "", "/_SFM_OBJ_READ"},
        {"_SFM_OBJ_WRITE", "run7_", "/run7__SFM_OBJ_WRITE"},
        {"Global\\CLIENT_READ", "run7_", "/run7_CLIENT_READ"},
        // Only the exact "Global\" namespace is dropped.
        {"GlobalCLIENT_READ", "", "/GlobalCLIENT_READ"},
        {"global\\X", "", "/global\\X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sfm::posixName(c.name, c.prefix), c.expected) << c.name << " with prefix " << c.prefix;
    }
}

TEST(SfmChannelNames, PrefixesThatWouldBreakANameAreInvalid) {
    // The length limit is inclusive. The prefix with a NUL is built with an explicit length of 3,
    // because the bare literal would end at the NUL and test only "a".
    struct Case {
        std::string prefix;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"t1_", true},
        {std::string(sfm::kMaxPrefixLength, 'p'), true},
        {std::string(sfm::kMaxPrefixLength + 1, 'p'), false},
        {"a/b", false},
        {"../x", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sfm::isValidPrefix(c.prefix), c.valid) << c.prefix;
    }
    // The longest valid prefix still gives usable names.
    const std::string name =
        sfm::posixName(sfm::kClientWriteEventName, std::string(sfm::kMaxPrefixLength, 'p'));
    // Creating a real event shows that the system accepts a name of this length, which comparing
    // strings could not.
    auto event = sfm::NamedEvent::createFresh(name, false);
    EXPECT_TRUE(event.valid());
    event.close();
    sfm::unlinkEvent(name);
}

// Named events outlive the handles that opened them, so name() notes each name it makes and
// TearDown unlinks them, also after a failed ASSERT. A test that asks for the same name twice has
// it unlinked twice. The unique prefix keeps tests away from each other's events.
class NamedEventTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& name : names_) {
            sfm::unlinkEvent(name);
        }
    }
    std::string name(std::string_view local) {
        names_.push_back(sfm::posixName(local, prefix_));
        return names_.back();
    }

    std::string prefix_ = sfmtest::uniquePrefix();
    std::vector<std::string> names_;
};

// An event is a flag and not a counter: three sets allow one take. isSet only looks, while tryTake
// clears the event.
TEST_F(NamedEventTest, SettingASetEventLeavesItSetOnce) {
    auto event = sfm::NamedEvent::createFresh(name("E"), false);
    ASSERT_TRUE(event.valid());
    EXPECT_FALSE(event.tryTake());
    event.set();
    event.set();
    event.set();
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.tryTake());
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.tryTake());
}

// The initial state counts only for the opener that creates the event. Both handles share one
// state, so a take through one is seen through the other.
TEST_F(NamedEventTest, OpenOrCreateJoinsAnExistingEventAndKeepsItsState) {
    const std::string n = name("E");
    auto created = sfm::NamedEvent::openOrCreate(n, true);
    ASSERT_TRUE(created.valid());
    // The second opener asks for "not set" but gets the existing, set event.
    auto opened = sfm::NamedEvent::openOrCreate(n, false);
    ASSERT_TRUE(opened.valid());
    EXPECT_TRUE(opened.tryTake());
    EXPECT_FALSE(created.isSet());
    opened.set();
    EXPECT_TRUE(created.take(1000ms));
}

// --- EventWatch ----------------------------------------------------------------------------------

// Generous against a loaded, sanitized machine; a passing step takes microseconds.
constexpr auto kBound = 10s;

TEST_F(NamedEventTest, AWatchWakesItsWaiterForAnEventSetThroughAnyHandle) {
    auto first = sfm::NamedEvent::createFresh(name("A"), false);
    auto second = sfm::NamedEvent::createFresh(name("B"), false);
    // Another handle of the same event, as the server process holds it.
    auto secondElsewhere = sfm::NamedEvent::openOrCreate(name("B"), false);
    // The watch reports an event by its index in this list. It works on the events through these
    // pointers, so they are declared before it and outlive it.
    const std::array<sfm::NamedEvent*, 2> both{&first, &second};
    sfm::EventWatch watch(both);

    EXPECT_EQ(watch.wait(2ms), -1) << "nothing set";
    secondElsewhere.set();
    EXPECT_EQ(watch.wait(kBound), 1);
    EXPECT_FALSE(secondElsewhere.isSet()) << "taken";
    EXPECT_EQ(watch.wait(2ms), -1) << "taken once";

    // Set again while nobody waits: kept until asked for.
    first.set();
    // The event going unset with no wait() running shows that the watch itself took it; the next
    // wait() hands it out from what the watch kept.
    ASSERT_TRUE(testsupport::waitFor([&] { return !first.isSet(); }, kBound));
    EXPECT_EQ(watch.wait(kBound), 0);
}

// The null event at index 0 keeps its slot, so first is reported as 1 and third as 3. third is set
// before first, yet 1 comes out ahead of 3, since the list's order decides and not the order of
// setting.
TEST_F(NamedEventTest, AWatchHandsOutTheEarliestTakenEventFirstAndTheOthersLater) {
    auto first = sfm::NamedEvent::createFresh(name("A"), false);
    auto second = sfm::NamedEvent::createFresh(name("B"), false);
    auto third = sfm::NamedEvent::createFresh(name("C"), false);
    sfm::NamedEvent none;
    const std::array<sfm::NamedEvent*, 4> all{&none, &first, &second, &third};
    sfm::EventWatch watch(all);
    third.set();
    first.set();
    // Both must be taken before stop(), as a stopped watch leaves a newly set event alone.
    ASSERT_TRUE(testsupport::waitFor([&] { return !first.isSet() && !third.isSet(); }, kBound));
    // Ending the watchers leaves everything they took to be handed out, in the list's order.
    watch.stop();
    EXPECT_EQ(watch.wait(std::nullopt), 1);
    EXPECT_EQ(watch.wait(std::nullopt), 3);
    EXPECT_EQ(watch.wait(std::nullopt), -1) << "a stopped watch no longer waits";
    second.set();
    EXPECT_EQ(watch.wait(std::nullopt), -1) << "nor watches";
    EXPECT_TRUE(second.isSet());
}

// The stop may be requested before or after the other thread has entered wait(); either way the
// wait has to end with -1.
TEST_F(NamedEventTest, AStopRequestEndsAWaitWithoutEnd) {
    auto event = sfm::NamedEvent::createFresh(name("A"), false);
    const std::array<sfm::NamedEvent*, 1> one{&event};
    sfm::EventWatch watch(one);
    std::stop_source stop;
    auto waiter = std::async(std::launch::async, [&] { return watch.wait(std::nullopt, stop.get_token()); });
    stop.request_stop();
    ASSERT_EQ(waiter.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(waiter.get(), -1);
}

TEST_F(NamedEventTest, EventsAWatchTookButNeverHandedOutAreSetAgainWhenItGoes) {
    auto first = sfm::NamedEvent::createFresh(name("A"), false);
    auto second = sfm::NamedEvent::createFresh(name("B"), false);
    const std::array<sfm::NamedEvent*, 2> both{&first, &second};
    {
        // The inner scope destroys the watch while both events are still alive, since its
        // destructor has to set second again. By then wait() has handed out only index 0, so first
        // stays taken.
        sfm::EventWatch watch(both);
        first.set();
        second.set();
        ASSERT_TRUE(testsupport::waitFor([&] { return !first.isSet() && !second.isSet(); }, kBound));
        EXPECT_EQ(watch.wait(kBound), 0);
    }
    EXPECT_FALSE(first.isSet()) << "handed out";
    EXPECT_TRUE(second.isSet()) << "given back";
    EXPECT_TRUE(second.tryTake());
    EXPECT_FALSE(second.isSet()) << "set once";
}

// Calls on a null event do nothing and report "not set", so callers may use one without checking
// valid() first.
TEST_F(NamedEventTest, ANullEventIsNeverSetAndIgnoresEverything) {
    sfm::NamedEvent none;
    EXPECT_FALSE(none.valid());
    none.set();
    EXPECT_FALSE(none.isSet());
    EXPECT_FALSE(none.tryTake());
    EXPECT_FALSE(none.take(1ms));
    // A failed open (a name with a second slash) is null too.
    EXPECT_FALSE(sfm::NamedEvent::openOrCreate("/bad/name", true).valid());
}

}  // namespace
