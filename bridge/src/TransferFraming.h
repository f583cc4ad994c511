#pragma once

// Framing of the bus transfers: a request cut into a first report and continuations, and the
// counts and checks of their replies.

#include "Report.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace hidbridge::transfer {

inline constexpr std::size_t kMaxWrite = 512;
inline constexpr std::size_t kMaxRead = 360;
// Data bytes an echo reply carries after its sequence byte, and a fixed-format reply in all.
inline constexpr std::size_t kEchoReplyData = 57;
inline constexpr std::size_t kFixedReplyData = 60;
inline constexpr std::size_t kFixedDataOffset = 3;
inline constexpr std::size_t kMaxRequests = 10;

// The output reports of one request, at most ten.
struct Requests {
    std::array<Report, kMaxRequests> reports;
    std::size_t count = 0;
    std::span<const Report> span() const { return std::span(reports).first(count); }
};

// The request reports of command: the first report carries byte 5 = 0, the header bytes from
// byte 6 and as much data as fits after them; each continuation carries byte 5 = 1 and up to 57
// data bytes from byte 6. header is at most 4 bytes and data at most 512.
Requests buildRequests(std::uint8_t command, std::span<const std::uint8_t> header,
                       std::span<const std::uint8_t> data);

// Replies a read of rlen bytes takes when each reply carries perReply bytes: one when nothing is read.
constexpr std::size_t replyCount(std::size_t rlen, std::size_t perReply) {
    return rlen == 0 ? 1 : (rlen + perReply - 1) / perReply;
}

// True when byte 63 of a fixed-format reply is the checksum of bytes 1 to 62.
bool fixedReplyIntact(const Report& reply);

}  // namespace hidbridge::transfer
