#include "ReplySlots.h"

#include <algorithm>

namespace hidbridge {

ReplySlots::ReplySlots(platform::EventHandle done) : done_(std::move(done)) {
    for (auto& s : data_.slots) {
        s.fill(0xFF);
    }
}

void ReplySlots::begin(std::uint8_t expected) {
    std::lock_guard lock(mutex_);
    for (auto& s : data_.slots) {
        s.fill(0xFF);
    }
    data_.count = 0;
    data_.complete = expected == 0;
    expected_ = expected;
    open_ = true;
    deadline_.reset();
    overdue_ = false;
    if (data_.complete || readerEnded_) {
        done_->set();
    } else {
        done_->reset();
    }
}

void ReplySlots::setDeadline(TimePoint deadline) {
    std::lock_guard lock(mutex_);
    if (open_) {
        deadline_ = deadline;
    }
}

ReplySlots::Stored ReplySlots::store(const Report& report) {
    std::lock_guard lock(mutex_);
    // A reply after the reader found nothing past the deadline is too late: the wait is over.
    if (!open_ || overdue_ || data_.count >= kSlots) {
        return Stored::Dropped;
    }
    data_.slots[data_.count++] = report;
    if (data_.count == expected_ || isErrorReply(report)) {
        data_.complete = true;
        done_->set();
        return Stored::Complete;
    }
    return Stored::Stored;
}

void ReplySlots::foundNothing() {
    std::lock_guard lock(mutex_);
    // A read that found nothing has taken everything that had come before it ended; when it ended
    // after the deadline, nothing that came in time is left behind.
    if (open_ && deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
        overdue_ = true;
        done_->set();
    }
}

std::chrono::milliseconds ReplySlots::readTimeout(std::chrono::milliseconds readWait) const {
    std::lock_guard lock(mutex_);
    if (!open_ || !deadline_ || data_.complete || overdue_) {
        return readWait;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), readWait);
}

void ReplySlots::readerEnded() {
    std::lock_guard lock(mutex_);
    readerEnded_ = true;
    done_->set();
}

ReplySlots::Snapshot ReplySlots::finish() {
    std::lock_guard lock(mutex_);
    open_ = false;
    deadline_.reset();
    return data_;
}

Report ReplySlots::first() const {
    std::lock_guard lock(mutex_);
    return data_.slots[0];
}

}  // namespace hidbridge
