#include "tools/filetools/HexMerge.h"

#include "romflat/TextLines.h"
#include "shell/FileUtils.h"
#include "tools/ToolText.h"

#include <QByteArrayView>

namespace {

constexpr QByteArrayView kEndRecord = ":00000001FF";
constexpr QByteArrayView kThreeBytesAtZero = ":03000000";
constexpr QByteArrayView kLineEnd = "\r\n";

// Calls visit(line) for each line of text, without its line end, until it returns false. A line
// ends at a CR, an LF or a CR LF, as the converter reads it, so an end record is found whatever
// line ends the file uses.
template <typename Visit>
void forEachLine(const QByteArray& text, Visit&& visit) {
    romflat::ForEachLine(std::span(text.constData(), static_cast<std::size_t>(text.size())),
                         [&](std::span<const char> line) {
                             return visit(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
                         });
}

}  // namespace

HexMergeText MergeHexText(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b) {
    HexMergeText merged;
    if (a) {
        forEachLine(*a, [&](QByteArrayView line) {
            if (line == kEndRecord) {
                return false;
            }
            merged.text.append(line).append(kLineEnd);
            merged.aWritten = true;
            return true;
        });
    }
    if (b) {
        forEachLine(*b, [&](QByteArrayView line) {
            if (line.contains(kThreeBytesAtZero)) {
                return true;
            }
            merged.text.append(line);
            if (line != kEndRecord) {
                merged.text.append(kLineEnd);
            }
            merged.bWritten = true;
            return true;
        });
    }
    return merged;
}

void MergeHexFiles(const QString& pathA, const QString& pathB, const FileToolPrompts& prompts) {
    if (pathA.isEmpty() || pathB.isEmpty()) {
        prompts.Error("File does not exist!");
        return;
    }
    const SplitPath splitA = SplitAtLastSeparator(pathA);
    const QString output = splitA.folder + QStringLiteral("New") + splitA.name;

    const HexMergeText merged =
        MergeHexText(ReadRegularFile(pathA, kMaxHexTextBytes), ReadRegularFile(pathB, kMaxHexTextBytes));
    const bool saved = SaveFileAtomically(output, merged.text) == FileSaveResult::Saved;
    if (saved && merged.aWritten && merged.bWritten) {
        prompts.Say("The success of the merger document!", "OK", QMessageBox::NoIcon);
    } else {
        prompts.Error("File Merge Failure!");
    }
}
