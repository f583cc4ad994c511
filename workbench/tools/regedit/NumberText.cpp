/*
 * Turns operator text into numbers without throwing. Both scanners share one helper that moves an
 * index past blanks and sign, then consume digits from there until another character or the end
 * stops them. Success means that at least one digit was seen, so trailing text is ignored, while
 * blanks or a lone sign give nullopt. Hex overflow wraps, decimal overflow saturates.
 */
#include "tools/regedit/NumberText.h"

#include <algorithm>
#include <limits>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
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

// Skips the blanks and reads the sign; true when it was a minus.
bool skipBlanksAndSign(std::string_view text, std::size_t& i) {
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    // At most one sign is taken: "+-5" leaves the minus in front of the digits, so the scan finds
    // no number.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return negative;
}

}  // namespace

std::optional<std::uint32_t> ScanHex(std::string_view text) {
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    // "0x" counts as a prefix only when a hex digit follows; otherwise the 0 is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigit(text[i + 2]) >= 0) {
        i += 2;
    }
    std::uint32_t value = 0;
    bool any = false;
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i) {
        // Older digits fall out at the top: "123456789" ends as 0x23456789.
        value = (value << 4) | static_cast<std::uint32_t>(hexDigit(text[i]));
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    return negative ? 0u - value : value;
}

std::uint32_t HexOrZero(std::string_view text) {
    return ScanHex(text).value_or(0);
}

std::optional<int> ScanDecimal(std::string_view text) {
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    // The limit is 2^31, one above int's maximum, because a minus may still make it int's minimum.
    // Clamping at every digit keeps the 64-bit product from overflowing however long the text is.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
        any = true;
    }
    if (!any) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max()) {
        value = std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}
