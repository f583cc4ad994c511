#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace sim {

// Runs actions a while from now, for what a simulated device does by itself after a time (a board
// that comes back on the bus). On a virtual process clock the clock runs them at their virtual
// moment; on any other clock a thread of this object runs them at their moment of the steady
// clock. Stopping (the destructor) drops what has not run yet and joins the thread.
class Later {
public:
    Later() = default;
    ~Later();
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;

    void run(std::int64_t afterMs, std::function<void()> action);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace sim
