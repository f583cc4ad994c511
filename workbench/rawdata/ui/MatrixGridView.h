#pragma once

#include <QHash>
#include <QImage>
#include <QTableView>

#include <vector>

namespace rawdata {

class MatrixGridModel;

// The view of a MatrixGridModel: a table view (scrolling, header, selection, in-place editing of
// the cells the source lets edit) with 20-pixel rows and the model's column widths. It paints its
// cells itself, straight from the model's cell answers, without a style or a delegate per cell,
// and keeps each cell it has drawn (its text in its colours) as a small opaque picture, copied
// rather than blended the next time (a grid shows the same figures frame after frame): a repaint
// of a large panel's grids stays cheap while the touch road waits on the GUI thread.
//
// A figure is never shown cut: every column is at least as wide as its title and as the widest
// texts its source says it can show (the largest figures, the longest row titles), measured in
// the grid's font and style; a text shown that is wider still (a figure beyond those) widens its
// column as soon as it shows. Where the columns are wider together than the grid, it scrolls.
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
    // its title and its widest text need, so that every column shows without scrolling where they
    // can all be that wide; where they cannot, the columns keep their widths and the grid scrolls.
    void SetColumnsFitWidth(bool on);
    // The width the column takes at the least: its title's and its widest texts'.
    int LeastColumnWidth(int column) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The widths the columns need, measured again (the columns were rebuilt, or the font or
    // style changed); then their widths.
    void MeasureColumns();
    void ApplyColumnWidths();
    // A text of column shown cut needs need pixels: the column widens once the paint is over.
    void NoteCutText(int column, int need);

    // A cell of size: background, and the text drawn in ink at the cell's left, kept for the next
    // time; with the width the text needs when the cell is too narrow for it (0 when it fits).
    struct Drawn {
        QImage image;
        int need = 0;
    };
    const Drawn& Rendered(const QString& text, QRgb ink, QRgb background, QSize size);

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
    // Per column: the width its title and its widest texts need; the width a text shown needs
    // beyond that.
    std::vector<int> m_least;
    std::vector<int> m_shownNeed;
    bool m_widenPending = false;
    // The widths the widest texts need, in m_measuredFont and m_measuredStyle.
    QHash<QString, int> m_textWidths;
    QFont m_measuredFont;
    const QStyle* m_measuredStyle = nullptr;
    QHash<CellKey, Drawn> m_texts;
    QFont m_textFont;
};

}  // namespace rawdata
