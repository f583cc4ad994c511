#pragma once

#include "tools/filetools/FileToolPrompts.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

// Merging two Intel HEX files as text lines: file A up to its end record, then file B without its
// three-byte data records at address 0x0000. Lines are not checked as records. A line of either
// input ends at a CR, an LF or a CR LF; the merged file ends its lines with CR LF.

// A HEX text file larger than this is not read.
inline constexpr std::size_t kMaxHexTextBytes = 16 * 1024 * 1024;

struct HexMergeText {
    QByteArray text;
    bool aWritten = false;  // a line of A reached the output
    bool bWritten = false;  // a line of B reached the output
};

// The merged text of a and b; a missing input (nullopt) gives no lines.
HexMergeText MergeHexText(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b);

// The "Merge" button of the HEX merge: merges the files at pathA and pathB into A's folder as
// "New" + A's name and says how it went. A merged file that could not be written is a failure.
void MergeHexFiles(const QString& pathA, const QString& pathB, const FileToolPrompts& prompts);
