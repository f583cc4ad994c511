#pragma once

class QAbstractItemView;
class QHeaderView;
class QModelIndex;
class QString;
class QTableView;

// Whether the cells and column titles of an item view show their texts whole, measured as the
// view's style lays them out (its font, its text margins, the grid line), so the answer holds for
// whatever font the desktop gives.
namespace controls {

// The room a cell of view keeps between its text and each of its edges, as the style lays it out.
int CellTextMargin(const QAbstractItemView& view);
// What a cell of view takes beside its text: the margins on both sides and the grid line.
int CellTextChrome(const QAbstractItemView& view);

// How wide a header section must be to show its title whole.
int SectionTitleWidth(const QHeaderView& header, int logicalIndex);

// How wide a column of view must be to show text whole in one of its cells, grid line included.
int CellTextWidth(const QAbstractItemView& view, const QString& text);
// The same for the text the cell at index shows, in the font and with the icon it shows it.
int CellTextWidth(const QAbstractItemView& view, const QModelIndex& index);

// Widens each column of view that is narrower than its title, or than the text of one of the rows
// firstRow to lastRow, needs to show whole; never narrows one. True when a column widened.
bool WidenColumnsToTexts(QTableView& view, int firstRow, int lastRow);
// The same for every row.
bool WidenColumnsToTexts(QTableView& view);

}  // namespace controls
