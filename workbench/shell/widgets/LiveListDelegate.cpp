#include "shell/widgets/LiveListDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Texts kept at most; a list shows a few dozen cells at a time.
constexpr qsizetype kMaxTexts = 512;
// Characters kept past the first one that starts beyond the view's edge, so the last one seen
// is laid out with the same neighbours as in the whole text.
constexpr qsizetype kCharactersPastTheEdge = 8;

// The start of text that can be seen when it is drawn from x = left and cut at x = edge. A
// report's bytes are far longer than a narrow list shows; the rest is neither laid out nor drawn.
// Only texts of simple characters (Latin-1, no controls) are cut: their glyphs follow one another
// in their order, each as wide as the font says.
QString VisiblePart(const QString& text, const QFont& font, qreal left, qreal edge) {
    const QFontMetricsF metrics(font);
    qreal x = left;
    qsizetype past = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x20 || c.unicode() >= 0x100 || (c.unicode() >= 0x7f && c.unicode() < 0xa0)) {
            return text;
        }
        if (past < 0 && x > edge) {
            past = i;
        }
        if (past >= 0 && i >= past + kCharactersPastTheEdge) {
            return text.left(i);
        }
        x += metrics.horizontalAdvance(c);
    }
    return text;
}

}  // namespace

void LiveListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QString text = opt.text;
    // The cell as the style draws it (background, selection, focus), then the text on it.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (text.isEmpty()) {
        return;
    }
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    // Cut at the view's right edge, or the cell's where that comes first.
    const auto* view = qobject_cast<const QAbstractItemView*>(widget);
    const int edge =
        view != nullptr ? std::min(textRect.right(), view->viewport()->width()) : textRect.right();
    const QStaticText& laidOut =
        LaidOut(VisiblePart(text, opt.font, textRect.left() + margin, edge), opt.font);
    painter->save();
    painter->setClipRect(textRect);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const qreal top = textRect.top() + (textRect.height() - laidOut.size().height()) / 2;
    painter->drawStaticText(QPointF(textRect.left() + margin, top), laidOut);
    painter->restore();
}

const QStaticText& LiveListDelegate::LaidOut(const QString& text, const QFont& font) const {
    if (font != m_font) {
        m_texts.clear();
        m_font = font;
    }
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        if (m_texts.size() >= kMaxTexts) {
            m_texts.clear();
        }
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.prepare(QTransform(), font);
        it = m_texts.insert(text, laidOut);
    }
    return *it;
}
