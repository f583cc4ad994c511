// Starting and shutting the library down, also while other threads use it.

#include "BridgeTest.h"

#include <atomic>

namespace bridgetest {
namespace {

TEST_F(BridgeTest, StartsOnFirstUseAfterAShutdown) {
    Hidbridge_Shutdown();
    Hidbridge_Shutdown();  // a second shutdown is harmless
    ASSERT_NE(open(), 0u) << "the export started the library again";
    EXPECT_EQ(KV_SetInterface(0, 1), 0);
    Hidbridge_Shutdown();
    EXPECT_TRUE(waitFor([&] { return board->openCount() == 0; })) << "shutdown closes the device";
    EXPECT_EQ(KV_SetInterface(0, 1), 6) << "a restarted library has no device open";
}

TEST_F(BridgeTest, TimingsSurviveARestartAndNullRestoresDefaults) {
    HB_Timings t = testTimings();
    t.closeWaitMs = 123;
    Hidbridge_SetTimings(&t);
    Hidbridge_Shutdown();
    HB_Timings got{};
    Hidbridge_GetTimings(&got);
    EXPECT_EQ(got.closeWaitMs, 123u);
    Hidbridge_SetTimings(nullptr);
    Hidbridge_GetTimings(&got);
    EXPECT_EQ(got.writeWaitMs, 200u);
    EXPECT_EQ(got.replyWaitMs, 200u);
    EXPECT_EQ(got.readWaitMs, 200u);
    EXPECT_EQ(got.idleSleepMs, 100u);
    EXPECT_EQ(got.pausedSleepMs, 1000u);
    EXPECT_EQ(got.failedReadSleepMs, 50u);
    EXPECT_EQ(got.closeWaitMs, 500u);
}

TEST_F(BridgeTest, ShutdownWhileOtherThreadsCallIn) {
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> calls{0};
    ASSERT_NE(open(), 0u);
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back([&] {
            while (!stop) {
                uint8_t address = 0;
                const int rc = KV_GetSlaveAddr(0, &address);
                // A try in progress finishes before the shutdown closes the device; after it the
                // restarted library has no device until the main thread opens one.
                if (!(rc == 0 && address == 0x70) && rc != 6) {
                    ++unexpected;
                }
                ++calls;
            }
        });
    }
    for (int round = 0; round < 20; ++round) {
        const int before = calls;
        ASSERT_TRUE(waitFor([&] { return calls > before; }));
        Hidbridge_Shutdown();
        ASSERT_NE(open(), 0u);
    }
    stop = true;
    for (auto& t : callers) {
        t.join();
    }
    EXPECT_EQ(unexpected, 0);
    Hidbridge_Shutdown();
    EXPECT_TRUE(waitFor([&] { return board->openCount() == 0; })) << "no device is left open";
}

}  // namespace
}  // namespace bridgetest
