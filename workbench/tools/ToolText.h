#pragma once

#include <QString>

// How the tools page reads the texts of its edits.

// The leading decimal integer of text, read as the C library's atoi reads it: leading blanks, an
// optional sign and the digits up to the first other character; 0 when there are none. "3abc"
// gives 3, "-3" gives -3, "" and "abc" give 0. Values beyond int's range are held at its ends.
int LeadingDecimal(const QString& text);

// The leading decimal number of text, read as the C library's atof reads a plain decimal: leading
// blanks, an optional sign, digits with an optional decimal point and an optional exponent, up to
// the first other character; 0 when there are none. "5mm" gives 5, "-1.5e1x" gives -15, "" and
// "abc" give 0, and so does a number beyond a double's range. Always with a point, whatever the
// locale.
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
