// The link gate: exclusive accesses that skip after their wait, holds for long flows that other
// threads never get past, link and records changes from the GUI thread, and the board arrival
// count that a flow waiting for the board to come back relies on.

#include "WaitFor.h"

#include "core/LinkGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testsupport::waitFor;

namespace {

// Runs fn on a thread of its own and gives back what it returned.
template <class Fn>
auto onOtherThread(Fn fn) {
    // The caller gets a future: get() waits for the result, and if it is not called the future's
    // destructor still waits for the thread, so a lambda may capture locals declared before the
    // future by reference. std::launch::async forces a real thread, which matters because the gate
    // treats the thread that has a lease differently from the others.
    return std::async(std::launch::async, std::move(fn));
}

TEST(LinkGate, AccessesOfSeveralThreadsNeverOverlap) {
    LinkGate gate;
    std::atomic<int> inside{0};
    std::atomic<int> worst{0};
    std::atomic<int> done{0};
    std::vector<std::jthread> users;
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                GateLease lease = gate.Take(5s);
                // A failed ASSERT leaves only this lambda, so the thread stops early and done ends
                // below 4 x 500 = 2000.
                ASSERT_TRUE(lease);
                // With the gate exclusive this reads 1; a second thread between the increment and
                // the decrement would read 2 and raise worst.
                const int now = ++inside;
                worst = std::max(worst.load(), now);
                // Giving up the processor while the lease is held invites the other threads to run
                // into the guarded stretch.
                std::this_thread::yield();
                --inside;
                ++done;
            }
        });
    }
    // Destroying the jthreads joins them, so both counters are final before they are checked.
    users.clear();
    EXPECT_EQ(done.load(), 2000);
    EXPECT_EQ(worst.load(), 1);
}

TEST(LinkGate, AnAccessThatCannotHaveTheGateInTimeGetsNoLease) {
    LinkGate gate;
    GateLease mine = gate.Take();
    ASSERT_TRUE(mine);
    const auto start = std::chrono::steady_clock::now();
    // The attempt has to come from another thread, since leases nest on the thread that already
    // has one.
    EXPECT_FALSE(onOtherThread([&] { return static_cast<bool>(gate.Take(20ms)); }).get());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

    // A stop ends the wait early.
    std::stop_source stop;
    // The 10s wait is longer than the 5s allowed below, so a result within those 5s comes from the
    // stop and not from the timeout. The stop may arrive before or during the wait; both must end
    // without a lease.
    auto waiting = onOtherThread([&] { return static_cast<bool>(gate.Take(10s, stop.get_token())); });
    stop.request_stop();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());

    mine.Release();
    EXPECT_TRUE(onOtherThread([&] { return static_cast<bool>(gate.Take(20ms)); }).get());
}

TEST(LinkGate, LeasesNestOnOneThreadAndTheGateOpensWithTheLastOne) {
    LinkGate gate;
    // Three kinds of lease stack up here on one thread: a records change, a plain access and a
    // link change. None of them waits for the ones below it.
    GateLease outer = gate.BeginRecordsChange();
    ASSERT_TRUE(outer);
    {
        GateLease inner = gate.Take();
        ASSERT_TRUE(inner);
        GateLease change = gate.BeginLinkChange(LinkLostReason::ProtocolChanged);
        EXPECT_TRUE(change);
    }
    // The two inner leases ended with their block, yet the outer one alone still keeps other
    // threads out.
    EXPECT_FALSE(onOtherThread([&] { return static_cast<bool>(gate.Take(10ms)); }).get()) << "still closed";
    outer.Release();
    EXPECT_TRUE(onOtherThread([&] { return static_cast<bool>(gate.Take(10ms)); }).get());
}

TEST(LinkGate, WhileHeldOtherThreadsSkipAtOnceAndTheHolderTalksFreely) {
    LinkGate gate;
    LinkHold hold = gate.Hold(LinkGate::kAccessWait);
    ASSERT_TRUE(hold);
    EXPECT_TRUE(gate.Take()) << "the holder's own accesses";
    EXPECT_FALSE(gate.HeldElsewhere());

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(onOtherThread([&] { return static_cast<bool>(gate.Take(60s)); }).get());
    // The refused access was willing to wait 60s, so returning within 10s shows that a hold turns
    // it away without using up its wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "no waiting out the timeout for a hold";
    EXPECT_TRUE(onOtherThread([&] { return gate.HeldElsewhere(); }).get());
    EXPECT_FALSE(onOtherThread([&] { return static_cast<bool>(gate.Hold(10ms)); }).get()) << "one hold";

    // A thread that waits for the hold to end is released with it, or by its stop.
    std::stop_source stop;
    // The hold is still in place here, so only the stop can end this wait, and the false result
    // tells that apart from a hold that ended.
    auto stopped = onOtherThread([&] { return gate.WaitUntilNotHeld(stop.get_token()); });
    stop.request_stop();
    EXPECT_FALSE(stopped.get());
    // This thread may begin waiting before or after the release below; either way it must see the
    // gate free and then get a lease of its own.
    auto waiter = onOtherThread([&] {
        const bool free = gate.WaitUntilNotHeld({});
        return free && static_cast<bool>(gate.Take(10ms));
    });
    hold.Release();
    EXPECT_TRUE(waiter.get());
}

TEST(LinkGate, ALinkChangeEndsAnotherThreadsHoldUnlessItIsTheReopenTheHoldAwaits) {
    const struct {
        const char* name;
        bool linkChange;  // false: a records change
        LinkLostReason reason;
        bool expectingArrival;
        // The reason the hold reports at the end; None means that the hold outlived the change.
        LinkLostReason lost;
    } cases[] = {
        {"reopen", true, LinkLostReason::BoardReopened, false, LinkLostReason::BoardReopened},
        {"removal", true, LinkLostReason::BoardRemoved, false, LinkLostReason::BoardRemoved},
        {"protocol", true, LinkLostReason::ProtocolChanged, false, LinkLostReason::ProtocolChanged},
        {"link settings", true, LinkLostReason::LinkSettingsChanged, false,
         LinkLostReason::LinkSettingsChanged},
        {"device closed", true, LinkLostReason::DeviceClosed, false, LinkLostReason::DeviceClosed},
        {"reopen awaited", true, LinkLostReason::BoardReopened, true, LinkLostReason::None},
        {"removal awaited", true, LinkLostReason::BoardRemoved, true, LinkLostReason::None},
        {"protocol while a reopen is awaited", true, LinkLostReason::ProtocolChanged, true,
         LinkLostReason::ProtocolChanged},
        {"device closed while a reopen is awaited", true, LinkLostReason::DeviceClosed, true,
         LinkLostReason::DeviceClosed},
        {"records", false, LinkLostReason::None, false, LinkLostReason::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkGate gate;
        // Set once the hold exists and any expected arrival is announced, so the change cannot
        // begin ahead of the state the case is about.
        std::promise<void> held;
        std::atomic<bool> finish{false};
        std::atomic<bool> flowEnded{false};
        LinkLostReason lost = LinkLostReason::None;
        // Declared after everything it captures, the jthread is destroyed, and so joined, first.
        std::jthread flow([&] {
            LinkHold hold = gate.Hold(LinkGate::kAccessWait);
            ASSERT_TRUE(hold);
            if (c.expectingArrival) {
                hold.ExpectBoardArrival();
            }
            held.set_value();
            // The flow's step: it ends when told to stop, as every flow does.
            const std::stop_token stop = hold.StopToken();
            waitFor([&] { return finish.load() || stop.stop_requested(); }, 5s);
            // The reason is read while the hold still exists. The hold is released only when the
            // lambda returns, after flowEnded is set, so whoever waited for that release finds
            // flowEnded true.
            lost = hold.LostReason();
            flowEnded = true;
        });
        held.get_future().wait();

        // For "removal" this call stops the flow and returns once its hold is gone. For "removal
        // awaited" it is granted while the flow still waits for finish.
        GateLease change = c.linkChange ? gate.BeginLinkChange(c.reason) : gate.BeginRecordsChange();
        EXPECT_TRUE(change);
        // A lost hold was let go before the change was granted; any other goes on beside it.
        EXPECT_EQ(flowEnded.load(), c.lost != LinkLostReason::None);
        change.Release();
        // Ends a flow whose hold survived. The join must come before lost is read, because lost is
        // a plain variable written by the other thread.
        finish = true;
        flow.join();
        EXPECT_EQ(lost, c.lost);
    }
}

TEST(LinkGate, AHoldIsLostWithAClearMessageAndItsStopToken) {
    LinkGate gate;
    std::stop_source pageStop;
    LinkHold hold = gate.Hold(LinkGate::kAccessWait, pageStop.get_token());
    ASSERT_TRUE(hold);
    EXPECT_FALSE(hold.Lost());
    EXPECT_FALSE(hold.StopToken().stop_requested());
    pageStop.request_stop();
    EXPECT_TRUE(hold.StopToken().stop_requested()) << "the caller's stop reaches the hold's token";
    EXPECT_FALSE(hold.Lost()) << "a stop is not a lost link";

    const struct {
        LinkLostReason reason;
        const char* text;
    } texts[] = {
        {LinkLostReason::None, ""},
        {LinkLostReason::BoardReopened, "The board was opened again: the operation was stopped."},
        {LinkLostReason::BoardRemoved, "The board was removed: the operation was stopped."},
        {LinkLostReason::ProtocolChanged, "The protocol was changed: the operation was stopped."},
        {LinkLostReason::LinkSettingsChanged, "The link settings were changed: the operation was stopped."},
        {LinkLostReason::DeviceClosed, "The device was closed: the operation was stopped."},
    };
    for (const auto& t : texts) {
        EXPECT_STREQ(LinkLostText(t.reason), t.text);
    }
}

TEST(LinkGate, ArrivalWaitsEndOnlyOnAnArrivalCountedAfterTheirStart) {
    const struct {
        const char* name;
        int arrivalsBefore;  // counted before ExpectBoardArrival: never count
        int arrivalsAfter;
        LinkLostReason change;  // a link change while waiting
        LinkHold::ArrivalResult result;
        LinkLostReason nested = LinkLostReason::None;  // a change inside it
    } cases[] = {
        {"arrives", 0, 1, LinkLostReason::None, LinkHold::ArrivalResult::Arrived},
        {"an earlier arrival does not count", 2, 0, LinkLostReason::None, LinkHold::ArrivalResult::TimedOut},
        {"the reopen goes ahead and the wait ends on its arrival", 0, 1, LinkLostReason::BoardReopened,
         LinkHold::ArrivalResult::Arrived},
        {"the reopen applies the link settings inside it and the wait ends on its arrival", 0, 1,
         LinkLostReason::BoardReopened, LinkHold::ArrivalResult::Arrived,
         LinkLostReason::LinkSettingsChanged},
        {"a link settings change of its own ends the wait", 0, 0, LinkLostReason::LinkSettingsChanged,
         LinkHold::ArrivalResult::Stopped},
        {"a protocol change ends the wait", 0, 0, LinkLostReason::ProtocolChanged,
         LinkHold::ArrivalResult::Stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkGate gate;
        for (int i = 0; i < c.arrivalsBefore; ++i) {
            gate.NoteBoardArrival();
        }
        std::promise<std::uint64_t> expecting;
        auto flow = onOtherThread([&] {
            LinkHold hold = gate.Hold(LinkGate::kAccessWait);
            // The count so far is the baseline: after two earlier arrivals since is 2, and only a
            // higher count ends the wait as Arrived.
            const std::uint64_t since = hold.ExpectBoardArrival();
            expecting.set_value(since);
            const auto result = hold.WaitForBoardArrival(since, 200ms);
            // Once the wait is over a reopen ends the hold again.
            return std::pair(result, hold.LostReason());
        });
        // Waiting for the promise keeps the change and the arrivals behind the baseline. They may
        // still come before the flow enters its wait, and must count all the same.
        EXPECT_EQ(expecting.get_future().get(), static_cast<std::uint64_t>(c.arrivalsBefore));
        if (c.change != LinkLostReason::None) {
            // The lease lasts to the end of this block, so the arrivals are noted while the change
            // is still under way, as in a reopen.
            GateLease change = gate.BeginLinkChange(c.change);
            EXPECT_TRUE(change);
            if (c.nested != LinkLostReason::None) {
                // The temporary lease ends with this statement. Inside the awaited reopen a link
                // settings change leaves the hold alone, though the same change by itself stops
                // it.
                EXPECT_TRUE(gate.BeginLinkChange(c.nested));
            }
            for (int i = 0; i < c.arrivalsAfter; ++i) {
                gate.NoteBoardArrival();
            }
        } else {
            for (int i = 0; i < c.arrivalsAfter; ++i) {
                gate.NoteBoardArrival();
            }
        }
        const auto [result, lost] = flow.get();
        EXPECT_EQ(result, c.result);
        // Only a stopped wait leaves a reason. After an awaited reopen, or a timeout, the hold is
        // still good and reports None.
        EXPECT_EQ(lost, c.result == LinkHold::ArrivalResult::Stopped ? c.change : LinkLostReason::None);
    }
}

TEST(LinkGate, ListenersSeeTheEndOfEveryChangeBeforeTheGateOpens) {
    LinkGate gate;
    std::vector<std::string> seen;
    // The probe runs on another thread because a Take on the changing thread would simply nest and
    // say "open".
    const int id = gate.AddChangeListener([&] {
        // The gate is still closed to every other thread.
        seen.push_back(onOtherThread([&] { return static_cast<bool>(gate.Take(1ms)); }).get() ? "open"
                                                                                              : "closed");
    });
    { GateLease access = gate.Take(); }
    { GateLease change = gate.BeginRecordsChange(); }
    {
        GateLease change = gate.BeginLinkChange(LinkLostReason::ProtocolChanged);
        // Destroyed before the outer lease, this one ends without a call; the listener runs when
        // the link change ends.
        GateLease nested = gate.BeginRecordsChange();
    }
    gate.RemoveChangeListener(id);
    { GateLease change = gate.BeginRecordsChange(); }
    // One entry comes from the records change alone and one from the link change with its nested
    // records change.
    EXPECT_EQ(seen, (std::vector<std::string>{"closed", "closed"}))
        << "one call per outermost change, none for an access, none after removal";
}

}  // namespace
