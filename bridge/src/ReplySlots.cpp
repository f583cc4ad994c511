#include "ReplySlots.h"

namespace hidbridge {

ReplySlots::ReplySlots(platform::EventHandle complete) : complete_(std::move(complete)) {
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
    expected_ = expected;
    open_ = true;
    if (expected == 0) {
        complete_->set();
    } else {
        complete_->reset();
    }
}

ReplySlots::Stored ReplySlots::store(const Report& report) {
    std::lock_guard lock(mutex_);
    if (!open_ || data_.count >= kSlots) {
        return Stored::Dropped;
    }
    data_.slots[data_.count++] = report;
    if (data_.count == expected_ || isErrorReply(report)) {
        complete_->set();
        return Stored::Complete;
    }
    return Stored::Stored;
}

ReplySlots::Snapshot ReplySlots::finish() {
    std::lock_guard lock(mutex_);
    open_ = false;
    return data_;
}

Report ReplySlots::first() const {
    std::lock_guard lock(mutex_);
    return data_.slots[0];
}

}  // namespace hidbridge
