#pragma once

#include <QTableView>

#include <vector>

// The table of a live page's report list. A row comes with every report, at the top, and the rows
// under it only move down. A table view draws its whole visible part again whenever rows are
// inserted; this one moves the pixels already drawn down by the new rows' height and draws only
// the new rows, which is what a whole repaint would show. Any other change (rows removed or
// inserted elsewhere, a reset, a new layout of columns, a style, font or palette change) draws the
// whole table as any table view does. Its cells are drawn by LiveListDelegate and its scroll bars
// are LiveScrollBars.
class LiveTableView : public QTableView {
    Q_OBJECT
public:
    explicit LiveTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setRootIndex(const QModelIndex& index) override;
    void doItemsLayout() override;

protected:
    bool event(QEvent* event) override;

private:
    void OnRowsInserted(const QModelIndex& parent, int first, int last);
    void LayOutWhole() { m_bWhole = true; }

    // Since the last layout: rows came at the top (and what was drawn has moved down for them),
    // or something came that needs the whole table drawn again.
    bool m_bRowsOnTop = false;
    bool m_bWhole = false;
    std::vector<QMetaObject::Connection> m_modelConnections;
};
