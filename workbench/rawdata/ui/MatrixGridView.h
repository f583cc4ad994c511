#pragma once

#include <QHash>
#include <QImage>
#include <QTableView>

namespace rawdata {

class MatrixGridModel;

// The view of a MatrixGridModel: a table view (scrolling, header, selection, in-place editing of
// the cells the source lets edit) with 20-pixel rows and the model's column widths. It paints its
// cells itself, straight from the model's cell answers, without a style or a delegate per cell,
// and keeps each cell it has drawn (its text in its colours) as a small opaque picture, copied
// rather than blended the next time (a grid shows the same figures frame after frame): a repaint
// of a large panel's grids stays cheap while the touch road waits on the GUI thread.
class MatrixGridView : public QTableView {
    Q_OBJECT
public:
    explicit MatrixGridView(QWidget* parent = nullptr);

    void SetGridModel(MatrixGridModel* model);
    MatrixGridModel* GridModel() const { return m_model; }
    // Empties the grid and fills it again with rows rows: the current cell, the selection and an
    // edit under way go (the edit's text with it); the scroll position stays. Where the count
    // stays and the grid has none of those, emptying it would change nothing that shows, and it is
    // skipped: the page does this at every size, and the grid's relayout is most of a resize.
    void ResetRows(int rows);
    // Ends an in-place edit under way: its text goes to the model as when the editor is left.
    void EndEditing();
    // When on, columns wider together than the view narrow in proportion, each no narrower than
    // its title needs in the header's font, so that every column shows without scrolling.
    void SetColumnsFitWidth(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyColumnWidths();
    // A cell of size: background, and the text drawn in ink at the cell's left, kept for the next
    // time.
    const QImage& Rendered(const QString& text, QRgb ink, QRgb background, QSize size);

    struct CellKey {
        QString text;
        QRgb ink;
        QRgb background;
        QSize size;
        friend bool operator==(const CellKey&, const CellKey&) = default;
        friend size_t qHash(const CellKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.ink, key.background, key.size.width(), key.size.height());
        }
    };
    static constexpr qsizetype kMaxKeptCells = 2048;

    MatrixGridModel* m_model = nullptr;
    bool m_fitWidth = false;
    QHash<CellKey, QImage> m_texts;
    QFont m_textFont;
};

}  // namespace rawdata
