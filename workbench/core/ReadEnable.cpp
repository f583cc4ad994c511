#include "core/ReadEnable.h"

#include "core/Records.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

std::condition_variable_any& enabled() {
    static std::condition_variable_any cv;
    return cv;
}

}  // namespace

void SetReadEnable(std::uint8_t enable) {
    {
        // Under the lock, so a waiter between its look at the flag and its sleep cannot miss it.
        std::lock_guard lock(mutex());
        g_bReadEnable = enable;
    }
    enabled().notify_all();
}

bool WaitForReadEnable(std::stop_token stop) {
    std::unique_lock lock(mutex());
    // A stop ends the wait even while reading is enabled.
    return enabled().wait(lock, stop, [] { return g_bReadEnable.load() != 0; }) && !stop.stop_requested();
}
