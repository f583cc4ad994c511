/*
 * Draws the state of a PointsModel with a QPainter: black ground, rate, raw bytes, then markers
 * and labels for the current points. PaintPoints does the drawing and RenderPoints wraps it for an
 * image, so both give the same picture. Markers are placed by the screen slots, while the printed
 * coordinates come from the chip slots of the same index. The protocol and the touch-ID mode
 * decide which extra lines appear.
 */
#include "shell/points/PointsPainter.h"

#include "core/ProtocolIndex.h"
#include "shell/points/PointsModel.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QPalette>
#include <QStringList>

namespace {

const QColor kText(255, 0, 0);
const QColor kGround(0, 0, 0);

}  // namespace

// Four bytes make a line and a shorter rest gets its own: 6 bytes give a line of 4 and a line of
// 2, while n = 0 gives no lines.
QStringList RawByteLines(const unsigned char* bytes, int n) {
    QStringList lines;
    QString line;
    for (int i = 0; i < n; ++i) {
        line += QStringLiteral("0x%1  ").arg(bytes[i], 2, 16, QLatin1Char('0'));
        if (i % 4 == 3) {
            lines << line;
            line.clear();
        }
    }
    if (!line.isEmpty()) {
        lines << line;
    }
    return lines;
}

QImage RenderPoints(const PointsModel& model, QSize size, int protocol, bool pointIdMode, const QFont& font) {
    // At least 1 x 1, because a QPainter cannot paint on a null image.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    PaintPoints(p, model, size, protocol, pointIdMode, font);
    return image;
}

void PaintPoints(QPainter& p, const PointsModel& model, QSize size, int protocol, bool pointIdMode,
                 const QFont& font) {
    p.fillRect(QRect(QPoint(0, 0), size.expandedTo(QSize(1, 1))), kGround);
    const int W = size.width();
    const int H = size.height();

    // Texts sit on an opaque black ground, each in a box as wide and high as its extent.
    p.setFont(font);
    p.setPen(kText);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(kGround);
    const QFontMetrics fm(font);
    const int cy = fm.height();
    const auto extent = [&fm](const QString& text) { return fm.horizontalAdvance(text); };

    const QString& rate = model.RateText();
    p.drawText(QRect(0, H - cy, extent(rate), cy), Qt::AlignVCenter | Qt::AlignLeft, rate);

    const RawTouchCopy& raw = model.Raw();
    // The report's length is capped so that the loop stays within the copied bytes.
    const QStringList lines = RawByteLines(raw.bytes, std::min<int>(raw.length, kRawTouchBytes));
    for (int j = 0; j < lines.size(); ++j) {
        // Drawing at a point places the baseline there, so the ascent is added to put the top of
        // line j at j * cy.
        p.drawText(QPoint(0, j * cy + fm.ascent()), lines[j]);
    }

    const PointSlots& chip = model.ChipPoints();
    const PointSlots& screen = model.ScreenPoints();
    const int points = model.PointCount();

    if (protocol == kQindoProtocol || protocol == kOrvexProtocol) {
        for (int i = 0; i < points; ++i) {
            const auto s = static_cast<std::size_t>(i);
            if (!screen[s].HasPosition()) {
                continue;
            }
            // The area byte is shown as the weight and the weight byte as the size.
            const QString text =
                QString::asprintf("P%d Weight:0x%02x, Size:0x%02x", model.PointNumber(i, pointIdMode),
                                  chip[s].area, chip[s].weight);
            const int cx = extent(text);
            // Stacked upwards from the bottom right: point 0 is on the lowest line. The row
            // follows i, so a skipped point leaves a gap.
            p.drawText(QRect(W - cx, H - (i + 1) * cy, cx, cy), Qt::AlignCenter, text);
        }
    }

    // Fixed bevel colours keep the markers independent of the application's palette.
    QPalette bevel;
    bevel.setColor(QPalette::Light, QColor(255, 255, 255));
    bevel.setColor(QPalette::Midlight, QColor(220, 220, 220));
    bevel.setColor(QPalette::Dark, QColor(96, 96, 96));
    bevel.setColor(QPalette::Mid, QColor(160, 160, 160));
    bevel.setColor(QPalette::Shadow, QColor(40, 40, 40));

    for (int i = 0; i < points; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (!screen[s].HasPosition()) {
            continue;
        }
        const int x = static_cast<int>(screen[s].x);
        const int y = static_cast<int>(screen[s].y);
        const QBrush fill{QColor::fromRgb(screen[s].colour)};
        p.setBackgroundMode(Qt::TransparentMode);
        // Centred on the point: at (100, 50) the square covers x 94 to 105 and y 44 to 55.
        qDrawShadePanel(&p, QRect(x - 6, y - 6, 12, 12), bevel, false, 1, &fill);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(kGround);

        const int number = model.PointNumber(i, pointIdMode);
        const QString where = QStringLiteral("P%1(%2, %3)")
                                  .arg(number)
                                  .arg(static_cast<int>(chip[s].x))
                                  .arg(static_cast<int>(chip[s].y));
        const int cx = extent(where);
        p.drawText(QRect(W - cx, i * cy, cx, cy), Qt::AlignCenter, where);

        // The model stores pressure only in touch-ID mode; outside it the value would be old or 0.
        if (protocol == kVelmarProtocol && pointIdMode) {
            const QString pressure =
                QStringLiteral("P%1 Pressure Value: %2").arg(number).arg(chip[s].pressure);
            p.drawText(QRect(5, H / 2 + i * cy, extent(pressure), cy), Qt::AlignCenter, pressure);
        }
    }
}
