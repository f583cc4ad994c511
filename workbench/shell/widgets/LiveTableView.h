#pragma once

#include <QFont>
#include <QTableView>

#include <array>
#include <optional>
#include <vector>

// The table of a live page's report list. A row comes with every report, at the top, and the rows
// under it only move down. A table view draws its whole visible part again whenever rows are
// inserted; this one moves the pixels already drawn down by the new rows' height and draws only
// the new rows, which is what a whole repaint would show. Any other change (rows removed or
// inserted elsewhere, a reset, a new layout of columns, a style, font or palette change) draws the
// whole table as any table view does. Its cells are drawn by LiveListDelegate and its scroll bars
// are LiveScrollBars.
//
// A report's figures are never shown cut: a row whose text is wider than its column widens the
// column as the row comes (columns never narrow by themselves; a page that sets its columns'
// widths calls controls::WidenColumnsToTexts after). The list scrolls to what lies beyond its width.
// A row comes with every report and a report's bytes make a long text, which the style would lay
// out whole to measure it: a row is first measured by its characters' advances added up, and laid
// out only when that comes near its column's width.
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
    // Widens the columns that the rows first to last do not fit in; true when one widened.
    bool WidenColumnsForRows(int first, int last);
    // The advances of text's characters in the view's font added up, with room for rounding and
    // kerning; none for a text of other than Latin-1 characters.
    std::optional<int> AdvanceBound(const QString& text);
    void LayOutWhole() { m_bWhole = true; }

    // Since the last layout: rows came at the top (and what was drawn has moved down for them),
    // or something came that needs the whole table drawn again.
    bool m_bRowsOnTop = false;
    bool m_bWhole = false;
    // The Latin-1 characters' advances in m_advanceFont.
    std::array<qreal, 256> m_advances{};
    QFont m_advanceFont;
    bool m_bHaveAdvances = false;
    std::vector<QMetaObject::Connection> m_modelConnections;
};
