/*
 * Turns edit texts into numbers and splits or tests file names, without reporting errors.
 */
#include "tools/ToolText.h"

#include "core/NumberText.h"

int LeadingDecimal(const QString& text) {
    return DecimalOrZero(text.toLatin1().toStdString());
}

double LeadingDecimalNumber(const QString& text) {
    return DecimalNumberOrZero(text.toLatin1().toStdString());
}

SplitPath SplitAtLastSeparator(const QString& path) {
    // For "/fw/a.hex" the cut is 3, giving "/fw/" and "a.hex".
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) {
        return {QString(), path};
    }
    return {path.left(cut + 1), path.mid(cut + 1)};
}

bool NameEndsInHex(const QString& name) {
    return name.size() >= 3 && name.right(3).compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0;
}
