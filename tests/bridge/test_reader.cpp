// The reader thread: touch-ready reports, transactions from several threads at once, and the
// reply wait, which ends without a reply only when the reader has found nothing after it.

#include "BridgeTest.h"

#include "platform/Event.h"

#include <atomic>
#include <optional>
#include <string>

namespace bridgetest {
namespace {

void ignoreNotice(void*, int) {}

constexpr const char* kTouchEvent = "TouchEvent_readertest";

// A chip that only drives its interrupt line, as a test tells it to.
class InterruptLine : public sim::BusDevice {
public:
    bool interruptAsserted() override {
        const bool l = line.load();
        if (!l) {
            ++lowPolls;
        }
        return l;
    }
    std::atomic<bool> line{false};
    std::atomic<int> lowPolls{0};
};

TEST_F(BridgeTest, TouchReadyReportIsNeverAReplyAndSetsTheEventOnlyWhenItShould) {
    auto touch = platform::openNamedEvent(kTouchEvent, true, false);
    ASSERT_NE(open(), 0u);
    struct Case {
        std::string name;
        bool registered;
        uint8_t value;
        bool eventSet;
    };
    const Case cases[] = {
        {"ready, registered", true, 1, true},
        {"byte 5 not 1", true, 0, false},
        {"byte 5 is 2", true, 2, false},
        {"nobody registered", false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        touch->reset();
        if (c.registered) {
            ASSERT_EQ(RegisterNotification(ignoreNotice, nullptr, kTouchEvent), 1);
        }
        // The touch-ready report arrives inside the transaction, just ahead of the real reply.
        board->faults().add(sim::Fault::precede(sim::makeTouchReady(c.value), 0x05));
        uint8_t address = 0;
        EXPECT_EQ(KV_GetSlaveAddr(0, &address), 0) << "the reply is the echo, not the touch report";
        EXPECT_EQ(address, 0x70);
        EXPECT_EQ(touch->isSet(), c.eventSet);
        UnregisterNotification();
    }
}

TEST_F(BridgeTest, PollingModeReportsEveryCycle) {
    auto touch = platform::openNamedEvent(kTouchEvent, true, false);
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(RegisterNotification(ignoreNotice, nullptr, kTouchEvent), 1);
    ASSERT_EQ(KV_SetReadTouchCycle(0, 2), 0);
    ASSERT_EQ(KV_SetReadTouchMode(0, 0), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(touch->wait(5s)) << "cycle " << i;
        touch->reset();
    }
    // Transactions still get their own replies among the touch reports.
    uint8_t mode = 0xFF;
    EXPECT_EQ(KV_GetReadTouchMode(0, &mode), 0);
    EXPECT_EQ(mode, 0);
}

TEST_F(BridgeTest, TriggerModeReportsEachInterrupt) {
    auto touch = platform::openNamedEvent(kTouchEvent, true, false);
    auto chip = std::make_shared<InterruptLine>();
    board->attachI2c(0x70, chip);
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(RegisterNotification(ignoreNotice, nullptr, kTouchEvent), 1);
    ASSERT_EQ(KV_SetReadTouchMode(0, 1), 0);
    for (int i = 0; i < 3; ++i) {
        chip->line = true;
        ASSERT_TRUE(touch->wait(5s)) << "interrupt " << i;
        touch->reset();
        chip->lowPolls = 0;
        chip->line = false;
        // Let the board see the line fall before it rises again.
        ASSERT_TRUE(waitFor([&] { return chip->lowPolls > 0; }));
    }
    std::size_t touchReports = 0;
    for (const auto& r : board->log().reports(sim::LogEntry::Kind::Reply)) {
        touchReports += r[4] == sim::kKindTouchReady ? 1 : 0;
    }
    EXPECT_EQ(touchReports, 3u) << "one report per rising edge, none while the line stays up";
}

TEST_F(BridgeTest, ConcurrentThreadsNeverSeeEachOthersReplies) {
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(KV_Set_IIC_WR_Delay(0, 300), 0);
    ASSERT_EQ(KV_SPIConf(0, 5, 1), 0);
    std::atomic<int> wrong{0};
    constexpr int kRounds = 150;
    auto worker = [&](int kind) {
        for (int i = 0; i < kRounds; ++i) {
            switch (kind) {
                case 0: {
                    uint8_t major = 0, minor = 0;
                    if (KV_Get_BrodixFirmware_Version(0, &major, &minor) != 0 || major != 0x82 ||
                        minor != 3) {
                        ++wrong;
                    }
                    break;
                }
                case 1: {
                    uint16_t delay = 0;
                    if (KV_Get_IIC_WR_Delay(0, &delay) != 0 || delay != 300) {
                        ++wrong;
                    }
                    break;
                }
                case 2: {
                    uint8_t clock = 0, mode = 0;
                    if (KV_GetSPIConf(0, &clock, &mode) != 0 || clock != 5 || mode != 1) {
                        ++wrong;
                    }
                    break;
                }
                default:
                    if (KV_Brodix_LED_Ctrl(0, 1, 2, 3) != 0) {
                        ++wrong;
                    }
            }
        }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back(worker, k);
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(board->log().count(sim::LogEntry::Kind::Request), 4u * kRounds + 2);
}

// A reply that reached the host before its deadline counts, however late the reader gets to it (a
// reader that a loaded machine does not run): the wait ends without it only once the reader has
// looked after the deadline and found nothing.
TEST_F(BridgeTest, AReplyThatCameInTimeCountsHoweverLateTheReaderTakesIt) {
    constexpr auto kReplyWait = 50ms;
    const struct {
        const char* name;
        std::optional<sim::Fault> fault;
        int expected;
        std::size_t requests;
    } cases[] = {
        {"the reply waits for the reader", std::nullopt, 0, 1},
        {"no reply: each try ends once the reader has looked", sim::Fault::drop(0x05, 3), 7, 3},
    };
    ASSERT_NE(open(), 0u);
    setReplyWait(static_cast<std::uint32_t>(kReplyWait.count()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board->faults().clear();
        if (c.fault) {
            board->faults().add(*c.fault);
        }
        board->clearLog();
        board->holdReads(true);
        std::atomic<int> result{-1};
        uint8_t address = 0;
        std::jthread caller([&] { result = KV_GetSlaveAddr(0, &address); });
        EXPECT_TRUE(waitFor([&] { return board->log().count(sim::LogEntry::Kind::Request) == 1; }));
        // The reader stays away for many reply waits after the request went out: a stretch of time
        // is the very thing modelled here, so it is slept.
        std::this_thread::sleep_for(8 * kReplyWait);
        EXPECT_EQ(result, -1) << "the caller waits for the reader, not for its own clock alone";
        board->holdReads(false);
        caller.join();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(address, c.expected == 0 ? 0x70 : 0);
        EXPECT_EQ(board->log().count(sim::LogEntry::Kind::Request), c.requests);
    }
}

}  // namespace
}  // namespace bridgetest
