#pragma once

#include <QBrush>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QPen>
#include <QStyleOptionHeader>
#include <QVariant>

#include <vector>

namespace rawdata {

// The column header of a MatrixGridView. It looks and acts as QTableView's own; what it adds is
// that a window resize, which resizes the grid and repaints all of it, costs the header next to
// nothing:
// - Qt works out a header's size hint again from every title after each resize of its view, which
//   for a grid of a dozen columns is most of the view's relayout. The hint depends only on the
//   titles and on how they are drawn, and is kept while those stay.
// - A title looks the same until its text, size or state changes: each is kept as drawn, by
//   everything its drawing is made of, and copied the next time. A title the style does not cover
//   wholly is drawn in place every time (copied, its translucent pixels would be blended twice).
class GridHeaderView : public QHeaderView {
public:
    explicit GridHeaderView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // Everything a title's drawing is made of: the style option QHeaderView draws it from, and the
    // state of the painter it is drawn with.
    struct SectionKey {
        QSize size;
        int ratio;
        int state;
        Qt::LayoutDirection direction;
        qint64 palette;
        QFont font;
        int section;
        QString text;
        int textAlignment;
        qint64 icon;
        int iconAlignment;
        QStyleOptionHeader::SectionPosition position;
        QStyleOptionHeader::SelectedPosition selectedPosition;
        QStyleOptionHeader::SortIndicator sortIndicator;
        Qt::TextElideMode textElideMode;
        bool dragTarget;
        QFont painterFont;
        QPen pen;
        QBrush brush;
        QPointF brushOrigin;
        int renderHints;
        friend bool operator==(const SectionKey&, const SectionKey&) = default;
        friend size_t qHash(const SectionKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.section, key.text, key.size.width(), key.size.height(), key.state);
        }
    };
    static constexpr qsizetype kMaxKeptSections = 512;

    // What QHeaderView::sizeHint reads: the style and font, how the titles are set, and every
    // section's title, font, icon and size wish, its width and whether it is hidden.
    std::vector<QVariant> HintInputs() const;

    mutable QSize m_hint;
    mutable std::vector<QVariant> m_hintInputs;
    mutable QHash<SectionKey, QImage> m_sections;
};

}  // namespace rawdata
