// Painting band after band makes every pixel as one paint of the whole makes it: the style's scroll
// bars in their states, a frame with translucent edges, drawing that sets a clip of its own, a
// picture copied in bands; a painter that is not whole-pixel is painted on directly. Drawing
// clipped to each rectangle of a region makes what one paint under the region makes. And a scroll
// area given the banded scroll bars looks as Qt's own does.

#include "ImageDifference.h"
#include "shell/widgets/PaintBands.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionTabWidgetFrame>

#include <functional>
#include <string>

namespace {

struct BandCase {
    const char* id;  // the case in words, for the test's name
    QRect area;      // what is painted, on a 240 x 360 picture
    std::function<void(QPainter&)> setUp;
    std::function<void(QPainter&, const QRect&)> paint;
};

// The part of the picture under area, where the painter puts it. Only that is compared: a widget's
// painter is clipped to the widget, and a style drawing without one reaches a little beyond.
QRect Under(const BandCase& c) {
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    if (c.setUp) {
        c.setUp(p);
    }
    return p.transform().mapRect(c.area);
}

// A background with detail everywhere, so that any blend that differs shows.
QImage Background() {
    QImage image(240, 360, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
        }
    }
    return image;
}

QImage Painted(const BandCase& c, bool banded) {
    QImage image = Background();
    QPainter painter(&image);
    if (c.setUp) {
        c.setUp(painter);
    }
    const auto paint = [&](QPainter& p) { c.paint(p, c.area); };
    if (banded) {
        PaintInBands(painter, c.area, paint);
    } else {
        paint(painter);
    }
    painter.end();
    return image;
}

std::function<void(QPainter&, const QRect&)> ScrollBar(Qt::Orientation orientation, int value,
                                                       QStyle::SubControl active, QStyle::State state) {
    return [=](QPainter& p, const QRect& rect) {
        QStyleOptionSlider option;
        option.rect = rect;
        option.palette = QApplication::palette();
        option.state = QStyle::State_Enabled | state;
        if (orientation == Qt::Horizontal) {
            option.state |= QStyle::State_Horizontal;
        }
        option.orientation = orientation;
        option.minimum = 0;
        option.maximum = 100;
        option.pageStep = 20;
        option.singleStep = 1;
        option.sliderPosition = value;
        option.sliderValue = value;
        option.subControls = QStyle::SC_All;
        option.activeSubControls = active;
        QApplication::style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, nullptr);
    };
}

void TabFrame(QPainter& p, const QRect& rect) {
    QStyleOptionTabWidgetFrame frame;
    frame.rect = rect;
    frame.palette = QApplication::palette();
    frame.state = QStyle::State_Enabled;
    frame.tabBarSize = QSize(rect.width(), 24);
    QApplication::style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &p, nullptr);
}

// Translucent strokes and fills and text, under a clip the drawing sets itself in place of the
// painter's.
void OwnClipDrawing(QPainter& p, const QRect& rect) {
    p.save();
    p.setClipRect(rect.adjusted(4, 4, -4, -4));
    p.fillRect(rect, QColor(40, 90, 200));
    p.setPen(QColor(255, 255, 255, 60));
    p.drawRect(rect.adjusted(6, 6, -7, -7));
    p.drawLine(rect.topLeft() + QPoint(9, 9), rect.bottomLeft() + QPoint(9, -9));
    p.fillRect(rect.adjusted(20, 40, -20, -200), QColor(255, 0, 0, 100));
    p.setPen(Qt::black);
    p.drawText(rect.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("banded text across bands"));
    p.restore();
}

const BandCase kCases[] = {
    {"VerticalScrollBarAtRest", QRect(20, 10, 14, 300), nullptr,
     ScrollBar(Qt::Vertical, 40, QStyle::SC_None, {})},
    {"VerticalScrollBarWithItsSliderPressed", QRect(20, 10, 14, 300), nullptr,
     ScrollBar(Qt::Vertical, 90, QStyle::SC_ScrollBarSlider, QStyle::State_Sunken)},
    {"VerticalScrollBarWithThePointerOnItsDownArrow", QRect(20, 10, 14, 241), nullptr,
     ScrollBar(Qt::Vertical, 0, QStyle::SC_ScrollBarAddLine, QStyle::State_MouseOver)},
    {"HorizontalScrollBar", QRect(5, 200, 230, 14), nullptr,
     ScrollBar(Qt::Horizontal, 70, QStyle::SC_None, {})},
    {"TabFrameWithTranslucentEdges", QRect(10, 30, 200, 290), nullptr, TabFrame},
    {"DrawingThatSetsItsOwnClip", QRect(10, 10, 200, 330), nullptr, OwnClipDrawing},
    {"PainterMovedByWholePixels", QRect(10, 10, 120, 300), [](QPainter& p) { p.translate(7, 5); },
     OwnClipDrawing},
    {"ScaledPainterPaintedWhole", QRect(10, 10, 120, 200), [](QPainter& p) { p.scale(1.5, 1.5); },
     OwnClipDrawing},
    {"TranslucentPainterPaintedWhole", QRect(10, 10, 120, 300), [](QPainter& p) { p.setOpacity(0.5); },
     OwnClipDrawing},
};

class PaintInBandsTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(PaintInBandsTest, EveryPixelIsAsOnePaintMakesIt) {
    const QRect under = Under(GetParam());
    EXPECT_EQ(FirstDifference(Painted(GetParam(), true).copy(under), Painted(GetParam(), false).copy(under)),
              "");
}

INSTANTIATE_TEST_SUITE_P(Drawings, PaintInBandsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BandCase>& param) {
                             return std::string(param.param.id);
                         });

// Drawing clipped to each rectangle of a region (in bands or not) makes what one paint under the
// region makes: a region with a hole, as a widget with an opaque child gets, and the whole area.
// (Fusion's scroll bars set clips of their own: they are clipped to one rectangle only.)
struct ClipCase {
    const char* id;
    QRect area;
    QRegion region;
    int bandRows;
    std::function<void(QPainter&, const QRect&)> paint;
};

const ClipCase kClipCases[] = {
    {"TabFrameAroundAnOpaqueChild", QRect(10, 30, 200, 290),
     QRegion(0, 0, 240, 360) - QRegion(60, 80, 120, 200), 0, TabFrame},
    {"TabFrameWhole", QRect(10, 30, 200, 290), QRegion(0, 0, 240, 360), 0, TabFrame},
    {"HorizontalScrollBarWhole", QRect(5, 200, 230, 14), QRegion(5, 200, 230, 14), 0,
     ScrollBar(Qt::Horizontal, 70, QStyle::SC_None, {})},
    {"HorizontalScrollBarWithItsSliderPressed", QRect(5, 200, 230, 14), QRegion(5, 200, 230, 14), 0,
     ScrollBar(Qt::Horizontal, 30, QStyle::SC_ScrollBarSlider, QStyle::State_Sunken)},
    {"TabFrameInBands", QRect(10, 30, 200, 290), QRegion(0, 0, 240, 360) - QRegion(60, 80, 120, 200),
     kPaintBandRows, TabFrame},
    {"DrawingOfOwnClipUnderOneRectangle", QRect(10, 10, 200, 330), QRegion(10, 10, 200, 330), 0,
     OwnClipDrawing},
};

class PaintInClipRectsTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(PaintInClipRectsTest, EveryPixelIsAsOnePaintUnderTheRegionMakesIt) {
    const ClipCase& c = GetParam();
    QImage once = Background();
    QImage clipped = Background();
    QPainter a(&once);
    QPainter b(&clipped);
    a.setClipRegion(c.region);
    b.setClipRegion(c.region);
    c.paint(a, c.area);
    PaintInClipRects(
        b, c.region, [&](QPainter& p) { c.paint(p, c.area); }, c.bandRows);
    a.end();
    b.end();
    EXPECT_EQ(FirstDifference(clipped, once), "");
}

INSTANTIATE_TEST_SUITE_P(Drawings, PaintInClipRectsTest, ::testing::ValuesIn(kClipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& param) {
                             return std::string(param.param.id);
                         });

TEST(DrawImageInBands, CopiesATallPictureAsOneCopyDoesAlsoUnderAClipRegion) {
    QImage picture = Background().copy(0, 0, 100, 300);
    // A translucent picture: each band blends as the whole does.
    QImage translucent = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(200, 30, 30, 120));
    for (const QImage& image : {picture, translucent}) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(clipped ? "under a clip region" : "unclipped");
            QImage whole = Background();
            QImage banded = Background();
            QPainter a(&whole);
            QPainter b(&banded);
            if (clipped) {
                const QRegion region = QRegion(0, 0, 240, 360) - QRegion(50, 50, 30, 200);
                a.setClipRegion(region);
                b.setClipRegion(region);
            }
            a.drawImage(QPoint(30, 40), image);
            DrawImageInBands(b, QPoint(30, 40), image);
            a.end();
            b.end();
            EXPECT_EQ(FirstDifference(banded, whole), "");
        }
    }
}

TEST(PaintScrollBarInBands, AListsScrollBarsLookAsQtsOwn) {
    const auto makeList = [](QListWidget& list) {
        for (int i = 0; i < 200; ++i) {
            list.addItem(QStringLiteral("row %1 ").arg(i).repeated(i % 7 == 0 ? 8 : 1));
        }
        list.resize(160, 330);
        list.show();
        QApplication::processEvents();
        list.verticalScrollBar()->setValue(57);
        list.horizontalScrollBar()->setValue(40);
        QApplication::processEvents();
    };
    QListWidget plain;
    QListWidget banded;
    PaintScrollBarInBands(banded);
    makeList(plain);
    makeList(banded);
    ASSERT_NE(qobject_cast<BandedScrollBarStyle*>(banded.verticalScrollBar()->style()), nullptr);
    ASSERT_NE(qobject_cast<BandedScrollBarStyle*>(banded.horizontalScrollBar()->style()), nullptr);
    ASSERT_GT(banded.verticalScrollBar()->height(), 3 * kPaintBandRows);
    ASSERT_TRUE(banded.horizontalScrollBar()->isVisible());
    EXPECT_EQ(FirstDifference(banded.verticalScrollBar()->grab().toImage(),
                              plain.verticalScrollBar()->grab().toImage()),
              "");
    EXPECT_EQ(FirstDifference(banded.horizontalScrollBar()->grab().toImage(),
                              plain.horizontalScrollBar()->grab().toImage()),
              "");
}

}  // namespace
