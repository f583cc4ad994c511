#pragma once

#include "Report.h"

#include "platform/Event.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace hidbridge {

// The replies of the transaction in progress. The reader thread stores into them and the
// transaction reads them, both under one lock, so a transaction never sees a half-cleared store and
// a reply that arrives after its transaction ended is never stored for the next one.
class ReplySlots {
public:
    static constexpr std::size_t kSlots = 20;

    struct Snapshot {
        std::array<Report, kSlots> slots;
        std::size_t count = 0;
    };

    enum class Stored { Dropped, Stored, Complete };

    explicit ReplySlots(platform::EventHandle complete);

    // Starts storing for a new transaction: every slot 0xFF, nothing stored, `expected` replies
    // awaited, and the completion event reset.
    void begin(std::uint8_t expected);

    // The reader's side. Reports beyond the 20th, and reports that arrive while no transaction is
    // open, are dropped. Sets the completion event when the expected count is reached, or at once
    // when an error reply arrives: the board sends nothing after it, and no reply after it could
    // change the transaction's result.
    Stored store(const Report& report);

    // Stops storing and returns what the transaction received.
    Snapshot finish();

    // The first slot as it is now (for the exported reply check).
    Report first() const;

private:
    const platform::EventHandle complete_;
    mutable std::mutex mutex_;
    Snapshot data_;
    std::uint8_t expected_ = 0;
    bool open_ = false;
};

}  // namespace hidbridge
