/*
 * Shows a parameter grid by asking the source's callbacks for shape and texts whenever Qt wants
 * them. An edit goes the other way, through setData to the edited callback, after which the views
 * read everything again. Only the row and column counts are kept here, because Qt must be told
 * before they change. When the underlying data changes by another route, the owner has to call the
 * view's Refresh, which updates the model first and the sizes after it.
 */
#include "fwbuild/TrimGridView.h"

#include "fwbuild/ParamPageModel.h"

#include <QHeaderView>
#include <QPalette>

TrimGridModel::TrimGridModel(Source source, QObject* parent)
    : QAbstractTableModel(parent), m_source(std::move(source)) {
    m_rows = m_source.shape().rows;
    m_columns = static_cast<int>(m_source.shape().columns.size());
}

int TrimGridModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children; returning the row count for a valid parent would make the table look
    // like a tree.
    return parent.isValid() ? 0 : m_rows;
}

int TrimGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant TrimGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const int row = index.row();
    const int column = index.column();
    const bool fixed = column < m_source.shape().fixedColumns;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(m_source.text(row, column));
        case Qt::ForegroundRole:
            if (!m_source.fromChip(row, column)) {
                return QPalette().brush(QPalette::Disabled, QPalette::Text);
            }
            return {};
        case Qt::BackgroundRole:
            if (fixed) {
                return QPalette().brush(QPalette::Button);
            }
            return {};
        case Qt::ToolTipRole:
            if (!m_source.fromChip(row, column)) {
                return QStringLiteral("Not read from the chip");
            }
            return {};
        default:
            return {};
    }
}

QVariant TrimGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const GridShape& shape = m_source.shape();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(shape.columns.size())) {
        return QString::fromStdString(shape.columns[static_cast<std::size_t>(section)].caption);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TrimGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    if (index.column() < m_source.shape().fixedColumns) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TrimGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    m_source.edited(index.row(), index.column(), value.toString().toStdString());
    // The whole grid is announced, not just the edited cell, so anything else the callback changed
    // is shown too.
    emit dataChanged(this->index(0, 0), this->index(std::max(0, m_rows - 1), std::max(0, m_columns - 1)));
    return true;
}

// New counts are taken over between beginResetModel and endResetModel, so views drop their old
// indexes. A reset also loses the selection, so a grid that stays at, say, 8 by 4 only announces
// new captions and values.
void TrimGridModel::Refresh() {
    const GridShape& shape = m_source.shape();
    const int rows = shape.rows;
    const int columns = static_cast<int>(shape.columns.size());
    if (rows != m_rows || columns != m_columns) {
        beginResetModel();
        m_rows = rows;
        m_columns = columns;
        endResetModel();
        return;
    }
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, m_columns - 1));
    if (m_rows > 0 && m_columns > 0) {
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    }
}

TrimGridView::TrimGridView(TrimGridModel::Source source, QWidget* parent)
    : QTableView(parent), m_shape(source.shape) {
    // The source is moved from here, so m_shape had to copy its shape callback earlier, in the
    // initialiser list.
    m_model = new TrimGridModel(std::move(source), this);
    setModel(m_model);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    Refresh();
}

void TrimGridView::Refresh() {
    // The model goes first: after a change of columns the header has the new sections only once
    // the reset is done, and the widths below apply to them.
    m_model->Refresh();
    const GridShape& shape = m_shape();
    if (shape.rowHeight > 0) {
        // Lowers the header's minimum so that it cannot stand above a small row height. A height
        // of 0 leaves Qt's default rows.
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setDefaultSectionSize(shape.rowHeight);
    }
    for (std::size_t c = 0; c < shape.columns.size(); ++c) {
        setColumnWidth(static_cast<int>(c), shape.columns[c].width);
    }
}
