#include "platform/Clock.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

// How long a waiter lets pending work hold time still before it moves time on regardless: work
// that never settles (a callback blocked on the very thread that waits) must not hang a test.
constexpr auto kSettleLimit = std::chrono::seconds(2);

}  // namespace

// Makes a wait known to the clock for its whole length. The waiter's own lock is never held while
// the clock's is taken (the clock takes them the other way round to wake waiters).
class VirtualClock::Registration {
public:
    Registration(VirtualClock& clock, std::unique_lock<std::mutex>& lock,
                 std::condition_variable_any& changed, std::int64_t deadlineNs)
        : clock_(clock), lock_(lock), waiter_{lock.mutex(), &changed, deadlineNs} {
        lock_.unlock();
        {
            std::lock_guard guard(clock_.mutex_);
            clock_.waiters_.push_back(&waiter_);
        }
        lock_.lock();
    }
    ~Registration() {
        lock_.unlock();
        {
            std::lock_guard guard(clock_.mutex_);
            std::erase(clock_.waiters_, &waiter_);
            // A waiter that held time still by being due has gone.
            clock_.wakeWaitersLocked();
        }
        lock_.lock();
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    VirtualClock& clock_;
    std::unique_lock<std::mutex>& lock_;
    Waiter waiter_;
};

Clock::Duration VirtualClock::now() const {
    return Duration(nowNs());
}

bool VirtualClock::delayMs(std::int64_t ms, const std::stop_token& stop) {
    if (stop.stop_requested()) {
        return false;
    }
    if (ms <= 0) {
        return true;
    }
    bool autoAdvance = true;
    std::int64_t target = 0;
    {
        std::lock_guard lock(mutex_);
        delays_.push_back(ms);
        autoAdvance = autoAdvance_;
        target = nowNs() + ms * kNsPerMs;
    }
    if (autoAdvance) {
        advanceTo(target);
        return true;
    }
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    return waitFor(lock, never, ms, stop, [] { return false; }) == WaitResult::TimedOut;
}

WaitResult VirtualClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                                 std::int64_t timeoutMs, const std::stop_token& stop, const Ready& ready) {
    bool got = false;
    const auto look = [&] {
        got = ready();
        return got;
    };
    if (look()) {
        return WaitResult::Signalled;
    }
    if (stop.stop_requested()) {
        return WaitResult::Stopped;
    }
    if (timeoutMs <= 0) {
        return WaitResult::TimedOut;
    }
    const std::int64_t deadline = nowNs() + timeoutMs * kNsPerMs;
    Registration registration(*this, lock, changed, deadline);
    bool ignorePendingWork = false;
    for (;;) {
        // Taken before looking: whatever settles after the look (pending work that made this
        // waiter ready) bumps the generation, and time must not move on before it looks again.
        const std::uint64_t seen = generation_.load(std::memory_order_acquire);
        if (look()) {
            return WaitResult::Signalled;
        }
        if (stop.stop_requested()) {
            return WaitResult::Stopped;
        }
        if (nowNs() >= deadline) {
            return WaitResult::TimedOut;
        }
        lock.unlock();
        const bool moved = stepTowards(deadline, ignorePendingWork, seen);
        lock.lock();
        if (moved) {
            ignorePendingWork = false;
            continue;
        }
        const bool woken = changed.wait_for(lock, stop, kSettleLimit, [&] {
            return look() || generation_.load(std::memory_order_acquire) != seen;
        });
        // What ready() took while this thread slept is taken: looking again would lose it.
        if (got) {
            return WaitResult::Signalled;
        }
        if (!woken && !stop.stop_requested()) {
            ignorePendingWork = true;
        }
    }
}

WaitResult VirtualClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                                   std::optional<std::int64_t> atMs, const std::stop_token& stop,
                                   const Ready& ready) {
    bool got = false;
    const auto look = [&] {
        got = ready();
        return got;
    };
    const std::int64_t deadline = atMs ? *atMs * kNsPerMs : std::numeric_limits<std::int64_t>::max();
    if (look()) {
        return WaitResult::Signalled;
    }
    if (stop.stop_requested()) {
        return WaitResult::Stopped;
    }
    if (nowNs() >= deadline) {
        return WaitResult::TimedOut;
    }
    // Registered like any waiter, so time moved by others stops at its moment, but it never steps
    // time on itself.
    Registration registration(*this, lock, changed, deadline);
    for (;;) {
        const std::uint64_t seen = generation_.load(std::memory_order_acquire);
        if (look()) {
            return WaitResult::Signalled;
        }
        if (stop.stop_requested()) {
            return WaitResult::Stopped;
        }
        if (nowNs() >= deadline) {
            return WaitResult::TimedOut;
        }
        changed.wait(lock, stop,
                     [&] { return look() || generation_.load(std::memory_order_acquire) != seen; });
        // What ready() took while this thread slept is taken: looking again would lose it.
        if (got) {
            return WaitResult::Signalled;
        }
    }
}

bool VirtualClock::stepTowards(std::int64_t deadlineNs, bool ignorePendingWork, std::uint64_t seen) {
    std::int64_t target = deadlineNs;
    {
        std::lock_guard lock(mutex_);
        if (!autoAdvance_ || runningActions_ > 0 || generation_.load(std::memory_order_acquire) != seen) {
            return false;
        }
        if (!ignorePendingWork && PendingWork::held() > 0) {
            return false;
        }
        const std::int64_t now = nowNs();
        if (!actions_.empty()) {
            target = std::min(target, actions_.begin()->first);
        }
        for (const Waiter* w : waiters_) {
            // Another waiter whose time has come has yet to act at this moment.
            if (w->deadlineNs <= now) {
                return false;
            }
            target = std::min(target, w->deadlineNs);
        }
    }
    advanceTo(target);
    return true;
}

void VirtualClock::advanceTo(std::int64_t targetNs) {
    std::unique_lock lock(mutex_);
    while (!actions_.empty() && actions_.begin()->first <= targetNs) {
        auto due = actions_.extract(actions_.begin());
        if (due.key() > nowNs()) {
            now_.store(due.key(), std::memory_order_release);
        }
        ++runningActions_;
        wakeWaitersLocked();
        lock.unlock();
        struct Done {
            VirtualClock& clock;
            std::unique_lock<std::mutex>& lock;
            ~Done() {
                lock.lock();
                --clock.runningActions_;
            }
        } done{*this, lock};
        due.mapped()();
    }
    if (targetNs > nowNs()) {
        now_.store(targetNs, std::memory_order_release);
    }
    wakeWaitersLocked();
}

void VirtualClock::wakeWaitersLocked() {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    for (const Waiter* w : waiters_) {
        // Taking the waiter's lock once makes sure it is either about to look at the generation or
        // already asleep, so the notification is not lost.
        { std::lock_guard waiterLock(*w->mutex); }
        w->changed->notify_all();
    }
}

void VirtualClock::pendingWorkSettled() {
    std::lock_guard lock(mutex_);
    wakeWaitersLocked();
}

void VirtualClock::setAutoAdvance(bool on) {
    std::lock_guard lock(mutex_);
    autoAdvance_ = on;
    wakeWaitersLocked();
}

void VirtualClock::advanceMs(std::int64_t ms) {
    if (ms <= 0) {
        return;
    }
    std::int64_t target = 0;
    {
        std::lock_guard lock(mutex_);
        target = nowNs() + ms * kNsPerMs;
    }
    advanceTo(target);
}

void VirtualClock::callAfterMs(std::int64_t ms, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.emplace(nowNs() + std::max<std::int64_t>(ms, 0) * kNsPerMs, std::move(action));
    wakeWaitersLocked();
}

std::size_t VirtualClock::waiting() const {
    std::lock_guard lock(mutex_);
    return waiters_.size();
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

}  // namespace platform
