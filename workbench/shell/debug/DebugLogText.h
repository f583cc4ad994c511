#pragma once

#include <QString>

#include <cstdint>
#include <span>

// The debug log window's text: what the chip's log delivered, kept near a fixed size.

inline constexpr qsizetype kDebugLogLimit = 5120;

// Appends bytes to text, each byte as the Latin-1 character it is, except that a carriage return
// and a line feed each become the pair CR LF. When the text's length plus the number of new bytes
// exceeds kDebugLogLimit, as many characters as there are new bytes are first cut from the front.
// The text may thus end somewhat above the limit when the new bytes hold line ends.
void AppendDebugLog(QString& text, std::span<const std::uint8_t> bytes);
