/*
 * Measures texts by asking the view's style or delegate for a size, then adds the table's grid
 * line, which that size leaves out. WidenColumnsToTexts takes the largest of a column's title
 * width and its cell widths and sets the column only when that exceeds its present width, so
 * repeated calls can only make columns grow.
 */
#include "shell/widgets/ItemTextFit.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

namespace controls {

namespace {

// A table draws a one-pixel grid line inside each cell's right edge.
int gridLine(const QAbstractItemView& view) {
    const auto* table = qobject_cast<const QTableView*>(&view);
    return table != nullptr && table->showGrid() ? 1 : 0;
}

}  // namespace

// The focus frame metric plus one is the text margin Qt's common style uses: a metric of 2 gives 3
// pixels on each side, and CellTextChrome then gives 7 with a grid.
int CellTextMargin(const QAbstractItemView& view) {
    return view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
}

int CellTextChrome(const QAbstractItemView& view) {
    return 2 * CellTextMargin(view) + gridLine(view);
}

int SectionTitleWidth(const QHeaderView& header, int logicalIndex) {
    const QAbstractItemModel* model = header.model();
    if (model == nullptr) {
        return 0;
    }
    const Qt::Orientation orientation = header.orientation();
    // A size hint from the model wins outright: font, icon and sort arrow are then not measured.
    if (const QVariant wish = model->headerData(logicalIndex, orientation, Qt::SizeHintRole);
        wish.isValid()) {
        return wish.toSize().width();
    }
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = orientation;
    option.section = logicalIndex;
    option.textAlignment = header.defaultAlignment();
    QFont font = header.font();
    if (const QVariant wanted = model->headerData(logicalIndex, orientation, Qt::FontRole);
        wanted.canConvert<QFont>()) {
        font = wanted.value<QFont>();
    }
    // A header that highlights the titles of selected columns draws them bold: measured so, a
    // title shows whole either way.
    if (header.highlightSections()) {
        font.setBold(true);
    }
    option.fontMetrics = QFontMetrics(font);
    option.text = model->headerData(logicalIndex, orientation, Qt::DisplayRole).toString();
    const QVariant decoration = model->headerData(logicalIndex, orientation, Qt::DecorationRole);
    option.icon = decoration.value<QIcon>();
    if (option.icon.isNull()) {
        option.icon = QIcon(decoration.value<QPixmap>());
    }
    // Room for the arrow is counted in whichever section is measured, so a title still fits when
    // sorting moves to its column.
    if (header.isSortIndicatorShown()) {
        option.sortIndicator = QStyleOptionHeader::SortDown;
    }
    return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header).width();
}

// Measures with the view's own font and no icon, so a cell whose model sets either needs the index
// overload, which asks the delegate.
int CellTextWidth(const QAbstractItemView& view, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = view.textElideMode();
    return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width() +
           gridLine(view);
}

int CellTextWidth(const QAbstractItemView& view, const QModelIndex& index) {
    return view.sizeHintForIndex(index).width() + gridLine(view);
}

// Rows are clamped to the model: with 10 rows, -2 to 20 becomes 0 to 9. An empty range still
// measures the titles.
bool WidenColumnsToTexts(QTableView& view, int firstRow, int lastRow) {
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) {
        return false;
    }
    const QModelIndex root = view.rootIndex();
    const QHeaderView& header = *view.horizontalHeader();
    lastRow = std::min(lastRow, model->rowCount(root) - 1);
    bool widened = false;
    for (int c = 0; c < model->columnCount(root); ++c) {
        // A hidden column reports width 0, so without this skip it would count as widened.
        if (view.isColumnHidden(c)) {
            continue;
        }
        int need = header.isHidden() ? 0 : SectionTitleWidth(header, c);
        for (int r = std::max(firstRow, 0); r <= lastRow; ++r) {
            need = std::max(need, CellTextWidth(view, model->index(r, c, root)));
        }
        if (need > view.columnWidth(c)) {
            view.setColumnWidth(c, need);
            widened = true;
        }
    }
    return widened;
}

// With no rows the last row is -1, so columns are fitted to their titles alone.
bool WidenColumnsToTexts(QTableView& view) {
    const QAbstractItemModel* model = view.model();
    return model != nullptr && WidenColumnsToTexts(view, 0, model->rowCount(view.rootIndex()) - 1);
}

}  // namespace controls
