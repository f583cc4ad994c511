/*
 * Reads numbers from the front of a text by moving an index past blanks and a sign, then gathering
 * digits until another character stops it. The optional-returning scanners tell a missing number
 * from a real zero, and the OrZero wrappers fold the two together. Range handling differs by
 * function: ScanHex wraps, ScanDecimal clamps to int, and ScanUnsignedHexSaturating stops at a
 * marker just above 32 bits.
 */
#include "core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Advances the caller's index, which may end at text.size(), so later reads must test the bound
// again.
void skipBlanks(std::string_view text, std::size_t& i) {
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
}

// Reads the sign at i, if any; true when it was a minus.
bool readSign(std::string_view text, std::size_t& i) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return negative;
}

}  // namespace

int HexDigitValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::uint32_t> ScanHex(std::string_view text) {
    std::size_t i = 0;
    skipBlanks(text, i);
    const bool negative = readSign(text, i);
    // The prefix is skipped only if a third character exists and is a hex digit; for "0x" alone
    // the loop below reads the 0 and stops at the x.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        HexDigitValue(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint32_t value = 0;
    bool any = false;
    for (; i < text.size() && HexDigitValue(text[i]) >= 0; ++i) {
        // The shift pushes older digits out at the top, so "123456789" gives 0x23456789.
        value = (value << 4) | static_cast<std::uint32_t>(HexDigitValue(text[i]));
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    // Unsigned subtraction wraps by definition: "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

std::uint32_t HexOrZero(std::string_view text) {
    return ScanHex(text).value_or(0);
}

std::optional<int> ScanDecimal(std::string_view text) {
    std::size_t i = 0;
    skipBlanks(text, i);
    const bool negative = readSign(text, i);
    // Counting stops one past int's largest value, so a minus sign can still reach its smallest.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t value = 0;
    bool any = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Clamping at each digit keeps value * 10 far inside 64 bits, however long the digit run
        // is.
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    // The positive side loses the extra one here: "2147483648" gives 2147483647, while
    // "-2147483648" is kept exactly.
    value = negative ? -value : std::min<std::int64_t>(value, std::numeric_limits<int>::max());
    return static_cast<int>(value);
}

int DecimalOrZero(std::string_view text) {
    return ScanDecimal(text).value_or(0);
}

double DecimalNumberOrZero(std::string_view text) {
    std::size_t i = 0;
    skipBlanks(text, i);
    const bool negative = readSign(text, i);
    // The number starts after the sign because std::from_chars rejects a leading plus; the minus
    // is applied at the end.
    const std::size_t start = i;
    std::size_t end = i;
    bool digits = false;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
        digits = true;
    }
    // Digits on either side of the point are enough, so "5." and ".5" are numbers but "." is not.
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && isDigit(text[end])) {
            ++end;
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        // A second index looks ahead, and end moves only once an exponent digit is found; "2e+"
        // therefore still ends after the 2.
        std::size_t at = end + 1;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (at < text.size() && isDigit(text[at])) {
            end = at;
            while (end < text.size() && isDigit(text[end])) {
                ++end;
            }
        }
    }
    double value = 0.0;
    // Only the range measured above is parsed, which keeps out the "inf" and "nan" forms that
    // std::from_chars would accept.
    const std::from_chars_result parsed = std::from_chars(text.data() + start, text.data() + end, value);
    if (parsed.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

std::optional<std::uint64_t> ScanUnsignedHexSaturating(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    skipBlanks(text, begin);
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    text = text.substr(begin, end - begin);
    // Unlike ScanHex, this drops the prefix without looking for a digit, so "0x" alone ends as
    // nullopt rather than 0.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    bool any = false;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            break;
        }
        // The value never exceeds 2^32 before the multiplication, so 64 bits suffice, and once the
        // limit is reached further digits leave it there.
        value = std::min(value * 16 + static_cast<std::uint64_t>(digit), kHexTooLarge);
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    return value;
}
