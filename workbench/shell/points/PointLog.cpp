/*
 * Formats the gesture rows as text in memory, then hands the whole to an atomic save.
 */
#include "shell/points/PointLog.h"

#include "shell/FileUtils.h"

QByteArray FormatPointLog(const std::vector<GestureListRow>& rows) {
    QByteArray out = "No    Gesture   PointData\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Padded to six characters, so row 12 starts with "12" and four blanks; longer numbers are
        // not cut.
        out += QByteArray::number(static_cast<qulonglong>(i)).leftJustified(6, ' ');
        out += rows[i].gesture.toUtf8();
        out += "      ";
        out += rows[i].coordinate.toUtf8();
        out += "\r\n";
    }
    return out;
}

bool WritePointLog(const QString& path, const std::vector<GestureListRow>& rows) {
    return SaveFileAtomically(path, FormatPointLog(rows)) == FileSaveResult::Saved;
}
