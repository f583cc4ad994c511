/*
 * Guards one process-wide set of timings with a mutex and hands out copies, so each caller works
 * with a consistent set.
 */
#include "Timings.h"

#include <mutex>

namespace hidbridge {

namespace {

std::mutex g_mutex;
Timings g_timings;

}  // namespace

Timings timings() {
    std::lock_guard lock(g_mutex);
    return g_timings;
}

void setTimings(const Timings& t) {
    std::lock_guard lock(g_mutex);
    g_timings = t;
}

}  // namespace hidbridge
