#include "shell/settings/HexEntry.h"

std::optional<std::uint64_t> ReadHexEntry(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
    }
    std::uint64_t value = 0;
    qsizetype read = 0;
    for (const QChar c : digits) {
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
                          : (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                              ? c.toLower().unicode() - 'a' + 10
                              : -1;
        if (digit < 0) {
            break;
        }
        value = std::min(value * 16 + static_cast<std::uint64_t>(digit), kHexEntryTooLarge);
        ++read;
    }
    if (read == 0) {
        return std::nullopt;
    }
    return value;
}
