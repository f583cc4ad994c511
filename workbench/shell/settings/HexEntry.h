#pragma once

#include "core/NumberText.h"

#include <QString>

#include <cstdint>
#include <optional>

// A number the operator typed in hex (a slave address, a USB id), read by ScanUnsignedHexSaturating
// (core/NumberText.h) after Qt's trimming: the "0x" or "0X" prefix is optional and no sign is
// taken ("0x74", "74" and "74h" all give 0x74). No value when no digit could be read. Values too
// large for 32 bits come back as kHexEntryTooLarge, above every range a caller checks.
std::optional<std::uint64_t> ReadHexEntry(const QString& text);

inline constexpr std::uint64_t kHexEntryTooLarge = kHexTooLarge;
