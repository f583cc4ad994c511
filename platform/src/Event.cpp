/*
 * Provides events that threads set and wait on, unnamed or shared by name within the process.
 * mutex_ guards the flag and the count of waiters; a set with nobody waiting stays until a wait
 * takes it or reset() clears it. A manual-reset event stays set for everyone, while an automatic
 * one is cleared by the wait that succeeds.
 */
#include "platform/Event.h"

#include <map>
#include <string>

namespace platform {

void Event::set() {
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    if (manualReset_) {
        cv_.notify_all();
    } else {
        cv_.notify_one();
    }
}

void Event::reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

std::size_t Event::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool Event::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    const bool got = timeout.count() <= 0 ? set_ : cv_.wait_for(lock, timeout, [this] { return set_; });
    --waiting_;
    if (got && !manualReset_) {
        set_ = false;
    }
    return got;
}

void Event::wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    cv_.wait(lock, [this] { return set_; });
    --waiting_;
    if (!manualReset_) {
        set_ = false;
    }
}

WaitResult Event::waitMs(std::int64_t timeoutMs, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // The flag is cleared inside the predicate, under the lock, so the clock must not ask again
    // once it got true: a second look would find the event unset.
    const WaitResult result = clock().waitFor(lock, cv_, timeoutMs, stop, [this] {
        if (!set_) {
            return false;
        }
        if (!manualReset_) {
            set_ = false;
        }
        return true;
    });
    --waiting_;
    return result;
}

EventHandle createEvent(bool manualReset, bool initiallySet) {
    return std::make_shared<Event>(manualReset, initiallySet);
}

EventHandle openNamedEvent(std::string_view name, bool manualReset, bool initiallySet) {
    if (name.empty()) {
        return createEvent(manualReset, initiallySet);
    }
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<Event>, std::less<>> registry;

    // Held from the lookup to the insertion, so two threads opening one name get the same event. A
    // live event keeps its own mode and state; the arguments are then ignored.
    std::lock_guard lock(registryMutex);
    auto it = registry.find(name);
    if (it != registry.end()) {
        if (auto existing = it->second.lock()) {
            return existing;
        }
    }
    auto event = createEvent(manualReset, initiallySet);
    registry.insert_or_assign(std::string(name), event);
    // Drop entries whose events are gone, so the registry does not grow with dead names.
    for (auto e = registry.begin(); e != registry.end();) {
        e = e->second.expired() ? registry.erase(e) : std::next(e);
    }
    return event;
}

}  // namespace platform
