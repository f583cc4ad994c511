/*
 * The paint function must be callable and fill every pixel, since Qt erases nothing beneath a
 * widget marked as opaque.
 */
#include "shell/widgets/LiveArea.h"

#include <QPainter>

LiveArea::LiveArea(QWidget& page, std::function<void(QPainter&)> paint)
    : QWidget(&page), m_paint(std::move(paint)) {
    setObjectName(QStringLiteral("liveArea"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    lower();
    show();
}

void LiveArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_paint(painter);
}
