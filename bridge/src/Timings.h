#pragma once

#include <chrono>
#include <cstdint>

namespace hidbridge {

// The library's waits and sleeps. Process-wide; they survive a restart of the library.
struct Timings {
    std::chrono::milliseconds writeWait{200};
    std::chrono::milliseconds replyWait{200};
    std::chrono::milliseconds readWait{200};
    std::chrono::milliseconds idleSleep{100};
    std::chrono::milliseconds pausedSleep{1000};
    std::chrono::milliseconds failedReadSleep{50};
    std::chrono::milliseconds closeWait{500};
};

Timings timings();
void setTimings(const Timings& t);

}  // namespace hidbridge
