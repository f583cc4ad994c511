#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Writes the request record of text ([length][text][0]) at the start of view. Writes nothing and
// returns false when the text is longer than the length byte can say or the record does not fit.
bool WriteRequestRecord(std::span<std::uint8_t> view, std::string_view text);

struct ReplyRecord {
    // The reply text as far as it lies inside the mapping.
    std::span<const std::uint8_t> text;
    // The length the record's length byte gives.
    std::size_t declaredLength = 0;
    bool truncated() const { return text.size() < declaredLength; }
};

// Reads the reply record at the start of view, never past its end. An empty view reads as an
// empty reply.
ReplyRecord ReadReplyRecord(std::span<const std::uint8_t> view);
