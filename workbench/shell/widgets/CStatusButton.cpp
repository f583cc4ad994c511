#include "shell/widgets/CStatusButton.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kRimLevel = 150;
constexpr int kCoreLevel = 255;
constexpr int kCaptionGap = 2;
constexpr int kOutlineWidth = 2;

}  // namespace

StatusLampLayout LayOutStatusLamp(const QRect& client) {
    const int side = std::max(0, client.height());
    StatusLampLayout layout;
    layout.lamp = QRect(client.left(), client.top(), side, side);
    const int captionLeft = client.left() + side + kCaptionGap;
    layout.caption = QRect(captionLeft, client.top(), std::max(0, client.right() + 1 - captionLeft), side);
    return layout;
}

void DrawStatusLamp(QPainter& painter, const QRect& client, bool good, const QString& caption) {
    const StatusLampLayout layout = LayOutStatusLamp(client);
    painter.save();  // the caption is drawn with the caller's pen
    // Hard edges: each outline keeps its exact colour, so the rim stays visibly darker than the core.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const int fullWidth = layout.lamp.width();
    for (QRect c = layout.lamp; !c.isEmpty(); c.adjust(1, 1, -1, -1)) {
        const int ratio = c.width() / fullWidth;  // 1 for the outermost outline only
        const int level = kRimLevel + (kCoreLevel - kRimLevel) * (1 - ratio);
        const QColor colour = good ? QColor(0, level, 0) : QColor(level, 0, 0);
        painter.setPen(QPen(colour, kOutlineWidth, Qt::SolidLine));
        // The two-pixel outline lies inside c, so the next, smaller outline leaves a one-pixel ring
        // of this one showing.
        QPainterPath path;
        path.addEllipse(QRectF(c).adjusted(1, 1, -1, -1));
        painter.drawPath(path);
    }
    painter.restore();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(layout.caption, Qt::AlignLeft | Qt::AlignTop, caption);
}

CStatusButton::CStatusButton(QWidget* parent) : QPushButton(parent) {}

CStatusButton::CStatusButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void CStatusButton::SetState(std::uint8_t state) {
    m_nState = state;
    update();
}

void CStatusButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ButtonText));
    DrawStatusLamp(painter, rect(), m_nState != 0, text());
}
