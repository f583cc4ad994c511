#pragma once

#include "protocol/CComm_Corvana.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace rawtest {

// The Corvana protocol object, with a row read that can be held up until the test lets it go: a tick
// caught in the middle of its frame.
class GatedComm : public CComm_Corvana {
public:
    CommStatus ReadRawDataRow(std::uint8_t type, std::uint8_t row, std::uint32_t nbytes,
                              std::uint32_t* out) override {
        {
            std::unique_lock lock(mutex_);
            if (holdRow_ && *holdRow_ == row) {
                held_ = true;
                changed_.notify_all();
                changed_.wait(lock, [this] { return !holdRow_; });
                held_ = false;
            }
        }
        return CComm_Corvana::ReadRawDataRow(type, row, nbytes, out);
    }
    // The next read of row waits until Release.
    void HoldRow(std::uint8_t row) {
        std::lock_guard lock(mutex_);
        holdRow_ = row;
    }
    bool WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return held_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        holdRow_.reset();
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::uint8_t> holdRow_;
    bool held_ = false;
};

}  // namespace rawtest
