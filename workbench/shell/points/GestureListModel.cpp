/*
 * Serves the gesture rows to a two-column Qt view from a deque whose front is the top row. AddRow
 * passes a batch of one to AddRows, so both follow the same limit, and changes are wrapped in the
 * model's begin and end calls, which keep attached views in step.
 */
#include "shell/points/GestureListModel.h"

#include "shell/widgets/NewestFirstRows.h"

void GestureListModel::AddRow(GestureListRow row) {
    std::vector<GestureListRow> rows;
    rows.push_back(std::move(row));
    AddRows(std::move(rows));
}

void GestureListModel::AddRows(std::vector<GestureListRow> rows) {
    AddNewestFirstRows(
        m_rows.size(), static_cast<std::size_t>(kMaxRows) + 1, rows.size(), [this] { Clear(); },
        [&](std::size_t first, std::size_t n) {
            beginInsertRows({}, 0, static_cast<int>(n) - 1);
            // Pushing to the front in arrival order leaves the last row of the batch at index 0.
            for (std::size_t i = first; i < first + n; ++i) {
                m_rows.push_front(std::move(rows[i]));
            }
            endInsertRows();
        });
}

void GestureListModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

std::vector<GestureListRow> GestureListModel::Rows() const {
    return {m_rows.begin(), m_rows.end()};
}

int GestureListModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GestureListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant GestureListModel::data(const QModelIndex& index, int role) const {
    // The row test keeps m_rows from being indexed past its end.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) {
        return {};
    }
    const GestureListRow& row = m_rows[static_cast<std::size_t>(index.row())];
    return index.column() == 0 ? row.gesture : row.coordinate;
}

QVariant GestureListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == 0 ? QStringLiteral("Gesture") : QStringLiteral("Coordinate");
}
