/*
 * Cuts text into pieces or lines and reads a hex number out of it. The functions keep no state
 * between calls. SplitByBlank copies its pieces into strings, while SplitTextLines returns views,
 * so the text given to it must outlive the lines.
 */
#include "core/TextUtils.h"

#include <cstdint>

int SplitByBlank(std::string_view text, std::vector<std::string>& pieces) {
    pieces.clear();
    std::size_t start = 0;
    if (!text.empty()) {
        std::size_t blank = text.find(' ');
        if (blank != std::string_view::npos && blank > 0) {
            for (;;) {
                pieces.emplace_back(text.substr(start, blank - start));
                start = blank + 1;
                if (start >= text.size()) {
                    break;
                }
                blank = text.find(' ', start);
                if (blank == std::string_view::npos) {
                    break;
                }
            }
        }
    }
    // Adds what follows the last blank taken, or the whole text when the loop never ran. For "a b
    // " start has reached 4, the text's size, where substr still gives an empty piece instead of
    // throwing.
    pieces.emplace_back(text.substr(start));
    return static_cast<int>(pieces.size());
}

namespace {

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

// Compares directly because the C library's isspace is undefined for negative char values, which
// bytes above 0x7F can be.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int HexTextToInt(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return 0;
    }
    std::string_view rest = text.substr(x + 1);
    std::size_t i = 0;
    while (i < rest.size() && isSpace(rest[i])) {
        ++i;
    }
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
        negative = rest[i] == '-';
        ++i;
    }
    // A "0x" prefix counts only when a digit follows it; otherwise the "0" alone is the number.
    if (i + 2 < rest.size() && rest[i] == '0' && (rest[i + 1] == 'x' || rest[i + 1] == 'X') &&
        hexDigit(rest[i + 2]) >= 0) {
        i += 2;
    }
    // Digits beyond 32 bits wrap, as the value is a 32-bit integer.
    std::uint32_t value = 0;
    // Stops at the first character that is no hex digit, so "x12G4" gives 18.
    for (; i < rest.size() && hexDigit(rest[i]) >= 0; ++i) {
        value = value << 4 | static_cast<std::uint32_t>(hexDigit(rest[i]));
    }
    // Negating the unsigned value stays defined for every bit pattern: "x-1" becomes 0xFFFFFFFF
    // and returns as -1.
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int>(value);
}

std::vector<TextLine> SplitTextLines(std::string_view text) {
    std::vector<TextLine> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({text, {}});
            break;
        }
        // compare cuts its range at the text's end, so a final lone "\r" counts as one character.
        // "a\r\n\nb" gives "a", an empty line and "b".
        const std::size_t endingLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({text.substr(0, end), text.substr(end, endingLength)});
        text.remove_prefix(end + endingLength);
    }
    return lines;
}
