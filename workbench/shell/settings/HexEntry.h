#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A number the operator typed in hex (a slave address, a USB id): blanks around it are ignored, the
// "0x" or "0X" prefix is optional, and reading stops at the first character that is not a hex digit
// ("0x74", "74" and "74h" all give 0x74). No value when no digit could be read. Values too large
// for 32 bits come back as kHexEntryTooLarge, above every range a caller checks.
std::optional<std::uint64_t> ReadHexEntry(const QString& text);

inline constexpr std::uint64_t kHexEntryTooLarge = 0x100000000ULL;
