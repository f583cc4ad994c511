#include "tools/filetools/HexMerge.h"

#include "shell/FileUtils.h"
#include "tools/ToolText.h"

#include <QByteArrayView>
#include <QList>

namespace {

constexpr QByteArrayView kEndRecord = ":00000001FF";
constexpr QByteArrayView kThreeBytesAtZero = ":03000000";
constexpr QByteArrayView kLineEnd = "\r\n";

// The lines of text as a text-mode read gives them: split at line feeds, each without its line
// feed and a carriage return right before it; a last line without a line feed counts.
QList<QByteArrayView> textLines(const QByteArray& text) {
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const bool lastLine = end < 0;
        if (lastLine) {
            end = text.size();
        }
        QByteArrayView line(text.constData() + start, end - start);
        if (!lastLine && line.endsWith('\r')) {
            line.chop(1);
        }
        lines.append(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

HexMergeText MergeHexText(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b) {
    HexMergeText merged;
    if (a) {
        for (const QByteArrayView line : textLines(*a)) {
            if (line == kEndRecord) {
                break;
            }
            merged.text.append(line).append(kLineEnd);
            merged.aWritten = true;
        }
    }
    if (b) {
        for (const QByteArrayView line : textLines(*b)) {
            if (line.contains(kThreeBytesAtZero)) {
                continue;
            }
            merged.text.append(line);
            if (line != kEndRecord) {
                merged.text.append(kLineEnd);
            }
            merged.bWritten = true;
        }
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
