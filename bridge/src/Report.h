#pragma once

#include "hidbridge/CommStatus.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace hidbridge {

// The board's 64-byte report: report id 1, 0xFF 0xFF, L (index of the checksum byte), command or
// reply kind, payload, checksum at L, 0xFF after it.
inline constexpr std::size_t kReportSize = 64;
using Report = std::array<std::uint8_t, kReportSize>;

inline constexpr std::uint8_t kReportId = 0x01;
inline constexpr std::uint8_t kKindAck = 0xF0;
inline constexpr std::uint8_t kKindError = 0xFF;
inline constexpr std::uint8_t kKindTouchReady = 0x1C;
inline constexpr std::uint8_t kFixedFormatEcho = 0x23;
inline constexpr std::size_t kMinChecksumIndex = 5;
inline constexpr std::size_t kMaxChecksumIndex = 63;
inline constexpr std::size_t kMaxPayload = kMaxChecksumIndex - kMinChecksumIndex;

// Exclusive-or of the first (len % 256) bytes, plus 1, modulo 256.
std::uint8_t checksum(const std::uint8_t* data, std::uint32_t len);

// One request report: the command, its payload (at most kMaxPayload bytes) and the checksum.
Report buildRequest(std::uint8_t command, std::span<const std::uint8_t> payload = {});

// True when L lies in 5..63 and byte L is the checksum of bytes 1 to L-1. A reply that fails
// this is damaged; nothing beyond the 64 bytes is ever looked at.
bool replyIntact(const Report& reply);

// A report with byte 2 = 0x23 is a fixed-format transfer reply: its bytes 3 to 62 are data, so
// byte 4 says nothing about its kind.
inline bool isFixedFormat(const Report& report) {
    return report[2] == kFixedFormatEcho;
}

// An error reply (byte 4 = 0xFF) in the ordinary framing.
inline bool isErrorReply(const Report& report) {
    return !isFixedFormat(report) && report[4] == kKindError;
}

// The board's touch-ready report (byte 4 = 0x1C) in the ordinary framing.
inline bool isTouchReady(const Report& report) {
    return !isFixedFormat(report) && report[4] == kKindTouchReady;
}

// Number of data bytes from byte 5 up to the checksum of an intact reply.
inline std::size_t replyDataLength(const Report& reply) {
    return reply[3] - kMinChecksumIndex;
}

}  // namespace hidbridge
