#pragma once

#include "rawdata/model/CellColours.h"
#include "rawdata/ui/GridCellSource.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace rawdata {

// A virtual grid: it keeps only its row count and its columns (title and width); every cell's text
// and colours come from a GridCellSource when the view paints it, and a finished edit goes to the
// source. Without a source the cells are empty.
class MatrixGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString title;
        int width = 50;
    };
    struct Cell {
        QString text;
        CellColours colours;
    };

    explicit MatrixGridModel(QObject* parent = nullptr);

    void SetSource(GridCellSource* source);
    GridCellSource* Source() const { return m_source; }

    void SetRowCount(int rows);
    // Replaces the first (title) column.
    void SetFirstColumn(const QString& title, int width);
    // Removes every column after the first.
    void RemoveColumnsAfterFirst();
    void AppendColumn(const QString& title, int width);
    // Appends these columns at once.
    void AppendColumns(const QVector<Column>& columns);
    const Column& ColumnAt(int column) const { return m_columns[column]; }
    // What the source says the column can show at its widest (GridCellSource::WidestTexts).
    QStringList WidestTexts(int column) const;
    // What the columns can show changed (another view, other channel counts): the view measures
    // them again.
    void RemeasureColumns() { emit ColumnsRebuilt(); }

    // Every cell is to be asked again (a new frame).
    void RefreshAll();

    // The cell as the view paints it.
    Cell CellAt(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The columns were rebuilt, or what they can show changed: the view takes their widths again.
    void ColumnsRebuilt();

private:
    GridCellSource* m_source = nullptr;
    int m_rows = 0;
    QVector<Column> m_columns;
};

QColor ToQColor(const Rgb& rgb);

}  // namespace rawdata
