#include "shell/widgets/PaintBands.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A pixel drawn on transparent that can be copied in place of drawing it there: an opaque one
// replaces what lies below as drawing it does, an untouched one leaves it.
bool Copyable(QRgb pixel) {
    return qAlpha(pixel) == 255 || pixel == 0;
}

// The pixels of image (drawn on transparent, with scale device pixels per logical one, its top left
// at origin) that came out translucent, as logical pixels; they are cleared in image.
QRegion TakeTranslucent(QImage& image, int scale, const QPoint& origin) {
    std::vector<QRect> runs;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width();) {
            if (Copyable(line[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width() && !Copyable(line[x])) {
                line[x++] = 0;
            }
            // In logical pixels, each wide enough to hold its device pixels.
            runs.emplace_back(QPoint(start / scale, y / scale) + origin,
                              QPoint((x - 1) / scale, y / scale) + origin);
        }
    }
    QRegion region;
    for (const QRect& run : runs) {
        region += run;
    }
    return region;
}

}  // namespace

int WholePixelScale(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : 1.0;
    const QTransform& t = painter.worldTransform();
    if (ratio < 1 || ratio != std::round(ratio) || t.type() > QTransform::TxTranslate ||
        t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) {
        return 0;
    }
    return static_cast<int>(ratio);
}

bool CopiesAsDrawn(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), Copyable)) {
            return false;
        }
    }
    return true;
}

void PaintInBands(QPainter& painter, const QRect& area, const std::function<void(QPainter&)>& paint) {
    const int scale = WholePixelScale(painter);
    const int rows = scale > 0 ? kPaintBandRows / scale : 0;  // logical rows per band
    if (rows == 0 || area.height() <= rows || area.width() <= 0 || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        paint(painter);
        return;
    }
    QImage whole(area.size() * scale, QImage::Format_ARGB32_Premultiplied);
    QImage band(QSize(area.width(), rows) * scale, QImage::Format_ARGB32_Premultiplied);
    if (whole.isNull() || band.isNull()) {
        paint(painter);
        return;
    }
    band.setDevicePixelRatio(scale);
    for (int top = 0; top < area.height(); top += rows) {
        band.fill(Qt::transparent);
        QPainter p(&band);
        // The state drawing code finds on a painter just begun on its widget.
        p.setPen(painter.pen());
        p.setBrush(painter.brush());
        p.setFont(painter.font());
        p.setBackground(painter.background());
        p.setBackgroundMode(painter.backgroundMode());
        p.setLayoutDirection(painter.layoutDirection());
        p.setRenderHints(painter.renderHints());
        p.translate(-area.left(), -(area.top() + top));
        paint(p);
        p.end();
        const int deviceRows = std::min(rows, area.height() - top) * scale;
        for (int y = 0; y < deviceRows; ++y) {
            std::copy_n(band.constScanLine(y), band.bytesPerLine(), whole.scanLine(top * scale + y));
        }
    }
    // A translucent pixel copied would be blended a second time and round differently: those (a
    // style's shadow at an edge, say) are drawn in place, and the rest copied over them.
    const QRegion translucent = TakeTranslucent(whole, scale, area.topLeft());
    if (!translucent.isEmpty()) {
        painter.save();
        painter.setClipRegion(translucent, Qt::IntersectClip);
        paint(painter);
        painter.restore();
    }
    whole.setDevicePixelRatio(scale);
    DrawImageInBands(painter, area.topLeft(), whole);
}

void PaintInClipRects(QPainter& painter, const QRegion& region, const std::function<void(QPainter&)>& paint,
                      int bandRows) {
    if (region.isEmpty()) {
        return;
    }
    if (region.rectCount() > kMaxClipRects || WholePixelScale(painter) == 0) {
        paint(painter);
        return;
    }
    const int scale = WholePixelScale(painter);
    for (const QRect& rect : region) {
        const int rows = bandRows > 0 ? std::max(1, bandRows / scale) : rect.height();  // logical rows
        for (int top = rect.top(); top <= rect.bottom(); top += rows) {
            painter.save();
            painter.setClipRect(
                QRect(rect.left(), top, rect.width(), std::min(rows, rect.bottom() + 1 - top)),
                Qt::IntersectClip);
            paint(painter);
            painter.restore();
        }
    }
}

void DrawImageInBands(QPainter& painter, const QPoint& at, const QImage& image) {
    // Banded only where the image's pixels are the device's, one to one.
    const int scale = WholePixelScale(painter);
    if (scale == 0 || image.devicePixelRatio() != scale || image.height() <= kPaintBandRows) {
        painter.drawImage(at, image);
        return;
    }
    for (int y = 0; y < image.height(); y += kPaintBandRows) {
        const QRect part(0, y, image.width(), std::min(kPaintBandRows, image.height() - y));
        painter.drawImage(at + QPoint(0, y / scale), image, part);
    }
}

BandedScrollBarStyle::BandedScrollBarStyle(const QString& key) : QProxyStyle(key) {}

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    if (control != CC_ScrollBar || option == nullptr || painter == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto paint = [&](QPainter& p) { QProxyStyle::drawComplexControl(control, option, &p, widget); };
    if (option->rect.height() > option->rect.width()) {
        PaintInBands(*painter, option->rect, paint);
        return;
    }
    // A level bar's fills are short; its long edges are what would go through the span path. (Its
    // widget is seldom partly covered, so a clip to the bar is most often a clip to one rectangle.)
    PaintInClipRects(*painter, QRegion(option->rect), paint);
}

void PaintScrollBarInBands(QAbstractScrollArea& area) {
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        return;
    }
    // One style for every such bar, made from the application's own and gone with the application.
    static QPointer<BandedScrollBarStyle> style;
    if (style.isNull()) {
        style = new BandedScrollBarStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    area.verticalScrollBar()->setStyle(style);
    area.horizontalScrollBar()->setStyle(style);
}
