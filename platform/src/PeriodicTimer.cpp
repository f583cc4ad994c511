/*
 * Runs a callback at a fixed period on a thread of its own or, for ManualTimer, on the thread that
 * calls fire(). In both, active_ under mutex_ decides whether ticks go on, and the callback runs
 * with that mutex released, so it may call stop() or running(). A stop() from another thread waits
 * for a tick in progress; one from inside the tick returns at once.
 */
#include "platform/PeriodicTimer.h"

namespace platform {

PeriodicTimer::~PeriodicTimer() {
    stop();
}

bool PeriodicTimer::onTickThread() const {
    return tickThread_.load() == std::this_thread::get_id();
}

bool PeriodicTimer::start(std::chrono::milliseconds period, Tick tick) {
    if (period.count() <= 0 || !tick || onTickThread()) {
        return false;
    }
    std::lock_guard lifecycle(lifecycle_);
    {
        std::lock_guard lock(mutex_);
        if (active_) {
            return false;
        }
    }
    // A timer stopped from its own tick leaves its thread to end by itself.
    if (thread_.joinable()) {
        thread_.join();
    }
    {
        std::lock_guard lock(mutex_);
        active_ = true;
    }
    thread_ = std::thread([this, period, tick = std::move(tick)] { run(period, tick); });
    return true;
}

void PeriodicTimer::stop() {
    // The tick thread cannot join itself, nor take lifecycle_, which another stop() may hold while
    // joining it. run() sees active_ false once the tick returns.
    if (onTickThread()) {
        std::lock_guard lock(mutex_);
        active_ = false;
        return;
    }
    std::lock_guard lifecycle(lifecycle_);
    {
        std::lock_guard lock(mutex_);
        active_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool PeriodicTimer::running() const {
    std::lock_guard lock(mutex_);
    return active_;
}

PeriodicTimer::TimePoint PeriodicTimer::nextDue(TimePoint due, TimePoint now,
                                                std::chrono::milliseconds period) {
    if (now < due) {
        return due + period;
    }
    // Moments missed by a slow callback are skipped and the rhythm is kept: with due 100, period
    // 10 and now 125, 25 / 10 gives 2, so the next is 100 + 10 * 3 = 130.
    return due + period * ((now - due) / period + 1);
}

void PeriodicTimer::run(std::chrono::milliseconds period, const Tick& tick) {
    tickThread_ = std::this_thread::get_id();
    auto due = std::chrono::steady_clock::now() + period;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_until(lock, due, [this] { return !active_; })) {
        lock.unlock();
        tick();
        const auto ended = std::chrono::steady_clock::now();
        lock.lock();
        due = nextDue(due, ended, period);
    }
    // Cleared so that a later thread given the same id is not taken for the tick thread.
    tickThread_ = std::thread::id{};
}

bool ManualTimer::start(std::chrono::milliseconds period, Tick tick) {
    if (period.count() <= 0 || !tick) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (active_) {
        return false;
    }
    active_ = true;
    period_ = period;
    tick_ = std::move(tick);
    return true;
}

void ManualTimer::stop() {
    std::unique_lock lock(mutex_);
    active_ = false;
    if (firing_ && firingThread_ == std::this_thread::get_id()) {
        return;
    }
    idle_.wait(lock, [this] { return !firing_; });
}

bool ManualTimer::running() const {
    std::lock_guard lock(mutex_);
    return active_;
}

int ManualTimer::fire(int n) {
    std::lock_guard one(fireMutex_);
    int ran = 0;
    // A tick that stops the timer still counts: if the second of five does so, the third round
    // breaks and 2 is returned.
    for (; ran < n; ++ran) {
        Tick tick;
        {
            std::lock_guard lock(mutex_);
            if (!active_) {
                break;
            }
            firing_ = true;
            firingThread_ = std::this_thread::get_id();
            tick = tick_;
        }
        tick();
        {
            std::lock_guard lock(mutex_);
            firing_ = false;
        }
        idle_.notify_all();
    }
    return ran;
}

std::chrono::milliseconds ManualTimer::period() const {
    std::lock_guard lock(mutex_);
    return period_;
}

}  // namespace platform
