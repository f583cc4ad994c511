#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

namespace platform {

// A Win32-style event: manual reset (stays set until reset) or auto reset (one waiter takes it).
class Event {
public:
    Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isSet() const;

    // Waits until the event is set or the timeout passes; true when it was set. An auto-reset
    // event is reset by the wait that takes it. A timeout of zero or less only looks.
    bool wait(std::chrono::milliseconds timeout);
    void wait();

    bool manualReset() const { return manualReset_; }

private:
    const bool manualReset_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_;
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
