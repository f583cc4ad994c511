/*
 * Lays out request records and parses reply records in caller-supplied bytes, checking sizes
 * before each access.
 */
#include "ChannelRecords.h"

#include "sfm/SfmChannel.h"

#include <algorithm>

bool WriteRequestRecord(std::span<std::uint8_t> view, std::string_view text) {
    // The longest text, 255 bytes, needs a view of 257.
    if (text.size() > sfm::kMaxTextLength || sfm::requestRecordSize(text.size()) > view.size()) {
        return false;
    }
    view[sfm::kLengthOffset] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), view.begin() + sfm::kTextOffset);
    view[sfm::kTextOffset + text.size()] = 0;
    return true;
}

ReplyRecord ReadReplyRecord(std::span<const std::uint8_t> view) {
    ReplyRecord record;
    if (view.size() <= sfm::kLengthOffset) {
        return record;
    }
    record.declaredLength = view[sfm::kLengthOffset];
    const std::size_t available = view.size() > sfm::kTextOffset ? view.size() - sfm::kTextOffset : 0;
    // Borrows from view, so view's memory must outlive the record. With 4 bytes and a length byte
    // of 10, text gets 3.
    record.text =
        view.subspan(std::min(sfm::kTextOffset, view.size()), std::min(record.declaredLength, available));
    return record;
}
