#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws the cells of the live pages' report lists. A row comes with every touch report and the
// rows under it only move down, so the text of a cell is laid out once and kept: a repaint draws
// the laid-out text instead of shaping it again. Text is cut at the cell's edge, not elided, as a
// list control cuts it; of a report's long run of bytes only the part up to the view's right
// edge is laid out, since the rest never shows.
class LiveListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    const QStaticText& LaidOut(const QString& text, const QFont& font) const;

    mutable QHash<QString, QStaticText> m_texts;
    mutable QFont m_font;
};
