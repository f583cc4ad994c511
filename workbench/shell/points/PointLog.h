#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One row of the points page's gesture list.
struct GestureListRow {
    QString gesture;
    QString coordinate;
};

// The point log: a header line, then one line per row, newest first as the list shows them, each
// numbered from 0; CR LF line ends.
QByteArray FormatPointLog(const std::vector<GestureListRow>& rows);

// Writes the point log to path, atomically; false when the file cannot be written.
bool WritePointLog(const QString& path, const std::vector<GestureListRow>& rows);
