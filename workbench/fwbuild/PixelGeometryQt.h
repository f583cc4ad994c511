/*
 * Converts through width and height, because QRect::right() is left + width - 1 while PixelRect
 * keeps the edge just outside.
 */
#pragma once

#include "fwbuild/PixelGeometry.h"

#include <QColor>
#include <QPoint>
#include <QRect>

// The drawn parts' geometry to and from Qt's types.
inline QRect ToQRect(const PixelRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}
inline PixelRect ToPixelRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
inline PixelPoint ToPixelPoint(const QPoint& p) {
    return {p.x(), p.y()};
}
inline QColor ToQColor(const Rgb& c) {
    return QColor(c.r, c.g, c.b);
}
