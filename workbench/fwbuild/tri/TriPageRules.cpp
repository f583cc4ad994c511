/*
 * Stateless functions that turn a list index, a path, two counts or a failure into what the page
 * shows. The caller passes in the current radio marks and takes the new ones back. ChipAtIndex
 * does the range check for ModeRadiosForChip. One MessageFor overload has fixed texts for failures
 * around a conversion, the other wraps the text the conversion returned.
 */
#include "fwbuild/tri/TriPageRules.h"

#include <QCoreApplication>

namespace tripage {

std::optional<TriChip> ChipAtIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= kTriChips.size()) {
        return std::nullopt;
    }
    return kTriChips[static_cast<std::size_t>(index)];
}

ModeRadios ModeRadiosForChip(int index, ModeRadios current) {
    // An index outside the list gives nullopt, which never equals KR3704, so it too ends with both
    // radios enabled and App checked.
    if (ChipAtIndex(index) == TriChip::KR3704) {
        current.enabled = false;
        return current;
    }
    return {true, false, true};
}

bool IsHexSourceName(const QString& path) {
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path. A name shorter than
    // three characters is compared whole and is no HEX source.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.right(3).compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0;
}

QString ProgressText(std::uint32_t total, std::uint32_t done) {
    return QStringLiteral("Total Bytes: %1, Converted Bytes: %2...").arg(total).arg(done);
}

PageMessage MessageFor(PageFailure failure) {
    const auto error = [](const char* text, const char* caption) {
        return PageMessage{QString::fromLatin1(text), QString::fromLatin1(caption), QMessageBox::Critical};
    };
    switch (failure) {
        case PageFailure::NoSource:
            return {QStringLiteral("Please select a hex/bin file to convert!"),
                    QCoreApplication::applicationName(), QMessageBox::NoIcon};
        case PageFailure::HexFailed:
            return error("hex to bin Error!", "Error");
        case PageFailure::CreateFailed:
            return error("Create file failed!", "Error");
        case PageFailure::OpenFailed:
            return error("Open file failed!", "error");
        case PageFailure::ReadShort:
            return error("Read data failed!", "error");
        // Leaves the switch for the return below it, so every path yields a message.
        case PageFailure::WriteFailed:
            break;
    }
    return error("Write file failed!", "Error");
}

PageMessage MessageFor(const TriMessage& message, TriOutcome outcome) {
    return {QString::fromStdString(message.text), QString::fromStdString(message.caption),
            outcome == TriOutcome::Completed ? QMessageBox::NoIcon : QMessageBox::Critical};
}

}  // namespace tripage
