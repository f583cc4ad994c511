/*
 * Gives the program one replaceable source of time. The free functions go through clock(), which
 * picks the installed Clock or, when none is set, a real one built on the steady clock. Waits end
 * on readiness, a stop request or the timeout, and report which. PendingWork objects share one
 * count and tell the current clock when it falls to zero.
 */
#include "platform/Clock.h"

#include <thread>
#include <utility>

namespace platform {

namespace {

RealClock& realClock() {
    static RealClock instance;
    return instance;
}

std::atomic<Clock*> g_current{nullptr};
std::atomic<int> g_pendingWork{0};

}  // namespace

Clock::Duration RealClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

bool RealClock::delayMs(std::int64_t ms, const std::stop_token& stop) {
    if (stop.stop_requested()) {
        return false;
    }
    if (ms <= 0) {
        return true;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (!stop.stop_possible()) {
        std::this_thread::sleep_until(end);
        return true;
    }
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate is always false, so a spurious wakeup goes back to sleep and only the deadline
    // or a stop request ends the wait.
    wake.wait_until(lock, stop, end, [] { return false; });
    return !stop.stop_requested();
}

WaitResult RealClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                              std::int64_t timeoutMs, const std::stop_token& stop, const Ready& ready) {
    if (ready()) {
        return WaitResult::Signalled;
    }
    if (stop.stop_requested()) {
        return WaitResult::Stopped;
    }
    if (timeoutMs <= 0) {
        return WaitResult::TimedOut;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool got = false;
    // ready() may change state when it succeeds, as the one from Event::waitMs does, so its last
    // answer is kept in got and it is not called again after the wait. A ready answer wins over a
    // stop request.
    changed.wait_until(lock, stop, end, [&] {
        got = ready();
        return got;
    });
    if (got) {
        return WaitResult::Signalled;
    }
    return stop.stop_requested() ? WaitResult::Stopped : WaitResult::TimedOut;
}

WaitResult RealClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                                std::optional<std::int64_t> atMs, const std::stop_token& stop,
                                const Ready& ready) {
    if (ready()) {
        return WaitResult::Signalled;
    }
    if (stop.stop_requested()) {
        return WaitResult::Stopped;
    }
    bool got = false;
    const auto look = [&] {
        got = ready();
        return got;
    };
    // Without a moment there is no timeout: the wait lasts until ready() holds or a stop is
    // requested.
    if (!atMs) {
        changed.wait(lock, stop, look);
    } else {
        // now() counts from the steady clock's own epoch, so a moment of it is a point of that clock.
        const std::chrono::steady_clock::time_point end{std::chrono::milliseconds(*atMs)};
        changed.wait_until(lock, stop, end, look);
    }
    if (got) {
        return WaitResult::Signalled;
    }
    return stop.stop_requested() ? WaitResult::Stopped : WaitResult::TimedOut;
}

PendingWork::PendingWork() {
    g_pendingWork.fetch_add(1, std::memory_order_acq_rel);
}

PendingWork::~PendingWork() {
    release();
}

PendingWork::PendingWork(PendingWork&& other) noexcept : held_(std::exchange(other.held_, false)) {}

PendingWork& PendingWork::operator=(PendingWork&& other) noexcept {
    if (this != &other) {
        release();
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

void PendingWork::release() {
    if (!held_) {
        return;
    }
    held_ = false;
    // fetch_sub returns the value before the subtraction, so 1 means this was the last: going from
    // 2 to 1 returns 2 and stays quiet.
    if (g_pendingWork.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        clock().pendingWorkSettled();
    }
}

int PendingWork::held() {
    return g_pendingWork.load(std::memory_order_acquire);
}

Clock& clock() {
    Clock* c = g_current.load(std::memory_order_acquire);
    return c ? *c : realClock();
}

void setClock(Clock* c) {
    g_current.store(c, std::memory_order_release);
}

void delayMs(std::int64_t ms) {
    clock().delayMs(ms);
}

bool delayMs(std::int64_t ms, const std::stop_token& stop) {
    return clock().delayMs(ms, stop);
}

// Only a pointer is kept, so c must outlive this object, and nested scopes must end in reverse
// order. A null previous_ brings back the real clock.
ScopedClock::ScopedClock(Clock& c) : previous_(g_current.load(std::memory_order_acquire)) {
    setClock(&c);
}

ScopedClock::~ScopedClock() {
    setClock(previous_);
}

}  // namespace platform
