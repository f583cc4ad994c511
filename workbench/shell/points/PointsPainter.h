#pragma once

#include <QFont>
#include <QImage>
#include <QSize>

class QPainter;

class PointsModel;

// What the points page draws in its drawing area, as a picture of that size: black ground, red
// text in a fixed-pitch font. The rate at the bottom left, the report's raw bytes four to a line
// at the top left, per point a marker in its colour and "P%d(%d, %d)" at the top right; weight and
// size lines (Qindo and Orvex protocols) at the bottom right and pressure lines (Velmar protocol in
// touch-ID mode) from the middle left. protocol is a protocol index (core/ProtocolIndex.h).
QImage RenderPoints(const PointsModel& model, QSize size, int protocol, bool pointIdMode, const QFont& font);
// The same drawn by p into the area (0, 0, size), as the page paints it at every repaint tick:
// straight into the window, without a picture made, filled and copied each time.
void PaintPoints(QPainter& p, const PointsModel& model, QSize size, int protocol, bool pointIdMode,
                 const QFont& font);

// The raw-byte lines of a report's first n bytes: "0x%02x  " per byte, four to a line.
QStringList RawByteLines(const unsigned char* bytes, int n);
