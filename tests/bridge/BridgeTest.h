#pragma once

// Common ground of the bridge tests: every test drives the real exports against a fresh simulated
// world and a freshly started library.

#include "WaitFor.h"
#include "hidbridge.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace bridgetest {

using namespace std::chrono_literals;

// Waits until pred holds, for at most `bound`.
inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds bound = 5s) {
    return testsupport::waitFor(pred, bound);
}

// Timings for tests: replies that come arrive in microseconds, so only the waits that are meant to
// run out are shortened much.
inline HB_Timings testTimings() {
    HB_Timings t;
    t.writeWaitMs = 200;
    t.replyWaitMs = 500;
    t.readWaitMs = 50;
    t.idleSleepMs = 5;
    t.pausedSleepMs = 5;
    t.failedReadSleepMs = 5;
    t.closeWaitMs = 500;
    return t;
}

inline void setReplyWait(std::uint32_t ms) {
    HB_Timings t;
    Hidbridge_GetTimings(&t);
    t.replyWaitMs = ms;
    Hidbridge_SetTimings(&t);
}

class BridgeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("HIDBRIDGE_BACKEND", "sim", 1); }

    void SetUp() override {
        sim::world().reset();
        const HB_Timings t = testTimings();
        Hidbridge_SetTimings(&t);
        ASSERT_EQ(Hidbridge_Start(), 1);
        board = sim::world().board(0);
        // The default board carries a chip whose touch reports would mix with the replies these
        // tests count; each test puts on the bus what it needs.
        board->detachAll();
    }

    void TearDown() override {
        Hidbridge_Shutdown();
        Hidbridge_SetUsbSysfsRoot(nullptr);
        sim::world().reset();
    }

    // Opens the first board with the set ids; the token, or 0.
    std::uint32_t open() {
        std::uint32_t token = 0;
        KV_OpenDevice(0, &token);
        return token;
    }

    std::vector<sim::Report> requests(const std::shared_ptr<sim::SimDevice>& device) const {
        return device->log().reports(sim::LogEntry::Kind::Request);
    }

    std::shared_ptr<sim::SimBoard> board;
};

}  // namespace bridgetest
