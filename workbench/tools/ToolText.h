#pragma once

#include <QString>

// How the tools page reads the texts of its edits.

// The tools page's edits read with core/NumberText.h's rules. LeadingDecimal is DecimalOrZero, the C
// library's atoi: "3abc" gives 3, "" and "abc" give 0, values beyond int's range are held at its
// ends. LeadingDecimalNumber is DecimalNumberOrZero, atof over a plain decimal: "5mm" gives 5,
// "-1.5e1x" gives -15, "abc" and a number beyond a double's range give 0, always with a point.
int LeadingDecimal(const QString& text);
double LeadingDecimalNumber(const QString& text);

// A path split after its last separator: the folder with its separator (empty when there is
// none) and the file name.
struct SplitPath {
    QString folder;
    QString name;
};
SplitPath SplitAtLastSeparator(const QString& path);

// True when the last three characters of name are "hex" in any letter case ("a.HEX", "fwhex";
// not "x.hex.bin").
bool NameEndsInHex(const QString& name);
