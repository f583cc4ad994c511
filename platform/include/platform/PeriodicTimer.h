#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Calls a tick at a fixed period. Whatever ticks (the acquisition of raw data, the pulse
// generator) takes one by reference, so tests hand it a ManualTimer and fire ticks on demand.
class TickTimer {
public:
    using Tick = std::function<void()>;

    virtual ~TickTimer() = default;

    // Starts calling tick every period, the first call one period from now. False, and nothing
    // changes, when the timer runs already or the period is not positive.
    virtual bool start(std::chrono::milliseconds period, Tick tick) = 0;

    // Ends the ticks. When it returns no tick runs and none will start. Called from inside a tick
    // it cannot wait for that very tick: it returns at once and no tick starts after the one that
    // called it.
    virtual void stop() = 0;

    // Started and not stopped.
    virtual bool running() const = 0;
};

// Ticks on a thread of its own. Ticks never overlap: the one thread runs them in turn. A tick that
// overruns its period costs the periods it covered: the next tick comes at the next period
// boundary after it ends, and the missed ones are dropped, never run in a burst to catch up.
// Must not be destroyed from its own tick.
class PeriodicTimer final : public TickTimer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    PeriodicTimer() = default;
    ~PeriodicTimer() override;
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    bool start(std::chrono::milliseconds period, Tick tick) override;
    void stop() override;
    bool running() const override;

    // When the tick after the one due at `due` comes, if that one ended at `now`: the first
    // period boundary after now.
    static TimePoint nextDue(TimePoint due, TimePoint now, std::chrono::milliseconds period);

private:
    void run(std::chrono::milliseconds period, const Tick& tick);
    bool onTickThread() const;

    std::mutex lifecycle_;  // start and stop from outside the ticks, one at a time
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool active_ = false;
    std::atomic<std::thread::id> tickThread_{};
    std::thread thread_;
};

// The test double: ticks run when the test fires them, on the test's thread.
class ManualTimer final : public TickTimer {
public:
    bool start(std::chrono::milliseconds period, Tick tick) override;
    void stop() override;
    bool running() const override;

    // Runs up to n ticks in turn while the timer runs (a tick may stop it); returns how many ran.
    int fire(int n = 1);

    // The period of the last start.
    std::chrono::milliseconds period() const;

private:
    std::mutex fireMutex_;  // one fire at a time
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool active_ = false;
    bool firing_ = false;
    std::thread::id firingThread_;
    std::chrono::milliseconds period_{0};
    Tick tick_;
};

}  // namespace platform
