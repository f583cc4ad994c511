/*
 * Checks that a worker can run a call on the thread of another object and wait until it is done,
 * and that a touch packet reaches the visible page the same way. The test body is the receiving
 * thread: it lets calls in through waitUntil, or holds them back by blocking on a future. A stop
 * ends the sender's wait but does not cancel a call already handed over. Packets are delivered
 * only while reading is enabled and the page serial taken at the start of the read is still
 * current.
 */
#include "MainWindowTestSupport.h"

#include "core/ReadEnable.h"
#include "shell/CrossThreadSend.h"
#include "shell/TouchPacketSend.h"

#include <gtest/gtest.h>
#include <QThread>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace shelltest {
namespace {

TEST(CrossThreadSend, TheCallRunsOnTheContextThreadAndTheSenderWaitsForIt) {
    QObject context;
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<bool> senderBack{false};
    std::atomic<bool> ranBeforeReturn{false};
    std::jthread worker([&](std::stop_token stop) {
        const SendOutcome outcome = SendAcrossThreads(
            &context, [&] { ranOn = QThread::currentThread(); }, stop);
        // Read on the worker straight after the send returns. Had the send not waited, ranOn could
        // still be null here.
        ranBeforeReturn = ranOn.load() != nullptr;
        EXPECT_EQ(outcome, SendOutcome::Done);
        senderBack = true;
    });
    ASSERT_TRUE(waitUntil([&] { return senderBack.load(); }));
    EXPECT_EQ(ranOn.load(), QThread::currentThread());
    EXPECT_TRUE(ranBeforeReturn.load());
}

TEST(CrossThreadSend, AStopEndsTheWaitWhileTheGuiThreadIsBusyAndTheCallStillHasItsData) {
    QObject context;
    std::atomic<int> seen{0};
    std::promise<SendOutcome> result;
    std::jthread worker([&](std::stop_token stop) {
        // The call holds its own reference to the number. After a stop the worker's lambda returns
        // and drops value, yet the call runs later and must still find 42.
        auto value = std::make_shared<int>(42);
        result.set_value(SendAcrossThreads(
            &context, [value, &seen] { seen = *value; }, stop));
    });
    // This thread handles no events meanwhile, as when the GUI thread is busy closing the window.
    worker.request_stop();
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready) << "the stop must end the wait";
    EXPECT_EQ(future.get(), SendOutcome::Stopped);
    worker.join();
    // Only now does this thread handle events. The outcome was Stopped, and the call runs all the
    // same.
    ASSERT_TRUE(waitUntil([&] { return seen.load() == 42; }));
}

TEST(CrossThreadSend, OnTheContextThreadTheCallRunsAtOnce) {
    QObject context;
    bool ran = false;
    // An empty token can never end a wait, so waiting for this very thread would hang. The call
    // has to run directly.
    EXPECT_EQ(SendAcrossThreads(
                  &context, [&] { ran = true; }, std::stop_token{}),
              SendOutcome::Done);
    EXPECT_TRUE(ran);
}

class TouchPacketSendTest : public MainWindowTest {};

TEST_F(TouchPacketSendTest, ThePageOnShowGetsACopyOfThePacketAndTheResult) {
    openWindow();
    TouchPacket packet{};
    packet.raw.length = 3;
    packet.raw.bytes[0] = 0xAB;
    packet.frame.count = 2;

    std::atomic<bool> done{false};
    std::jthread reader([&](std::stop_token stop) {
        TouchPacket buffer = packet;
        EXPECT_EQ(SendTouchPacket(*window_, buffer, 1, window_->PageSerial(), stop), SendOutcome::Done);
        // The page is done with the packet: the buffer may be refilled.
        buffer = TouchPacket{};
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    EXPECT_EQ(log_, Log{"touch CConfigDlg"});
    EXPECT_EQ(page(0)->lastStatus, 1);
    EXPECT_EQ(page(0)->lastPacket.raw.length, 3);
    EXPECT_EQ(page(0)->lastPacket.raw.bytes[0], 0xAB);
    EXPECT_EQ(page(0)->lastPacket.frame.count, 2);
}

TEST_F(TouchPacketSendTest, APacketIsNotDeliveredWhileReadingIsPausedOrAfterThePageChanged) {
    openWindow();
    const struct {
        const char* when;
        std::function<void()> meanwhile;  // between the start of the read and the send
    } cases[] = {
        {"reading paused", [] { SetReadEnable(0); }},
        {"another page came into view", [this] { window_->OnToolbarCommand(1001); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        // Taken before the change, as a reader would do at the start of its read. In the second
        // case the page switch makes this number outdated.
        const unsigned serial = window_->PageSerial();
        c.meanwhile();
        // Drops whatever the change itself logged, so that an entry seen later could only be a
        // delivered packet.
        log_.clear();
        std::atomic<bool> done{false};
        std::jthread reader([&](std::stop_token stop) {
            // Done means that the call ran to its end, not that a page took the packet.
            EXPECT_EQ(SendTouchPacket(*window_, {}, 0, serial, stop), SendOutcome::Done);
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done.load(); }));
        EXPECT_EQ(log_, Log{});
        // Reading is switched on again, so that in the next case the outdated serial alone keeps
        // the packet back.
        SetReadEnable(1);
    }
}

}  // namespace
}  // namespace shelltest
