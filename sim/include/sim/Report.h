#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

// The board's 64-byte HID report: report id, two filler bytes, L (index of the checksum byte),
// kind or command, data, checksum at L, 0xFF after it.
inline constexpr std::size_t kReportSize = 64;
using Report = std::array<std::uint8_t, kReportSize>;

inline constexpr std::uint8_t kReportId = 0x01;
inline constexpr std::uint8_t kKindAck = 0xF0;
inline constexpr std::uint8_t kKindError = 0xFF;
inline constexpr std::uint8_t kKindTouchReady = 0x1C;
// Byte 2 of a fixed-format transfer reply: 60 data bytes in bytes 3 to 62, the checksum of bytes
// 1 to 62 in byte 63, no length byte.
inline constexpr std::uint8_t kFixedFormatEcho = 0x23;
inline constexpr std::size_t kFixedDataOffset = 3;
inline constexpr std::size_t kFixedDataSize = 60;
inline constexpr std::size_t kMinChecksumIndex = 5;
inline constexpr std::size_t kMaxChecksumIndex = 63;

// Exclusive-or of bytes, plus 1, modulo 256.
std::uint8_t xorChecksum(std::span<const std::uint8_t> bytes);

// True when L is in range and the byte at L is the checksum of bytes 1 to L-1.
bool checksumValid(const Report& report);

// Recomputes the checksum at L (L must be in range).
void seal(Report& report);

// True for a fixed-format reply (byte 2 = 0x23).
inline bool isFixedFormat(const Report& report) {
    return report[2] == kFixedFormatEcho;
}
// The checksum a fixed-format reply carries in byte 63.
std::uint8_t fixedFormatChecksum(const Report& report);
void sealFixedFormat(Report& report);
// A fixed-format reply carrying data (at most 60 bytes, the rest 0xFF), sealed.
Report makeFixedFormatReply(std::span<const std::uint8_t> data);

// A reply of this kind with data from byte 5, sealed.
Report makeReply(std::uint8_t kind, std::span<const std::uint8_t> data = {});

inline Report makeAck() {
    return makeReply(kKindAck);
}
Report makeError(std::uint8_t code);
// An error reply that also passes the fixed-format check (its byte 63 sealed over bytes 1 to 62),
// as the board sends it for a fixed-format transfer.
Report makeFixedFormatError(std::uint8_t code);
Report makeTouchReady(std::uint8_t value = 1);

}  // namespace sim
