#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>
#include <string>
#include <string_view>

struct GridShape;

// A trim grid of the parameter page: a table whose shape and cell texts come from the page's model
// on demand, nothing stored in the table. Cells of the fixed columns are labels; any other cell
// can be edited, and the entered text goes to the model. A trim whose value is not the chip's is
// shown grey, with a tip saying so.
class TrimGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Source {
        std::function<const GridShape&()> shape;
        std::function<std::string(int row, int column)> text;
        std::function<bool(int row, int column)> fromChip;
        std::function<void(int row, int column, std::string_view text)> edited;
    };

    explicit TrimGridModel(Source source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The model's grid changed (shape or values).
    void Refresh();

private:
    Source m_source;
    int m_rows = 0;
    int m_columns = 0;
};

class TrimGridView : public QTableView {
    Q_OBJECT
public:
    TrimGridView(TrimGridModel::Source source, QWidget* parent);

    TrimGridModel* GridModel() const { return m_model; }
    // Takes over the model's shape (rows, column captions and widths, row height) and texts.
    void Refresh();

private:
    TrimGridModel* m_model;
    std::function<const GridShape&()> m_shape;
};
