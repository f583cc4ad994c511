/*
 * Turns layout rectangles, touch series and status text into pixels, with filled rectangles and
 * text. Every frame comes down to the same steps: an edge is one or two rings, and a ring is up to
 * four one-pixel fills. The header and status line are drawn straight on the caller's painter, and
 * their text leaves its font and pen changed. The chart is drawn into an image first and copied
 * when it is finished. Nothing is kept between calls.
 */
#include "rawdata/ui/ConfigPaint.h"

#include "shell/widgets/PaintBands.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>

namespace rawdata {

namespace {

// The classic 3-D colours.
const QColor kHighlight{255, 255, 255};
const QColor kLight{227, 227, 227};
const QColor kShadow{160, 160, 160};
const QColor kDarkShadow{105, 105, 105};

// A one-pixel line from a to b (level or upright, both ends in it), as a one-pixel pen strokes it.
// Filled: a stroked line is blended pixel by pixel, and the chart's grid alone is thousands of
// pixels at every repaint.
void Line(QPainter& p, QPoint a, QPoint b, const QColor& colour) {
    // The ends may come in either order. A QRect made of two corners includes both, so (3, 5) to
    // (3, 9) fills 1 by 5 pixels.
    p.fillRect(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
               colour);
}

// One one-pixel ring inside r: topLeft colour on the left and top, bottomRight on the right and bottom.
void Ring(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight, unsigned sides) {
    const int l = r.left();
    const int t = r.top();
    // The last column and row inside r: a width of 10 from 0 gives 9.
    const int rr = r.left() + r.width() - 1;
    const int b = r.top() + r.height() - 1;
    if (sides & kEdgeLeft) {
        Line(p, {l, t}, {l, b}, topLeft);
    }
    if (sides & kEdgeTop) {
        Line(p, {l, t}, {rr, t}, topLeft);
    }
    // Right and bottom come after left and top, so with all sides drawn the top right and bottom
    // left corners take the bottomRight colour.
    if (sides & kEdgeRight) {
        Line(p, {rr, t}, {rr, b}, bottomRight);
    }
    if (sides & kEdgeBottom) {
        Line(p, {l, b}, {rr, b}, bottomRight);
    }
}

}  // namespace

QRect ToQRect(const LayoutRect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

void DrawEdge(QPainter& painter, const QRect& rect, EdgeStyle style, unsigned sides) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    if (style == EdgeStyle::Bump) {
        Ring(painter, rect, kLight, kDarkShadow, sides);
        // The inner ring is moved in by one pixel on all four sides, even when only some of them
        // are drawn.
        Ring(painter, rect.adjusted(1, 1, -1, -1), kShadow, kHighlight, sides);
    } else {
        Ring(painter, rect, kShadow, kHighlight, sides);
    }
}

void PaintHeader(QPainter& painter, const LayoutRect& header, int selection, const QFont& font) {
    const QRect left = ToQRect(HeaderLeftField(header));
    const QRect right = ToQRect(HeaderRightField(header));
    // Any selection other than 0 picks the right field.
    const QRect& selected = selection == 0 ? left : right;
    const QRect& other = selection == 0 ? right : left;
    painter.fillRect(selected, kHeaderSelected);
    DrawEdge(painter, selected, EdgeStyle::Bump, kEdgeAll);
    painter.fillRect(other, kHeaderOther);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The texts come after both fills, which would otherwise cover them.
    painter.drawText(left, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Touch Pos"));
    painter.drawText(right, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Noise"));
}

bool PaintTouchChart(QPainter& painter, QPoint at, QSize size, const TouchSeries& series,
                     const QFont& labelFont) {
    const int W = size.width();
    const int H = size.height();
    if (W <= 0 || H <= 0) {
        return false;
    }
    QImage chart(W, H, QImage::Format_RGB32);
    if (chart.isNull()) {
        return false;
    }
    chart.fill(Qt::white);
    {
        // The block ends this painter before the image is copied below.
        QPainter p(&chart);
        DrawEdge(p, QRect(0, 0, W, H), EdgeStyle::SunkenInner, kEdgeAll);
        // The step is rounded down: a width of 500 gives 31, so the lines run from 31 to 496.
        // Under 16 pixels the step is 0, and without the test the loop would never end.
        if (const int step = W / 16; step > 0) {
            for (int x = step; x < W; x += step) {
                Line(p, {x, 0}, {x, H}, kChartGrid);
            }
        }
        if (const int step = H / 16; step > 0) {
            for (int y = step; y < H; y += step) {
                Line(p, {0, y}, {W, y}, kChartGrid);
            }
        }
        p.setFont(labelFont);
        int x0 = 10;
        // The second limit keeps s inside the colour table, whatever count says.
        for (int s = 0; s < series.count && s < TouchSeries::kMaxSeries; ++s) {
            const auto values = series.Values(s);
            const int n = static_cast<int>(values.size());
            // A fixed buffer, so a series must not have more than kMaxValues values.
            std::array<std::int32_t, TouchSeries::kMaxValues> bell{};
            BellOrder(values, std::span(bell.data(), values.size()));
            // Starting at 0 means that a series without a positive value keeps a maximum of 0: its
            // bars are skipped, which also avoids dividing by zero, and its label reads 0.
            std::int32_t max = 0;
            for (std::int32_t v : values) {
                max = std::max(max, v);
            }
            const QColor& colour = kSeriesColours[s];
            for (int i = 0; i < n && max > 0; ++i) {
                // The largest value takes nine tenths of the height, which leaves the top tenth to
                // the label. With H 200 and a maximum of 300, a value of 150 gives a height of 90
                // and a top of 110; 300 gives a top of 20.
                const int top = H - static_cast<int>(0.9 * H * bell[static_cast<std::size_t>(i)] / max);
                // Bars are 10 pixels wide and start 20 apart: with x0 at 10, bar 2 covers columns
                // 50 to 59.
                p.fillRect(QRect(QPoint(x0 + 20 * i, top), QPoint(x0 + 20 * i + 9, H - 1)), colour);
            }
            const float snr = series.snr[static_cast<std::size_t>(s)];
            // A ratio of exactly 0 counts as not known and leaves only the maximum; otherwise the
            // ratio goes on a second line with two decimals.
            const QString label = snr == 0.0f ? QString::number(max)
                                              : QString::asprintf("%d\n%.02f", max, static_cast<double>(snr));
            p.setPen(colour);
            p.drawText(QRect(x0, 0, 20 * n, static_cast<int>(0.1 * H)), Qt::AlignHCenter | Qt::AlignTop,
                       label);
            // Five values from x0 10 take 100 pixels, so the next series starts at 120.
            x0 += 20 * n + 10;
        }
    }
    // The chart's height follows the window's: copied band after band (shell/widgets/PaintBands.h).
    DrawImageInBands(painter, at, chart);
    return true;
}

void PaintStatusLine(QPainter& painter, const LayoutRect& strip, int chartLeft, const QString& text,
                     const QFont& font) {
    // Only the frame starts at chartLeft; the text below is aligned in the whole strip, so a long
    // one can reach left of the frame.
    const QRect framed(chartLeft, strip.y, strip.right() - chartLeft, strip.h);
    DrawEdge(painter, framed, EdgeStyle::Bump, kEdgeTop | kEdgeRight);
    if (text.isEmpty()) {
        return;
    }
    painter.setFont(font);
    painter.setPen(kStatusTextColour);
    painter.drawText(ToQRect(strip), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace rawdata
