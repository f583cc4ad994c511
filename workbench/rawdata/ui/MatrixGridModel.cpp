/*
 * Serves a grid to Qt's views while holding only its shape: the row count and each column's title
 * and width. Cell texts, colours, edits and the right to edit come from the source, which is asked
 * at each call; without one the cells are empty and cannot be edited. Changes of shape are made
 * between Qt's begin and end calls, so that attached views stay in step, and column changes also
 * emit ColumnsRebuilt. Qt's indexes are built row first, but the source takes the column first.
 */
#include "rawdata/ui/MatrixGridModel.h"

#include <QColor>

#include <algorithm>

namespace rawdata {

QColor ToQColor(const Rgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

MatrixGridModel::MatrixGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // The title column is there from the start and is never removed, so SetFirstColumn can use
    // index 0 unchecked.
    m_columns.append(Column{QString(), 65});
}

void MatrixGridModel::SetSource(GridCellSource* source) {
    // The model does not delete the source, so its owner must keep it alive as long as it is set
    // here.
    m_source = source;
    RefreshAll();
}

void MatrixGridModel::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    if (rows == m_rows) {
        return;
    }
    if (rows > m_rows) {
        // Qt wants the first and last new row, and the count changed only between begin and end:
        // going from 3 rows to 5 announces 3 to 4.
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else {
        // Going from 5 rows to 3 announces the removal of 3 to 4.
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

void MatrixGridModel::SetFirstColumn(const QString& title, int width) {
    m_columns[0] = Column{title, width};
    emit headerDataChanged(Qt::Horizontal, 0, 0);
    // The width is not among the values headerData returns, so this signal covers a change of it.
    emit ColumnsRebuilt();
}

void MatrixGridModel::RemoveColumnsAfterFirst() {
    // With the first column alone the range below would be 1 to 0, which Qt does not accept.
    if (m_columns.size() <= 1) {
        return;
    }
    beginRemoveColumns({}, 1, static_cast<int>(m_columns.size()) - 1);
    m_columns.resize(1);
    endRemoveColumns();
    emit ColumnsRebuilt();
}

void MatrixGridModel::AppendColumn(const QString& title, int width) {
    // Taken before the append, as it is the place of the new column.
    const int at = static_cast<int>(m_columns.size());
    beginInsertColumns({}, at, at);
    m_columns.append(Column{title, width});
    endInsertColumns();
    emit ColumnsRebuilt();
}

void MatrixGridModel::AppendColumns(const QVector<Column>& columns) {
    if (columns.isEmpty()) {
        return;
    }
    const int at = static_cast<int>(m_columns.size());
    // One announcement for the whole batch: three columns added to one are 1 to 3. Adding them
    // through AppendColumn would announce and signal three times.
    beginInsertColumns({}, at, at + static_cast<int>(columns.size()) - 1);
    m_columns.append(columns);
    endInsertColumns();
    emit ColumnsRebuilt();
}

void MatrixGridModel::RefreshAll() {
    // Without rows there is no valid last index to report.
    if (m_rows > 0 && !m_columns.isEmpty()) {
        emit dataChanged(index(0, 0), index(m_rows - 1, static_cast<int>(m_columns.size()) - 1),
                         {Qt::DisplayRole, Qt::BackgroundRole, Qt::ForegroundRole});
    }
}

QStringList MatrixGridModel::WidestTexts(int column) const {
    return m_source != nullptr ? m_source->WidestTexts(column) : QStringList();
}

MatrixGridModel::Cell MatrixGridModel::CellAt(int row, int column) const {
    if (m_source == nullptr) {
        return {};
    }
    Cell cell;
    // Gets text and colours in a single request, where data() asks for them role by role.
    m_source->Cell(column, row, cell.text, cell.colours);
    return cell;
}

int MatrixGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows;
}

int MatrixGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant MatrixGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || m_source == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_source->Text(index.column(), index.row());
        case Qt::BackgroundRole:
            if (const auto bg = m_source->Colours(index.column(), index.row()).background) {
                return ToQColor(*bg);
            }
            // A cell without a colour of its own returns an empty value, which leaves the choice
            // to the view.
            return {};
        case Qt::ForegroundRole:
            if (const auto fg = m_source->Colours(index.column(), index.row()).text) {
                return ToQColor(*fg);
            }
            return {};
        default:
            return {};
    }
}

bool MatrixGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || m_source == nullptr) {
        return false;
    }
    m_source->EndEdit(index.column(), index.row(), value.toString());
    // EndEdit returns nothing, so true means that the text was handed over, not that the source
    // took it.
    return true;
}

Qt::ItemFlags MatrixGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && m_source != nullptr && m_source->Editable(index.column(), index.row())) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant MatrixGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only column titles are answered; row headers and other roles, such as font or size, get an
    // empty value and so Qt's defaults.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size()) {
        return m_columns[section].title;
    }
    return {};
}

}  // namespace rawdata
