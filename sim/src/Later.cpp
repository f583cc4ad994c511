/*
 * Runs each action after its delay, by handing it to a virtual clock or by keeping it in due_,
 * sorted by time, for a thread started on first need. That thread, run() and the destructor share
 * due_ and stop_ under mutex_ and signal changes through changed_.
 */
#include "Later.h"

#include "platform/Clock.h"

#include <algorithm>

namespace sim {

Later::~Later() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        due_.clear();
    }
    changed_.notify_all();
    // Waits for an action in progress, so an action must not destroy this object: the thread would
    // join itself.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Later::run(std::int64_t afterMs, std::function<void()> action) {
    afterMs = std::max<std::int64_t>(afterMs, 0);
    if (auto* virtualClock = dynamic_cast<platform::VirtualClock*>(&platform::clock())) {
        virtualClock->callAfterMs(afterMs, std::move(action));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        due_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(afterMs),
                     std::move(action));
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { loop(); });
        }
    }
    changed_.notify_all();
}

void Later::loop() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (due_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto at = due_.begin()->first;
        if (std::chrono::steady_clock::now() < at) {
            // A notify ends this wait early, so a newly added action with an earlier time is seen
            // on the next pass.
            changed_.wait_until(lock, at);
            continue;
        }
        auto action = std::move(due_.begin()->second);
        due_.erase(due_.begin());
        // Unlocked, so that the action can call run() itself without a deadlock.
        lock.unlock();
        action();
        lock.lock();
    }
}

}  // namespace sim
