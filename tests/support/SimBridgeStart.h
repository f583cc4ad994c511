#pragma once

#include "hidbridge.h"

#include <cstdint>

namespace testsupport {

// Starts the bridge (on the simulated board when HIDBRIDGE_BACKEND is "sim") with the waits tests
// use: a simulated chip answers at once (a NACK is an error reply), so the reply wait only has to
// outlast a loaded machine, and the reader's idle and retry sleeps are short. False when the bridge
// did not start.
inline bool StartBridgeForTests(std::uint32_t replyWaitMs = 2000, std::uint32_t readWaitMs = 20) {
    HB_Timings t;
    Hidbridge_GetTimings(&t);
    t.replyWaitMs = replyWaitMs;
    t.readWaitMs = readWaitMs;
    t.idleSleepMs = 5;
    t.pausedSleepMs = 5;
    t.failedReadSleepMs = 5;
    Hidbridge_SetTimings(&t);
    return Hidbridge_Start() == 1;
}

}  // namespace testsupport
