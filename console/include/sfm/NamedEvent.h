#pragma once

#include <semaphore.h>
#include <chrono>
#include <string>

namespace sfm {

// An auto-reset event shared between processes, made from a POSIX named semaphore. The semaphore's
// count is the event's state: 0 not set, 1 set. Setting posts only while the count is 0, so setting
// an already set event leaves it set once, and one wait takes it. (Two processes setting at the same
// instant can both see 0 and leave a count of 2; on this channel that only means one extra resend or
// one extra look at a request, which every party already tolerates.)
//
// A default-constructed or failed event is null: every operation on it does nothing and reports
// "not set", so callers can skip what needs a missing event without checking first.
class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(NamedEvent&& other) noexcept;
    NamedEvent& operator=(NamedEvent&& other) noexcept;
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Opens the event of this POSIX name; only when none exists is it created, in the given state.
    static NamedEvent openOrCreate(const std::string& name, bool initiallySet);
    // Creates the event anew, replacing one left behind by an earlier run. Null when that fails.
    static NamedEvent createFresh(const std::string& name, bool initiallySet);

    bool valid() const { return sem_ != SEM_FAILED; }
    void set();
    // Takes the event if it is set; never blocks.
    bool tryTake();
    // Takes the event, waiting at most timeout for it to be set.
    bool take(std::chrono::milliseconds timeout);
    // Looks without taking.
    bool isSet() const;
    // Closes this process's handle; the event itself stays for its other users.
    void close();

private:
    friend class EventWatch;  // waits in the semaphore itself
    explicit NamedEvent(sem_t* sem) : sem_(sem) {}
    sem_t* sem_ = SEM_FAILED;
};

// Removes the name of an event from the system; handles already open keep working.
void unlinkEvent(const std::string& name);

}  // namespace sfm
