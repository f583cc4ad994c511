#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace platform {

// How a wait ended.
enum class WaitResult {
    Signalled,  // what the waiter waited for happened
    TimedOut,   // its time ran out first
    Stopped,    // a stop request ended it (or came before it)
};

// The time source of every device flow. Production code waits on the real steady clock; tests and
// the simulator install a VirtualClock so long mandated waits take no real time and can be summed.
// Every wait of a flow can be ended by a stop request.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    // Looks at what a waiter waits for; called with the waiter's lock held. When it answers true the
    // wait ends as Signalled, so whatever the waiter takes (an auto-reset event) it takes here.
    using Ready = std::function<bool()>;

    virtual ~Clock() = default;

    // Monotonic time since an arbitrary origin.
    virtual Duration now() const = 0;

    std::int64_t nowMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now()).count();
    }

    // Waits ms milliseconds. A wait of zero or less returns at once.
    void delayMs(std::int64_t ms) { delayMs(ms, std::stop_token{}); }

    // Waits ms milliseconds unless stop is requested first. True when the whole wait passed; false
    // when a stop request ended it or had come before it.
    virtual bool delayMs(std::int64_t ms, const std::stop_token& stop) = 0;

    // The building block of every waitable thing (Event::waitMs): waits until ready() holds,
    // timeoutMs passes or stop is requested. `lock` holds the mutex that guards what ready() looks
    // at; it is held on entry and on return and is released while waiting. Whoever changes that
    // state does so under the mutex and then notifies `changed`. A timeout of zero or less only
    // looks.
    virtual WaitResult waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                               std::int64_t timeoutMs, const std::stop_token& stop, const Ready& ready) = 0;

    // A watcher's wait: like waitFor, but until the clock reaches the moment atMs (of nowMs(); none:
    // no moment, so only ready() or stop ends it), and without ever making time pass for it. A
    // thread that only watches the time (work due a second after the last report) must not hurry a
    // virtual clock along; its moment is still one at which time moved by others stops until it
    // has looked, as for any waiter.
    virtual WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                                 std::optional<std::int64_t> atMs, const std::stop_token& stop,
                                 const Ready& ready) = 0;

    // Work that a waiter may be waiting for has settled (see PendingWork).
    virtual void pendingWorkSettled() {}
};

// Steady clock. Waits sleep on the system's timers; nothing spins a core.
class RealClock final : public Clock {
public:
    using Clock::delayMs;

    Duration now() const override;
    bool delayMs(std::int64_t ms, const std::stop_token& stop) override;
    WaitResult waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                       std::int64_t timeoutMs, const std::stop_token& stop, const Ready& ready) override;
    WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                         std::optional<std::int64_t> atMs, const std::stop_token& stop,
                         const Ready& ready) override;
};

// Time that moves only when somebody waits on it or advances it. Thread-safe.
//
// With auto-advance on (the default) waits move time themselves: a delay jumps ahead at once, and a
// thread that waits for something (an event) moves time on to the next moment anything is due (an
// action scheduled with callAfterMs, another waiter's deadline, its own deadline) as soon as no
// PendingWork is held, so what another actor does at a virtual moment is seen before the waiter
// gives up. With it off time moves only through advanceMs: every wait blocks until the test has
// moved time past its end, what it waits for happens or stop is requested.
class VirtualClock final : public Clock {
public:
    using Clock::delayMs;

    VirtualClock() = default;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    Duration now() const override;
    bool delayMs(std::int64_t ms, const std::stop_token& stop) override;
    WaitResult waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                       std::int64_t timeoutMs, const std::stop_token& stop, const Ready& ready) override;
    WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed,
                         std::optional<std::int64_t> atMs, const std::stop_token& stop,
                         const Ready& ready) override;
    void pendingWorkSettled() override;

    void setAutoAdvance(bool on);

    // Moves time ms ahead, running on this thread the actions that fall due on the way (each at its
    // own moment), and wakes the waiters whose time has come.
    void advanceMs(std::int64_t ms);

    // Runs action once time reaches now + ms, on whichever thread moves time there: a simulated
    // actor's deed at a virtual moment (a board that comes back after a while).
    void callAfterMs(std::int64_t ms, std::function<void()> action);

    // Threads waiting on this clock right now.
    std::size_t waiting() const;

    // Sum of every wait made through delayMs since construction or the last clearDelays().
    std::int64_t totalDelayedMs() const;
    // Every wait made through delayMs, in order.
    std::vector<std::int64_t> delays() const;
    void clearDelays();

private:
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable_any* changed;
        std::int64_t deadlineNs;
    };
    class Registration;

    std::int64_t nowNs() const { return now_.load(std::memory_order_acquire); }
    // Moves time to targetNs, running the actions due up to it; wakes every waiter.
    void advanceTo(std::int64_t targetNs);
    // One step of a waiter whose deadline is deadlineNs and that last looked at what it waits for
    // at generation `seen`: moves time to the next moment something is due, when time may move now.
    // False when it may not: auto-advance is off, work is pending, another thread runs actions,
    // another waiter whose time has come has not yet gone, or something changed since the waiter
    // looked.
    bool stepTowards(std::int64_t deadlineNs, bool ignorePendingWork, std::uint64_t seen);
    // Bumps the generation and notifies every waiter; mutex_ held.
    void wakeWaitersLocked();

    mutable std::mutex mutex_;
    std::atomic<std::int64_t> now_{0};
    std::atomic<std::uint64_t> generation_{0};
    bool autoAdvance_ = true;
    int runningActions_ = 0;
    std::multimap<std::int64_t, std::function<void()>> actions_;
    std::vector<Waiter*> waiters_;
    std::vector<std::int64_t> delays_;
};

// Work handed to another thread whose outcome a waiter may be waiting for: a device notice on its
// way to its callback. While any is held a virtual clock does not move time on by itself, so the
// waiter sees the outcome before its deadline comes. On the real clock it only counts. Movable, so
// it can travel with the work it stands for.
class PendingWork {
public:
    PendingWork();
    ~PendingWork();
    PendingWork(PendingWork&& other) noexcept;
    PendingWork& operator=(PendingWork&& other) noexcept;
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;

    // Pieces of pending work held in the process now.
    static int held();

private:
    void release();

    bool held_ = true;
};

// The process-wide clock (a RealClock unless one was installed).
Clock& clock();

// Installs c as the process-wide clock; nullptr restores the real clock. The caller keeps c alive
// until it is replaced.
void setClock(Clock* c);

// Waits through the process-wide clock.
void delayMs(std::int64_t ms);
bool delayMs(std::int64_t ms, const std::stop_token& stop);

// Installs a clock for the life of a scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

}  // namespace platform
