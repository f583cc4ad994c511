#include "tools/ToolText.h"

#include <limits>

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
