#include "platform/Clock.h"

#include <atomic>
#include <thread>

namespace platform {

namespace {

RealClock& realClock() {
    static RealClock instance;
    return instance;
}

std::atomic<Clock*> g_current{nullptr};

}  // namespace

Clock::Duration RealClock::now() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

void RealClock::delayMs(std::int64_t ms) {
    if (ms <= 0) {
        return;
    }
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(ms);
    // The scheduler may oversleep by a fraction of a millisecond; sleep until close to the end
    // and yield for the remainder.
    constexpr auto kSpinWindow = microseconds(300);
    if (milliseconds(ms) > kSpinWindow) {
        std::this_thread::sleep_until(end - kSpinWindow);
    }
    while (steady_clock::now() < end) {
        std::this_thread::yield();
    }
}

Clock::Duration VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualClock::delayMs(std::int64_t ms) {
    if (ms <= 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    now_ += std::chrono::milliseconds(ms);
    delays_.push_back(ms);
}

void VirtualClock::advanceMs(std::int64_t ms) {
    if (ms <= 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    now_ += std::chrono::milliseconds(ms);
}

std::int64_t VirtualClock::totalDelayedMs() const {
    std::lock_guard lock(mutex_);
    std::int64_t sum = 0;
    for (auto d : delays_) {
        sum += d;
    }
    return sum;
}

std::vector<std::int64_t> VirtualClock::delays() const {
    std::lock_guard lock(mutex_);
    return delays_;
}

void VirtualClock::clearDelays() {
    std::lock_guard lock(mutex_);
    delays_.clear();
}

Clock& clock() {
    Clock* c = g_current.load(std::memory_order_acquire);
    return c ? *c : realClock();
}

void setClock(Clock* c) { g_current.store(c, std::memory_order_release); }

void delayMs(std::int64_t ms) { clock().delayMs(ms); }

ScopedClock::ScopedClock(Clock& c) : previous_(g_current.load(std::memory_order_acquire)) { setClock(&c); }

ScopedClock::~ScopedClock() { setClock(previous_); }

}  // namespace platform
