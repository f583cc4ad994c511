#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Waits in real time until pred holds, looking every millisecond, for at most `bound`. Handles no
// Qt events: a GUI thread busy elsewhere waits like this.
inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return pred();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
