/*
 * Keeps touch reports in a deque with the newest at the front and serves them to Qt views as a
 * two-column table, so a row number is directly a deque index. Additions go through AddRows, which
 * brackets each change with the model's begin and end calls so that attached views stay in step.
 * The log text is built separately from the same deque order.
 */
#include "shell/picture/GestureReportList.h"

#include "shell/widgets/NewestFirstRows.h"

void GestureReportList::AddRow(const QString& gesture, const QString& frame) {
    AddRows({{gesture, frame}});
}

void GestureReportList::AddRows(const std::vector<GestureReportRow>& rows) {
    AddNewestFirstRows(
        m_rows.size(), static_cast<std::size_t>(kMaxRows), rows.size(), [this] { Clear(); },
        [&](std::size_t first, std::size_t n) {
            // Qt takes an inclusive range, so three new rows are announced as 0 to 2.
            beginInsertRows({}, 0, static_cast<int>(n) - 1);
            for (std::size_t i = first; i < first + n; ++i) {
                // Pushing to the front in input order leaves the last report at row 0.
                m_rows.push_front(rows[i]);
            }
            endInsertRows();
        });
}

void GestureReportList::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int GestureReportList::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent yields 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GestureReportList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant GestureReportList::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(m_rows.size())) {
        return {};
    }
    const GestureReportRow& row = m_rows[static_cast<std::size_t>(index.row())];
    return index.column() == 0 ? row.gesture : row.frame;
}

QVariant GestureReportList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    return section == 0 ? QStringLiteral("Gesture Code") : QStringLiteral("Frame Data");
}

QByteArray GestureReportLogText(const std::deque<GestureReportRow>& rows) {
    QByteArray text("No    Gesture   FrameData\r\n");
    int number = 0;
    for (const GestureReportRow& row : rows) {
        // Pads to six characters without cutting longer numbers: 12 is followed by four blanks.
        text += QByteArray::number(number++).leftJustified(6, ' ');
        text += row.gesture.toLatin1();
        text += "        ";
        text += row.frame.toLatin1();
        text += "\r\n";
    }
    return text;
}
