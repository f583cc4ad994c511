#pragma once

#include "Report.h"

#include "platform/Event.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace hidbridge {

// The replies of the transaction in progress. The reader thread stores into them and the
// transaction reads them, both under one lock, so a transaction never sees a half-cleared store and
// a reply that arrives after its transaction ended is never stored for the next one.
//
// Whether the replies came in time is the reader's judgement, not the waiting thread's: the wait
// ends without them only when the reader, after the reply deadline, looks at the device and finds
// nothing more to hand over. A reply that reached the host in time therefore always counts, however
// late a loaded machine lets the reader run.
class ReplySlots {
public:
    static constexpr std::size_t kSlots = 20;
    using TimePoint = std::chrono::steady_clock::time_point;

    struct Snapshot {
        std::array<Report, kSlots> slots;
        std::size_t count = 0;
        // The expected replies all came (or an error reply, after which the board sends nothing).
        bool complete = false;
    };

    enum class Stored { Dropped, Stored, Complete };

    explicit ReplySlots(platform::EventHandle done);

    // Starts storing for a new transaction: every slot 0xFF, nothing stored, `expected` replies
    // awaited, and the completion event reset.
    void begin(std::uint8_t expected);

    // The replies are due by `deadline`: from then on the reader's first look that finds nothing
    // ends the wait.
    void setDeadline(TimePoint deadline);

    // The reader's side. Reports beyond the 20th, and reports that arrive while no transaction is
    // open or after the reader found nothing past the deadline, are dropped. Sets the completion event when
    // the expected count is reached, or at once when an error reply arrives: the board sends nothing after
    // it, and no reply after it could change the transaction's result.
    Stored store(const Report& report);

    // The reader looked and found nothing to hand over (its read ran out or failed, or there was
    // no device to read or it was paused): once the deadline has passed, the wait is over.
    void foundNothing();

    // How long the reader's next read may wait: readWait, cut to the time left before the deadline
    // of a transaction that waits, so the reader looks again when it passes.
    std::chrono::milliseconds readTimeout(std::chrono::milliseconds readWait) const;

    // The reader has ended: no wait of a later transaction waits for it.
    void readerEnded();

    // Stops storing and returns what the transaction received.
    Snapshot finish();

    // The first slot as it is now (for the exported reply check).
    Report first() const;

private:
    const platform::EventHandle done_;
    mutable std::mutex mutex_;
    Snapshot data_;
    std::uint8_t expected_ = 0;
    bool open_ = false;
    std::optional<TimePoint> deadline_;
    bool overdue_ = false;  // the reader found nothing after the deadline
    bool readerEnded_ = false;
};

}  // namespace hidbridge
