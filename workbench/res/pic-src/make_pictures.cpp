// Draws the pictures the workbench's picture viewer shows out of the box, into the folder given as
// the only argument (workbench/res/pic). They are made here, not taken from anywhere, and are
// committed; run this again only to change them:
//
//   cmake --build --preset dev --target tactilab_make_pictures
//   QT_QPA_PLATFORM=offscreen build/dev/bin/tactilab_make_pictures workbench/res/pic
//
// Each picture has something that shows a move, a zoom and a turn at a glance: a grid, text,
// sharp edges, an up direction.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Leaves its font and pen set on the painter, so a caller that draws on afterwards must set its
// own.
void Caption(QPainter& p, const QRect& band, const QString& text, int pixelSize, const QColor& colour) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(band, Qt::AlignCenter, text);
}

// A test chart: grey steps, colour bars, a fine grid, circles and a centre cross.
QImage TestChart() {
    QImage img(1024, 768, QImage::Format_RGB32);
    img.fill(QColor(96, 96, 96));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(QColor(140, 140, 140), 1));
    for (int x = 0; x <= 1024; x += 32) {
        p.drawLine(x, 0, x, 768);
    }
    for (int y = 0; y <= 768; y += 32) {
        p.drawLine(0, y, 1024, y);
    }

    const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                           Qt::magenta, Qt::red,    Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i) {
        // Eight bars of 80 pixels span 192 to 832, which leaves equal margins of 192 in the 1024
        // pixel width.
        p.fillRect(192 + i * 80, 96, 80, 160, bars[i]);
    }
    for (int i = 0; i < 16; ++i) {
        // Steps of 17 run exactly from black to white, since 15 * 17 = 255. Sixteen patches of 40
        // pixels take the same 640 pixel span as the colour bars.
        const int v = i * 17;
        p.fillRect(192 + i * 40, 512, 40, 96, QColor(v, v, v));
    }

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3));
    // The largest circle reaches from y = 24 to y = 744, so the footer band painted later covers
    // its lowest part.
    for (int r = 60; r <= 360; r += 60) {
        p.drawEllipse(QPoint(512, 384), r, r);
    }
    p.setPen(QPen(QColor(255, 200, 0), 4));
    p.drawLine(512, 344, 512, 424);
    p.drawLine(472, 384, 552, 384);

    // Wedges whose lines meet in the middle: zoom shows how fine they stay.
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 36; ++i) {
        // Spokes are 10 degrees apart. As y grows downwards, i = 9 gives 90 degrees and ends at
        // (512, 534), straight below the centre.
        const double a = i * std::numbers::pi / 18;
        p.drawLine(QPointF(512, 384), QPointF(512 + 150 * std::cos(a), 384 + 150 * std::sin(a)));
    }

    p.fillRect(0, 688, 1024, 80, QColor(20, 40, 90));
    Caption(p, QRect(0, 688, 1024, 80), QStringLiteral("1  Test chart  -  drag, pinch, turn"), 34, Qt::white);
    Caption(p, QRect(0, 16, 1024, 64), QStringLiteral("TOP"), 40, QColor(255, 220, 0));
    return img;
}

// A mountain lake at dusk, its reflection in the water.
QImage MountainLake() {
    const int w = 1024, h = 683, shore = 430;
    // The new image's pixels start undefined and there is no fill: the sky covers the rows above
    // the shore and the mirrored scene those below, so both must reach the full width.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, shore);
    sky.setColorAt(0.0, QColor(25, 40, 95));
    sky.setColorAt(0.55, QColor(230, 120, 90));
    sky.setColorAt(1.0, QColor(255, 200, 120));
    p.fillRect(0, 0, w, shore, sky);

    QRadialGradient sun(700, 330, 90);
    sun.setColorAt(0.0, QColor(255, 250, 220));
    sun.setColorAt(0.35, QColor(255, 220, 140));
    // The last stop is fully transparent and the radius of 90 stays inside the 200 pixel square,
    // so the square's edges do not show against the sky.
    sun.setColorAt(1.0, QColor(255, 200, 120, 0));
    p.fillRect(600, 230, 200, 200, sun);

    // A fixed seed makes each run draw the same ridges. Adding or removing a draw from the
    // generator changes everything that follows it.
    QRandomGenerator rng(7);
    const QColor ranges[] = {QColor(90, 70, 110), QColor(60, 50, 85), QColor(35, 35, 60)};
    // Layers go from back to front: each starts 40 pixels lower than the one before (y = 310, 350,
    // 390) and is painted over it in a darker colour.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge;
        ridge.moveTo(0, shore);
        double y = shore - 120 + layer * 40;
        for (int x = 0; x <= w; x += 16) {
            // The upper bound is exclusive, so a step is -22 to 22, stretched to about 31 either
            // way for the farthest range.
            y += rng.bounded(-22, 23) * (layer == 0 ? 1.4 : 1.0);
            // Keeps the random walk in the picture and at least 30 pixels above the shore. For
            // layer 0 the limits are 170 and 400; the upper limit of the peaks moves down 50
            // pixels with each layer.
            y = std::clamp(y, double(shore - 260 + layer * 50), double(shore - 30));
            ridge.lineTo(x, y);
        }
        // Runs down to the shore at the right edge, so closing the path along the shore gives a
        // solid area to fill.
        ridge.lineTo(w, shore);
        ridge.closeSubpath();
        p.fillPath(ridge, ranges[layer]);
    }
    // The first painter must finish before the picture is copied and a second painter opens on the
    // same image.
    p.end();

    // The water: the scene above mirrored, darkened, with ripples.
    const QImage above = img.copy(0, 0, w, shore).mirrored(false, true);
    QPainter water(&img);
    // The mirrored copy is 430 rows high but only 253 rows are left, so the rest is clipped. Row
    // 430 repeats row 429, and the bottom row shows row 177.
    water.drawImage(0, shore, above);
    water.fillRect(0, shore, w, h - shore, QColor(10, 20, 50, 120));
    water.setPen(QPen(QColor(255, 255, 255, 40), 1));
    for (int y = shore + 6; y < h; y += 7) {
        // Remainders scatter the ripples without random numbers: y = 436 gives a length of 172 and
        // a first start at x = 68. Lengths stay at or below 199, under the 220 pixel spacing, so
        // ripples in one row do not meet.
        const int len = 40 + (y * 37) % 160;
        for (int x = (y * 53) % 90; x < w; x += 220) {
            water.drawLine(x, y, x + len, y);
        }
    }
    Caption(water, QRect(0, h - 70, w, 60), QStringLiteral("2  Mountain lake"), 30,
            QColor(255, 255, 255, 220));
    return img;
}

// A colour wheel with a degree scale: turns read off directly.
QImage ColourWheel() {
    const int size = 512;
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(QColor(30, 30, 36));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2.0, size / 2.0);
    // The gradient starts at the top and runs anticlockwise, while the scale below counts
    // clockwise; hue 60 therefore lies at the 300 degree mark.
    QConicalGradient hue(centre, 90);
    for (int i = 0; i <= 12; ++i) {
        // The thirteenth stop wraps to hue 0, the same as the first, so no seam shows where the
        // circle closes.
        hue.setColorAt(i / 12.0, QColor::fromHsv((i * 30) % 360, 230, 250));
    }
    p.setBrush(hue);
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, 200, 200);
    // Painting the middle in the background colour leaves a ring between radius 80 and 200.
    p.setBrush(QColor(30, 30, 36));
    p.drawEllipse(centre, 80, 80);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    p.setFont(font);
    for (int deg = 0; deg < 360; deg += 10) {
        // Taking off 90 degrees puts 0 at the top. With y growing downwards the angle then runs
        // clockwise, so 90 lands at the right.
        const double a = (deg - 90) * std::numbers::pi / 180;
        // Every third tick is longer and thicker and carries a number, centred at radius 238 to
        // stay clear of the tick ends at 220.
        const double inner = deg % 30 == 0 ? 204 : 210;
        p.setPen(QPen(Qt::white, deg % 30 == 0 ? 2 : 1));
        p.drawLine(QPointF(centre.x() + inner * std::cos(a), centre.y() + inner * std::sin(a)),
                   QPointF(centre.x() + 220 * std::cos(a), centre.y() + 220 * std::sin(a)));
        if (deg % 30 == 0) {
            const QPointF at(centre.x() + 238 * std::cos(a), centre.y() + 238 * std::sin(a));
            p.drawText(QRectF(at.x() - 20, at.y() - 10, 40, 20), Qt::AlignCenter, QString::number(deg));
        }
    }
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(centre, QPointF(centre.x(), centre.y() - 190));
    Caption(p, QRect(0, size / 2 - 30, size, 60), QStringLiteral("4"), 40, Qt::white);
    return img;
}

// A circuit board with a touch controller, traces and pads.
QImage CircuitBoard() {
    const int w = 1024, h = 768;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient board(0, 0, w, h);
    board.setColorAt(0, QColor(20, 95, 50));
    board.setColorAt(1, QColor(10, 60, 35));
    p.fillRect(img.rect(), board);

    QRandomGenerator rng(11);
    const QColor copper(200, 160, 70);
    p.setPen(QPen(copper, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < 40; ++i) {
        QPainterPath trace;
        QPointF at(rng.bounded(w), rng.bounded(h));
        trace.moveTo(at);
        // Each step is a straight run of 40 to 219 pixels along one axis, then a diagonal jog of
        // 20 pixels that always goes down. From (300, 300), a horizontal run of -100 leads to
        // (200, 300) and then (180, 320). Traces may leave the board; the painter clips them.
        for (int seg = 0; seg < 4; ++seg) {
            const bool horizontal = rng.bounded(2) == 0;
            const double len = rng.bounded(40, 220) * (rng.bounded(2) ? 1 : -1);
            at += horizontal ? QPointF(len, 0) : QPointF(0, len);
            trace.lineTo(at);
            at += QPointF(len > 0 ? 20 : -20, 20);
            trace.lineTo(at);
        }
        p.drawPath(trace);
        p.setBrush(copper);
        p.drawEllipse(at, 7, 7);
        // Without this reset the next trace would be filled with copper as an area, since drawPath
        // uses the current brush too.
        p.setBrush(Qt::NoBrush);
    }

    // The controller in the middle, with its pins.
    const QRect chip(362, 234, 300, 300);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 210, 215));
    // Twelve pins at a pitch of 23 end 283 pixels along the 300 pixel side. They are drawn before
    // the body, which hides where they touch it: QRect's right and bottom are its last pixels, not
    // one past them.
    for (int i = 0; i < 12; ++i) {
        const int off = chip.left() + 20 + i * 23;
        p.drawRect(off, chip.top() - 22, 10, 22);
        p.drawRect(off, chip.bottom(), 10, 22);
        p.drawRect(chip.left() - 22, chip.top() + 20 + i * 23, 22, 10);
        p.drawRect(chip.right(), chip.top() + 20 + i * 23, 22, 10);
    }
    p.setBrush(QColor(25, 25, 28));
    p.drawRoundedRect(chip, 8, 8);
    p.setBrush(QColor(60, 60, 66));
    p.drawEllipse(chip.left() + 24, chip.top() + 24, 22, 22);
    // Shifting both edges by the same amount moves the text and keeps the box size, so the two
    // captions sit 40 pixels above and 60 below the chip's centre.
    Caption(p, chip.adjusted(0, -40, 0, -40), QStringLiteral("KR"), 72, QColor(230, 230, 230));
    Caption(p, chip.adjusted(0, 60, 0, 60), QStringLiteral("touch controller"), 24, QColor(180, 180, 180));
    Caption(p, QRect(0, h - 70, w, 60), QStringLiteral("3  Circuit board"), 30, Qt::white);
    return img;
}

// A town map: blocks, streets, a river and a compass rose.
QImage TownMap() {
    const int w = 900, h = 700;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(238, 234, 220));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QRandomGenerator rng(3);
    // Blocks of 90 by 70 pixels on a 110 by 90 pitch leave 20 pixel gaps, where the background
    // shows as streets. About one block in five turns green.
    for (int y = 20; y < h; y += 90) {
        for (int x = 20; x < w; x += 110) {
            const QColor block = rng.bounded(5) == 0 ? QColor(180, 215, 160) : QColor(215, 205, 190);
            p.fillRect(x, y, 90, 70, block);
        }
    }
    QPainterPath river;
    // Both ends lie outside the picture, so the river crosses its full width. The roads come later
    // and pass over it.
    river.moveTo(-10, 520);
    river.cubicTo(250, 380, 450, 700, 910, 470);
    p.setPen(QPen(QColor(120, 170, 220), 46, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(river);
    p.setPen(QPen(QColor(250, 210, 90), 12));
    p.drawLine(0, 290, w, 290);
    p.drawLine(460, 0, 460, h);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(60, 60, 60));
    p.drawText(480, 280, QStringLiteral("Station Road"));
    p.drawText(470, 60, QStringLiteral("North Street"));
    p.drawText(610, 540, QStringLiteral("River Quay"));

    // Compass rose, pointing up.
    const QPointF c(800, 100);
    // Both needles share a base at the centre's height and reach 60 pixels from it; only the
    // colour and the N tell north from south.
    QPolygonF north{{c.x(), c.y() - 60}, {c.x() - 14, c.y()}, {c.x() + 14, c.y()}};
    QPolygonF south{{c.x(), c.y() + 60}, {c.x() - 14, c.y()}, {c.x() + 14, c.y()}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawPolygon(north);
    p.setBrush(QColor(60, 60, 60));
    p.drawPolygon(south);
    Caption(p, QRect(int(c.x()) - 20, int(c.y()) - 95, 40, 30), QStringLiteral("N"), 24, QColor(200, 40, 40));
    Caption(p, QRect(0, h - 60, w, 50), QStringLiteral("5  Town map"), 28, QColor(40, 40, 40));
    return img;
}

// An orientation target in 16 colours, kept as an indexed bitmap: arrows, a checkerboard and the
// word UP, so a turn or a mirror shows at once.
QImage OrientationTarget() {
    const int w = 480, h = 360;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    for (int y = 0; y < h; y += 40) {
        for (int x = 0; x < w; x += 40) {
            // Squares alternate by the parity of column plus row: (0, 0) is light, (40, 0) is
            // dark.
            p.fillRect(x, y, 40, 40, ((x + y) / 40) % 2 ? QColor(40, 40, 120) : QColor(230, 230, 240));
        }
    }
    // Hard polygon edges add no blended colours for the conversion to a colour table to deal with.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 60, 40));
    // This arrow points up and the next one right, so a mirror image differs from any turn.
    p.drawPolygon(
        QPolygon{{240, 40}, {160, 140}, {210, 140}, {210, 300}, {270, 300}, {270, 140}, {320, 140}});
    p.setBrush(QColor(250, 200, 0));
    p.drawPolygon(
        QPolygon{{440, 180}, {380, 130}, {380, 160}, {330, 160}, {330, 200}, {380, 200}, {380, 230}});
    Caption(p, QRect(0, 300, w, 60), QStringLiteral("6  UP"), 36, QColor(0, 140, 60));
    p.end();
    // The dither flags map pixels to nearby table colours without spreading errors, which keeps
    // flat areas flat.
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

// The format is given by name instead of being taken from the file suffix. A quality of -1 leaves
// the choice to Qt.
bool Save(const QImage& image, const QDir& dir, const char* name, const char* format, int quality = -1) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before any text is drawn, as fonts need it. It also removes the options Qt
    // recognises from argc, so the count below sees only what is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Missing parent folders are made too. A failure here or in writing a picture exits with 1,
    // wrong usage with 2.
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // Numbered in the order the viewer lists them: JPEG files first, then PNG, then BMP.
    const bool ok = Save(TestChart(), dir, "01-test-chart.jpg", "JPEG", 85) &&
                    Save(MountainLake(), dir, "02-mountain-lake.jpg", "JPEG", 85) &&
                    Save(CircuitBoard(), dir, "03-circuit-board.jpg", "JPEG", 85) &&
                    Save(ColourWheel(), dir, "04-colour-wheel.png", "PNG") &&
                    Save(TownMap(), dir, "05-town-map.png", "PNG") &&
                    Save(OrientationTarget(), dir, "06-orientation.bmp", "BMP");
    // The chain stops at the first failure: if the third picture cannot be written, the first two
    // stay on disk and the later ones are not drawn.
    return ok ? 0 : 1;
}
