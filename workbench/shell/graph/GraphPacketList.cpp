/*
 * Serves the packet rows to a Qt table view from a deque whose index 0 is the top row, so model
 * row and deque index agree. Rows are cut into cells when they are added, not when they are shown,
 * so the layout flag must not change while old rows remain.
 */
#include "shell/graph/GraphPacketList.h"

#include "shell/graph/GraphLogFormat.h"
#include "shell/widgets/NewestFirstRows.h"

GraphPacketList::GraphPacketList(QObject* parent) : QAbstractTableModel(parent) {}

void GraphPacketList::AddPacketRow(const std::string& rawText) {
    AddPacketRows({rawText});
}

void GraphPacketList::AddPacketRows(const std::vector<std::string>& rawTexts) {
    // Rows that arrive while paused are dropped, not queued, so resuming does not bring them back.
    if (m_bPaused) {
        return;
    }
    AddNewestFirstRows(
        m_rows.size(), static_cast<std::size_t>(kMaxRows) + 1, rawTexts.size(), [this] { Clear(); },
        [&](std::size_t first, std::size_t n) {
            // Qt must hear of the new rows 0 to n - 1 before the deque changes. With n = 3,
            // pushing to the front leaves text first + 2 in row 0 and text first in row 2.
            beginInsertRows(QModelIndex(), 0, static_cast<int>(n) - 1);
            for (std::size_t i = first; i < first + n; ++i) {
                if (m_bAnalyze) {
                    m_rows.push_front(RawTextPieces(rawTexts[i]));
                } else {
                    m_rows.push_front({rawTexts[i]});
                }
            }
            endInsertRows();
        });
}

void GraphPacketList::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void GraphPacketList::SetAnalyzeLayout(bool analyze) {
    // One reset covers both changes, because the column count also jumps between 2 and 64.
    beginResetModel();
    m_rows.clear();
    m_bAnalyze = analyze;
    endResetModel();
}

int GraphPacketList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int GraphPacketList::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return m_bAnalyze ? kByteColumns : 2;
}

QVariant GraphPacketList::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= RowCount()) {
        return {};
    }
    const auto& cells = Cells(index.row());
    const auto column = static_cast<std::size_t>(index.column());
    // Rows may be shorter than the column count: a normal row has one cell, and a 20-byte report
    // leaves D21 to D64 blank.
    if (column >= cells.size()) {
        return QString();
    }
    return QString::fromStdString(cells[column]);
}

QVariant GraphPacketList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    if (m_bAnalyze) {
        return QStringLiteral("D%1").arg(section + 1, 2, 10, QLatin1Char('0'));
    }
    return section == 0 ? QStringLiteral("Data") : QStringLiteral("time");
}
