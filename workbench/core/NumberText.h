#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reading a number from text the operator typed or a file holds. Each rule the workbench needs is
// one function here; a page whose rule differs on purpose calls the one whose name says how. The
// texts are bytes: a page hands over its text in Latin-1, so any other character ends a number like
// any other non-digit. Blanks are space, tab, LF, VT, FF and CR.

// The value of a hex digit in either case; -1 when c is none.
int HexDigitValue(char c);

// A hex number from the front of text, as the C library's "%x" reads it: leading blanks, an
// optional sign, an optional "0x" or "0X" (a prefix only when a hex digit follows it: in "0xg" the
// 0 is the number), then hex digits as far as they go ("1G" gives 1). nullopt when no digit could
// be read. A number wider than 32 bits keeps its low 32 bits; a minus sign negates modulo 2^32.
std::optional<std::uint32_t> ScanHex(std::string_view text);

// ScanHex, or 0 when there is no number: "text that is not hexadecimal counts as 0".
std::uint32_t HexOrZero(std::string_view text);

// A decimal number from the front of text, as the C library's "%d" reads it: leading blanks, an
// optional sign, then decimal digits as far as they go ("90%" gives 90). nullopt when no digit
// could be read. Values beyond int's range are held at its ends.
std::optional<int> ScanDecimal(std::string_view text);

// ScanDecimal, or 0 when there is no number, as the C library's atoi reads text ("abc" gives 0).
int DecimalOrZero(std::string_view text);

// A plain decimal number with an optional fraction and exponent from the front of text, as the C
// library's atof reads one: leading blanks, an optional sign, digits with an optional decimal
// point, an optional exponent that counts only when digits follow it ("2e" gives 2), up to the
// first other character. 0 when there are none, and for a number beyond a double's range. Always
// with a point, whatever the locale; no hex, "inf" or "nan" forms.
double DecimalNumberOrZero(std::string_view text);

// A typed hex entry (a slave address, a USB id), unsigned and held at a limit: blanks around it are
// ignored, a leading "0x" or "0X" is dropped (even with no digit after it), no sign is taken, and
// reading stops at the first character that is not a hex digit ("0x74", "74" and "74h" all give
// 0x74). nullopt when no digit could be read. A value too large for 32 bits comes back as
// kHexTooLarge, above every range a caller checks.
inline constexpr std::uint64_t kHexTooLarge = 0x100000000ULL;
std::optional<std::uint64_t> ScanUnsignedHexSaturating(std::string_view text);
