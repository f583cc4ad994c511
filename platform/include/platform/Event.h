#pragma once

#include "platform/Clock.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>

namespace platform {

// An event threads wait on: manual reset (stays set until reset, so every waiter goes on) or auto
// reset (the set is taken by one waiter, and the event is reset again).
class Event {
public:
    Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;

    // Waits in real time until the event is set or the timeout passes; true when it was set. An
    // auto-reset event is reset by the wait that takes it. A timeout of zero or less only looks.
    // For the library's own timing (reply and read waits), which the virtual clock must not move.
    bool wait(std::chrono::milliseconds timeout);
    void wait();

    // A flow's wait: like wait(timeout), but measured on the process-wide clock (virtual in tests)
    // and ended early by a stop request.
    WaitResult waitMs(std::int64_t timeoutMs, const std::stop_token& stop);

    bool manualReset() const { return manualReset_; }

    // Threads inside a wait on this event right now.
    std::size_t waiting() const;

private:
    const bool manualReset_;
    mutable std::mutex mutex_;
    std::condition_variable_any cv_;
    bool set_;
    std::size_t waiting_ = 0;
};

// A handle to an event; every copy of a handle, and every handle opened by the same name, is the
// same event. The event lives as long as one handle does.
using EventHandle = std::shared_ptr<Event>;

EventHandle createEvent(bool manualReset, bool initiallySet);

// Opens the process-wide event of this name, creating it with the given kind and state when no
// handle to it is open. As with named kernel events, an existing event keeps its kind and state.
// An empty name creates an unnamed event.
EventHandle openNamedEvent(std::string_view name, bool manualReset, bool initiallySet);

}  // namespace platform
