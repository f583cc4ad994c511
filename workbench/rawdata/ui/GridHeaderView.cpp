/*
 * Saves repeated work by keeping the last size hint and the pictures of drawn titles. Each is
 * looked up by what it was made from: the hint by a list of inputs gathered again at every call, a
 * picture by a key built from the style option and the painter. When nothing matches, QHeaderView
 * does the work and the result is kept. Style and font change events drop both, as those changes
 * need not show in the inputs.
 */
#include "rawdata/ui/GridHeaderView.h"

#include "shell/widgets/PaintBands.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeaderV2>

#include <utility>

namespace rawdata {

GridHeaderView::GridHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // As QTableView sets up the header it makes itself.
    setSectionsClickable(true);
    // Highlighting changes a title's state, which is part of its key, so one title can be kept in
    // several looks.
    setHighlightSections(true);
}

QSize GridHeaderView::sizeHint() const {
    std::vector<QVariant> inputs = HintInputs();
    // A new or dropped hint is an invalid QSize, so it is worked out even when the inputs are
    // equal.
    if (!m_hint.isValid() || inputs != m_hintInputs) {
        m_hint = QHeaderView::sizeHint();
        m_hintInputs = std::move(inputs);
    }
    return m_hint;
}

std::vector<QVariant> GridHeaderView::HintInputs() const {
    // The style's address serves only as a value to compare; it is never followed.
    std::vector<QVariant> inputs{QVariant::fromValue(reinterpret_cast<quintptr>(style())),
                                 QVariant::fromValue(font()),
                                 isSortIndicatorShown(),
                                 static_cast<int>(defaultAlignment()),
                                 static_cast<int>(textElideMode()),
                                 count()};
    const QAbstractItemModel* source = model();
    // Without a model no section adds inputs, and only the values above are compared.
    for (int section = 0; source != nullptr && section < count(); ++section) {
        for (const int role : {Qt::DisplayRole, Qt::FontRole, Qt::DecorationRole, Qt::SizeHintRole}) {
            inputs.push_back(source->headerData(section, orientation(), role));
        }
        inputs.emplace_back(sectionSize(section));
        inputs.emplace_back(isSectionHidden(section));
    }
    return inputs;
}

bool GridHeaderView::event(QEvent* event) {
    // A style sheet or font that changes under the same style object.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        // The old inputs can stay, since the invalid hint alone forces a new one.
        m_hint = QSize();
        m_sections.clear();
    }
    return QHeaderView::event(event);
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const int ratio = WholePixelScale(*painter);
    // With a ratio of 0 or an invalid rectangle no picture is made, and the title is drawn in
    // place.
    if (!rect.isValid() || ratio == 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    // Adds the section's own values to the general ones set just before, so it has to come second.
    initStyleOptionForIndex(&option, logicalIndex);
    // The title's place is left out and the brush origin is taken relative to it, so a title that
    // only moves, together with that origin, finds its picture again.
    const SectionKey key{rect.size(),
                         ratio,
                         static_cast<int>(option.state),
                         option.direction,
                         option.palette.cacheKey(),
                         font(),
                         option.section,
                         option.text,
                         static_cast<int>(option.textAlignment),
                         option.icon.cacheKey(),
                         static_cast<int>(option.iconAlignment),
                         option.position,
                         option.selectedPosition,
                         option.sortIndicator,
                         option.textElideMode,
                         option.isSectionDragTarget,
                         painter->font(),
                         painter->pen(),
                         painter->brush(),
                         painter->brushOrigin() - QPointF(rect.topLeft()),
                         static_cast<int>(painter->renderHints())};
    auto kept = m_sections.constFind(key);
    if (kept == m_sections.cend()) {
        // Sized in device pixels: an 80 by 24 title at ratio 2 gets 160 by 48, and the ratio set
        // next lets it be drawn in 80 by 24 coordinates.
        QImage drawn(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        // A new QImage has undefined pixels. Cleared, those the style leaves uncovered stay
        // transparent for the test below.
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        p.setFont(painter->font());
        p.setPen(painter->pen());
        p.setBrush(painter->brush());
        p.setRenderHints(painter->renderHints());
        // The base class draws at rect's own position, which this moves to the picture's corner.
        p.translate(-rect.topLeft());
        p.setBrushOrigin(painter->brushOrigin());
        QHeaderView::paintSection(&p, rect, logicalIndex);
        p.end();
        if (!CopiesAsDrawn(drawn)) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // Tested before the insert, so up to 513 pictures are held. Then all go at once, and
        // titles still in use are drawn anew.
        if (m_sections.size() > kMaxKeptSections) {
            m_sections.clear();
        }
        kept = m_sections.insert(key, drawn);
    }
    painter->drawImage(rect.topLeft(), *kept);
}

}  // namespace rawdata
