#include "shell/points/GestureListModel.h"

void GestureListModel::AddRow(GestureListRow row) {
    if (m_rows.size() > static_cast<std::size_t>(kMaxRows)) {
        Clear();
    }
    beginInsertRows({}, 0, 0);
    m_rows.push_front(std::move(row));
    endInsertRows();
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
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GestureListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant GestureListModel::data(const QModelIndex& index, int role) const {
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
