#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

// The time source of every device flow. Production code waits on the real steady clock; tests and
// the simulator install a VirtualClock so long mandated waits take no real time and can be summed.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    // Monotonic time since an arbitrary origin.
    virtual Duration now() const = 0;

    // Waits ms milliseconds. A wait of zero or less returns at once.
    virtual void delayMs(std::int64_t ms) = 0;

    std::int64_t nowMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(now()).count(); }
};

// Steady clock. Sleeps for the bulk of a wait and yields for the last stretch, so a wait is
// accurate to well under a millisecond without keeping a core busy.
class RealClock final : public Clock {
public:
    Duration now() const override;
    void delayMs(std::int64_t ms) override;
};

// Time that moves only when somebody waits on it or advances it. Thread-safe.
class VirtualClock final : public Clock {
public:
    Duration now() const override;
    void delayMs(std::int64_t ms) override;

    void advanceMs(std::int64_t ms);
    // Sum of every wait made through delayMs since construction or the last clearDelays().
    std::int64_t totalDelayedMs() const;
    // Every wait made through delayMs, in order.
    std::vector<std::int64_t> delays() const;
    void clearDelays();

private:
    mutable std::mutex mutex_;
    Duration now_{0};
    std::vector<std::int64_t> delays_;
};

// The process-wide clock (a RealClock unless one was installed).
Clock& clock();

// Installs c as the process-wide clock; nullptr restores the real clock. The caller keeps c alive
// until it is replaced.
void setClock(Clock* c);

// Waits through the process-wide clock.
void delayMs(std::int64_t ms);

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
