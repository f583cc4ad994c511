#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers the operator types into the register page's boxes, read from the front of the text the
// way the C library's "%x" and "%d" conversions read them.

// Leading blanks, an optional sign, an optional "0x" or "0X", then hex digits as far as they go
// ("1G" gives 1). nullopt when no digit could be read. A number wider than 32 bits keeps its low
// 32 bits; a minus sign negates modulo 2^32, as "%x" does.
std::optional<std::uint32_t> ScanHex(std::string_view text);

// The hex number at the front of text, 0 when there is none.
std::uint32_t HexOrZero(std::string_view text);

// Leading blanks, an optional sign, then decimal digits as far as they go ("3abc" gives 3).
// nullopt when no digit could be read; values beyond int's range are clamped to it.
std::optional<int> ScanDecimal(std::string_view text);
