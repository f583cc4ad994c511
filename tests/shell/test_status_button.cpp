/*
 * Checks the status lamp at three levels: the layout rectangles, the pixels drawn into an image,
 * and the finished button. LayOutStatusLamp places a square lamp and the caption beside it,
 * DrawStatusLamp paints them, and CStatusButton shows the result for its current state. Pixel
 * positions in the drawing tests follow from the layout, so a change to the lamp's size or the gap
 * moves them too.
 */
#include "shell/widgets/CStatusButton.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

namespace {

struct LayoutCase {
    const char* name;
    QRect client;
    QRect lamp;
    // The client's left edge plus its height plus a gap of 2: for the offset case 5 + 13 + 2 = 20.
    int captionLeft;
};

TEST(StatusLamp, LampIsASquareAsHighAsTheControlAndTheCaptionFollowsIt) {
    const LayoutCase cases[] = {
        {"20 high", QRect(0, 0, 120, 20), QRect(0, 0, 20, 20), 22},
        {"offset and odd height", QRect(5, 3, 80, 13), QRect(5, 3, 13, 13), 20},
        {"zero height: no lamp", QRect(0, 0, 120, 0), QRect(0, 0, 0, 0), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusLampLayout layout = LayOutStatusLamp(c.client);
        EXPECT_EQ(layout.lamp, c.lamp);
        EXPECT_EQ(layout.caption.left(), c.captionLeft);
        // QRect::right() is left + width - 1, so a client 120 wide from 0 ends at 119.
        EXPECT_EQ(layout.caption.right(), c.client.right());
    }
}

QImage drawLamp(QSize size, bool good, const QString& caption) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined content; the white ground is also what the tests compare against
    // outside the lamp.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    DrawStatusLamp(painter, image.rect(), good, caption);
    return image;
}

TEST(StatusLamp, DarkerRimAroundABrightCoreInTheStateColour) {
    const struct {
        bool good;
        QRgb rim;
        QRgb core;
    } cases[] = {
        {true, qRgb(0, 150, 0), qRgb(0, 255, 0)},
        {false, qRgb(150, 0, 0), qRgb(255, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.good ? "good" : "bad");
        // The caption is empty so that the lamp, columns 0 to 19, is the only thing that may leave
        // a mark.
        const QImage image = drawLamp(QSize(120, 20), c.good, QString());
        EXPECT_EQ(image.pixel(0, 10), c.rim) << "left edge of the outermost outline";
        EXPECT_EQ(image.pixel(10, 0), c.rim) << "top edge of the outermost outline";
        EXPECT_EQ(image.pixel(19, 10), c.rim) << "right edge of the outermost outline";
        // The centre, two points two pixels in from the left and bottom edges, and one on the
        // diagonal: the rim must have given way to the core colour at all four.
        for (const QPoint inner : {QPoint(10, 10), QPoint(2, 10), QPoint(10, 17), QPoint(6, 6)}) {
            EXPECT_EQ(image.pixel(inner), c.core) << inner.x() << "," << inner.y();
        }
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "a disc, not a square";
        for (int y = 0; y < 20; ++y) {
            EXPECT_EQ(image.pixel(20, y), qRgb(255, 255, 255)) << "nothing right of the lamp, row " << y;
        }
    }
}

TEST(StatusLamp, CaptionStartsTwoPixelsRightOfTheLamp) {
    const QImage image = drawLamp(QSize(200, 20), true, QStringLiteral("MMMM Line test"));
    int firstInk = -1;
    // Goes column by column from the first one right of the lamp. The break leaves only the inner
    // loop; the test on firstInk ends the outer one. If nothing dark is found it stays -1 and the
    // assertion below fails.
    for (int x = 20; x < image.width() && firstInk < 0; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128) {
                firstInk = x;
                break;
            }
        }
    }
    ASSERT_GE(firstInk, 22);
    EXPECT_LE(firstInk, 24) << "no more than the glyph's own side bearing";
}

TEST(StatusLamp, ButtonPaintsItsStateAndRepaintsWhenTheStateChanges) {
    CStatusButton button(QStringLiteral("Raw"));
    button.resize(100, 16);
    ASSERT_EQ(button.m_nState, 1);
    // grab() renders the widget without it being shown. At a height of 16 the lamp's centre is (8,
    // 8) and its left rim is at (0, 8).
    const QImage green = button.grab().toImage();
    EXPECT_EQ(green.pixel(8, 8), qRgb(0, 255, 0));
    button.SetState(0);
    const QImage red = button.grab().toImage();
    EXPECT_EQ(red.pixel(8, 8), qRgb(255, 0, 0));
    EXPECT_EQ(red.pixel(0, 8), qRgb(150, 0, 0));
}

}  // namespace
