/*
 * Measures whether labels, buttons and tabs have room for their text, and widens a set of
 * rectangles until the texts fit. TextShortfall picks a measuring helper by the widget's type and
 * gives the missing pixels; CutText and FitTexts both build on that number. CutText judges a
 * widget at its present size and sends tab bars down a path of their own. FitTexts changes only
 * the rectangles it is given and moves no widget, so applying the result is left to the caller.
 */
#include "shell/widgets/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace controls {

namespace {

// Room kept between a text and its control's edge (and so the next control), so that no text
// touches what sits beside it.
constexpr int kAir = 4;
// The gap between an icon and the text beside it on a button.
constexpr int kIconGap = 4;

// A button's text as drawn: "&&" shows one ampersand, a single one marks the shortcut and is not
// drawn.
QString shownButtonText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    // At an ampersand the index steps on and the next character is taken as it is: "A && &B"
    // becomes "A & B". An ampersand at the very end has no successor and is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        shown.append(text[i]);
    }
    return shown;
}

int widestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// Gives the pixels missing for a plain, unwrapped label. Wrapped and rich texts have no fixed line
// width to compare with, so they count as fitting.
int labelShortfall(const QLabel& label, const QRect& rect) {
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (label.text().isEmpty() || label.wordWrap() || rich) {
        return 0;
    }
    // The frame is the difference of two present widths, so it also holds for a rect the label
    // does not have yet. A negative indent, Qt's default, counts as none: rect 100, frame 2,
    // margin 1 leave 96, and a 110 pixel line is 14 short.
    const int frame = label.width() - label.contentsRect().width();
    const int room = rect.width() - frame - 2 * label.margin() - std::max(0, label.indent());
    return std::max(0, widestLine(label.fontMetrics(), label.text()) - room);
}

int buttonShortfall(const QAbstractButton& button, const QRect& rect) {
    if (button.text().isEmpty()) {
        return 0;
    }
    // The option describes the button at the size of rect, not at its present size, so the style
    // answers for a place that is only proposed.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(QPoint(0, 0), rect.size());
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        // A style may reserve room for the default button's indicator, which makes the contents
        // narrower; without this flag the room could come out too large.
        if (push->autoDefault() || push->isDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        if (push->isFlat()) {
            option.features |= QStyleOptionButton::Flat;
        }
    } else if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        contents = QStyle::SE_RadioButtonContents;
    } else {
        // Other button kinds, such as tool buttons, are not measured and count as fitting.
        return 0;
    }
    const int room = button.style()->subElementRect(contents, &option, &button).width();
    int needed = button.fontMetrics().horizontalAdvance(shownButtonText(button.text()));
    if (!button.icon().isNull()) {
        needed += button.iconSize().width() + kIconGap;
    }
    return std::max(0, needed - room);
}

QString cutTab(const QTabBar& bar) {
    // The strip's scroll arrows, when it has them, cover its right end.
    int shownRight = bar.width();
    // Only visible arrows count, and the leftmost one sets the limit. In a strip 300 wide with
    // arrows at 268 and 284, a tab from 220 to 280 is reported as cut.
    for (const QToolButton* arrow : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (arrow->isVisible()) {
            shownRight = std::min(shownRight, arrow->x());
        }
    }
    for (int i = 0; i < bar.count(); ++i) {
        const QRect tab = bar.tabRect(i);
        // A negative left edge means that the strip has been scrolled past the start of this tab.
        if (tab.left() < 0 || tab.left() + tab.width() > shownRight) {
            return bar.tabText(i);
        }
        QStyleOptionTab option;
        option.initFrom(&bar);
        option.rect = tab;
        option.text = bar.tabText(i);
        option.shape = bar.shape();
        option.documentMode = bar.documentMode();
        const int room = bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar).width();
        if (bar.fontMetrics().horizontalAdvance(shownButtonText(bar.tabText(i))) > room) {
            return bar.tabText(i);
        }
    }
    return {};
}

// Both ends are inclusive, as QRect::bottom() is the last row inside. Rows 0 to 19 and 20 to 39
// therefore do not overlap.
bool overlapsRows(const QRect& a, int top, int bottom) {
    return a.top() <= bottom && a.bottom() >= top;
}

}  // namespace

int TextShortfall(const QWidget* widget, const QRect& rect) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return labelShortfall(*label, rect);
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return buttonShortfall(*button, rect);
    }
    return 0;
}

QString CutText(const QWidget* widget) {
    // Tab bars have to be caught first, because TextShortfall answers 0 for them.
    if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        return cutTab(*bar);
    }
    if (TextShortfall(widget, widget->rect()) == 0) {
        return {};
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    // Only labels and buttons yield a shortfall above 0, so a widget that is not a label must be a
    // button here.
    return static_cast<const QAbstractButton*>(widget)->text();
}

void FitTexts(std::span<QWidget* const> widgets, std::vector<QRect>& rects) {
    const std::size_t n = std::min(widgets.size(), rects.size());
    // Left to right, so that a control pushed along is measured where it ends up.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rects[a].left() < rects[b].left(); });

    for (const std::size_t i : order) {
        if (widgets[i] == nullptr) {
            continue;
        }
        // Applies the final font and style before measuring; a widget that was never shown may not
        // have them yet.
        widgets[i]->ensurePolished();
        // Measuring against a rect narrower by kAir puts the air into need. A frameless label 80
        // wide with a 90 pixel text needs 90 - 76 = 14 and ends at 94.
        const int need = TextShortfall(widgets[i], rects[i].adjusted(0, 0, -kAir, 0));
        if (need == 0) {
            continue;
        }
        // The free room up to the nearest control that starts at or after this one's right edge.
        const int edge = rects[i].left() + rects[i].width();
        int nearest = std::numeric_limits<int>::max();
        for (std::size_t j = 0; j < n; ++j) {
            if (j != i && rects[j].left() >= edge &&
                overlapsRows(rects[j], rects[i].top(), rects[i].bottom())) {
                nearest = std::min(nearest, rects[j].left());
            }
        }
        // With nothing to the right, the whole need is free room. Otherwise the gap less the air
        // counts: need 14 and a gap of 10 give room 6 and push 8.
        const int room =
            nearest == std::numeric_limits<int>::max() ? need : std::max(0, nearest - edge - kAir);
        const int push = need - std::min(need, room);
        rects[i].setWidth(rects[i].width() + need);
        if (push == 0) {
            continue;
        }
        // Open a column of push pixels at edge across the control's rows, and across the rows of
        // every visible control that spans that column.
        std::vector<std::pair<int, int>> bands{{rects[i].top(), rects[i].bottom()}};
        std::vector<bool> done(n, false);
        done[i] = true;
        // Passes repeat until one changes nothing, because a widened frame adds its rows to bands
        // and can bring in controls already passed over. The done marks keep a control from being
        // shifted twice and make the loop end.
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t j = 0; j < n; ++j) {
                if (done[j]) {
                    continue;
                }
                const bool inBand = std::any_of(bands.begin(), bands.end(), [&](const auto& band) {
                    return overlapsRows(rects[j], band.first, band.second);
                });
                if (!inBand) {
                    continue;
                }
                if (rects[j].left() >= edge) {
                    rects[j].translate(push, 0);
                } else if (rects[j].left() + rects[j].width() > edge) {
                    rects[j].setWidth(rects[j].width() + push);
                    // A hidden control still widens but does not spread the push to its rows.
                    // isHidden() is used because isVisible() would be false for every child of a
                    // window not yet shown.
                    if (widgets[j] != nullptr && !widgets[j]->isHidden()) {
                        bands.emplace_back(rects[j].top(), rects[j].bottom());
                    }
                } else {
                    continue;
                }
                done[j] = true;
                changed = true;
            }
        }
    }
}

}  // namespace controls
