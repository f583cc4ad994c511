// What the configuration window draws is drawn as before, at less cost: the 3-D edges filled as
// the one-pixel lines they are.

#include "ImageDifference.h"
#include "rawdata/ui/ConfigPaint.h"

#include <gtest/gtest.h>
#include <QPainter>

#include <string>

namespace rawdata {
namespace {

// The edges as one-pixel pen strokes draw them: each side a line from corner to corner.
void StrokedEdge(QPainter& p, const QRect& rect, EdgeStyle style, unsigned sides) {
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const auto ring = [&](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        const int l = r.left();
        const int t = r.top();
        const int rr = r.left() + r.width() - 1;
        const int b = r.top() + r.height() - 1;
        const struct {
            unsigned side;
            const QColor& colour;
            QLine line;
        } lines[] = {{kEdgeLeft, topLeft, QLine(l, t, l, b)},
                     {kEdgeTop, topLeft, QLine(l, t, rr, t)},
                     {kEdgeRight, bottomRight, QLine(rr, t, rr, b)},
                     {kEdgeBottom, bottomRight, QLine(l, b, rr, b)}};
        for (const auto& line : lines) {
            if (sides & line.side) {
                p.setPen(line.colour);
                p.drawLine(line.line);
            }
        }
    };
    const QColor light{227, 227, 227};
    const QColor darkShadow{105, 105, 105};
    const QColor shadow{160, 160, 160};
    const QColor highlight{255, 255, 255};
    if (style == EdgeStyle::Bump) {
        ring(rect, light, darkShadow);
        ring(rect.adjusted(1, 1, -1, -1), shadow, highlight);
    } else {
        ring(rect, shadow, highlight);
    }
}

struct EdgeCase {
    const char* id;
    EdgeStyle style;
    unsigned sides;
    QRect rect;
};

class EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTest, FilledEdgesArePixelForPixelTheStrokedOnes) {
    const EdgeCase& c = GetParam();
    QImage filled(60, 40, QImage::Format_RGB32);
    filled.fill(QColor(30, 60, 90));
    QImage stroked = filled;
    {
        QPainter p(&filled);
        DrawEdge(p, c.rect, c.style, c.sides);
    }
    {
        QPainter p(&stroked);
        StrokedEdge(p, c.rect, c.style, c.sides);
    }
    EXPECT_EQ(FirstDifference(filled, stroked), "");
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeTest,
    ::testing::Values(
        EdgeCase{"BumpAllSides", EdgeStyle::Bump, kEdgeAll, QRect(3, 4, 40, 20)},
        EdgeCase{"SunkenAllSides", EdgeStyle::SunkenInner, kEdgeAll, QRect(3, 4, 40, 20)},
        EdgeCase{"BumpTopAndRight", EdgeStyle::Bump, kEdgeTop | kEdgeRight, QRect(5, 5, 50, 16)},
        EdgeCase{"SunkenLeftAndBottom", EdgeStyle::SunkenInner, kEdgeLeft | kEdgeBottom, QRect(5, 5, 50, 16)},
        EdgeCase{"BumpTwoByTwo", EdgeStyle::Bump, kEdgeAll, QRect(10, 10, 2, 2)},
        EdgeCase{"BumpOneByOne", EdgeStyle::Bump, kEdgeAll, QRect(10, 10, 1, 1)},
        EdgeCase{"SunkenOneByOne", EdgeStyle::SunkenInner, kEdgeAll, QRect(10, 10, 1, 1)},
        EdgeCase{"BumpOnePixelHigh", EdgeStyle::Bump, kEdgeAll, QRect(4, 10, 30, 1)},
        EdgeCase{"BumpPartlyOutside", EdgeStyle::Bump, kEdgeAll, QRect(-5, -6, 80, 60)}),
    [](const ::testing::TestParamInfo<EdgeCase>& param) { return std::string(param.param.id); });

}  // namespace
}  // namespace rawdata
