#pragma once

#include "shell/points/PointLog.h"

#include <QAbstractTableModel>

#include <deque>
#include <vector>

// The rows of the points page's gesture list, newest at the top. A row comes with every touch
// report, so rows are kept in a deque and inserted without touching the others.
class GestureListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The list is emptied when it holds more than this many rows and another one comes.
    static constexpr int kMaxRows = 5000;

    using QAbstractTableModel::QAbstractTableModel;

    // Inserts a row at the top (after emptying a list that has grown beyond kMaxRows).
    void AddRow(GestureListRow row);
    // Inserts rows at the top as AddRow one by one would, the last one topmost.
    void AddRows(std::vector<GestureListRow> rows);
    void Clear();
    std::vector<GestureListRow> Rows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::deque<GestureListRow> m_rows;
};
