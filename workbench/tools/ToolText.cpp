#include "tools/ToolText.h"

#include <charconv>
#include <limits>
#include <string>

int LeadingDecimal(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n &&
           (text[i] == QLatin1Char(' ') || (text[i] >= QLatin1Char('\t') && text[i] <= QLatin1Char('\r')))) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kLimit) {
            value = kLimit;
        }
    }
    if (negative) {
        return static_cast<int>(-value);
    }
    return value >= kLimit ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

double LeadingDecimalNumber(const QString& text) {
    const std::string s = text.toStdString();
    std::size_t i = 0;
    const auto digitAt = [&s](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) {
        ++i;
    }
    std::size_t end = i;
    bool negative = false;
    if (end < s.size() && (s[end] == '+' || s[end] == '-')) {
        negative = s[end] == '-';
        ++end;
    }
    const std::size_t numberStart = end;
    bool digits = false;
    while (digitAt(end)) {
        ++end;
        digits = true;
    }
    if (end < s.size() && s[end] == '.') {
        ++end;
        while (digitAt(end)) {
            ++end;
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    // An exponent counts only when digits follow it: "2e" reads as 2.
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t at = end + 1;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
            ++at;
        }
        if (digitAt(at)) {
            end = at;
            while (digitAt(end)) {
                ++end;
            }
        }
    }
    double value = 0.0;
    const std::from_chars_result parsed = std::from_chars(s.data() + numberStart, s.data() + end, value);
    if (parsed.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

SplitPath SplitAtLastSeparator(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) {
        return {QString(), path};
    }
    return {path.left(cut + 1), path.mid(cut + 1)};
}

bool NameEndsInHex(const QString& name) {
    return name.size() >= 3 && name.right(3).compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0;
}
