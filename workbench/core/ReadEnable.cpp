#include "core/ReadEnable.h"

#include "core/Records.h"
#include "platform/Clock.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

// Signalled when reading is enabled and when a read ends.
std::condition_variable_any& changed() {
    static std::condition_variable_any cv;
    return cv;
}

int g_nReadsOut = 0;  // guarded by mutex()

}  // namespace

void SetReadEnable(std::uint8_t enable) {
    {
        // Under the lock, so a waiter between its look at the flag and its sleep cannot miss it, and
        // a read can begin only before a pause, never after it.
        std::lock_guard lock(mutex());
        g_bReadEnable = enable;
    }
    changed().notify_all();
}

bool WaitForReadEnable(std::stop_token stop) {
    std::unique_lock lock(mutex());
    // A stop ends the wait even while reading is enabled.
    return changed().wait(lock, stop, [] { return g_bReadEnable.load() != 0; }) && !stop.stop_requested();
}

ReadTurn ReadTurn::Begin() {
    ReadTurn turn;
    std::lock_guard lock(mutex());
    if (g_bReadEnable.load() != 0) {
        ++g_nReadsOut;
        turn.m_bOut = true;
    }
    return turn;
}

ReadTurn& ReadTurn::operator=(ReadTurn&& other) noexcept {
    if (this != &other) {
        End();
        m_bOut = other.m_bOut;
        other.m_bOut = false;
    }
    return *this;
}

void ReadTurn::End() {
    if (!m_bOut) {
        return;
    }
    m_bOut = false;
    {
        std::lock_guard lock(mutex());
        --g_nReadsOut;
    }
    changed().notify_all();
}

bool WaitForReadsToEnd(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex());
    return platform::clock().waitFor(lock, changed(), bound.count(), {}, [] { return g_nReadsOut == 0; }) ==
           platform::WaitResult::Signalled;
}
