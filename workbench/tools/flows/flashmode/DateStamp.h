#pragma once

#include <QDateTime>

#include <array>
#include <cstdint>

// A main-area image goes to the chip at least this long, with the moment of the write stamped into
// it: year - 2000 (one byte, modulo 256), month, day, hour, minute, second, in local time.
inline constexpr std::uint32_t kStampedMainLength = 0x7860;
inline constexpr std::uint32_t kDateStampOffset = 0x7850;
inline constexpr std::size_t kDateStampSize = 6;

std::array<std::uint8_t, kDateStampSize> FlashDateStamp(const QDateTime& localTime);
