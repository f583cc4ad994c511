#pragma once

#include "rawdata/model/ConfigLayout.h"
#include "rawdata/model/TouchPeaks.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace rawdata {

// What the configuration window draws itself: the header fields "Touch Pos" and "Noise", the
// touch-position chart and the status line.

inline const QColor kHeaderSelected{0, 200, 0};
inline const QColor kHeaderOther{130, 130, 200};
inline const QColor kChartGrid{175, 175, 175};
inline const QColor kSeriesColours[TouchSeries::kMaxSeries] = {{0, 158, 0}, {223, 0, 0}, {23, 18, 230}};
inline const QColor kStatusTextColour{0, 0, 255};

// The 3-D edges of the window's frames: a bump (raised outside, sunken inside) and a sunken inside.
enum class EdgeStyle { Bump, SunkenInner };
enum EdgeSide : unsigned { kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8, kEdgeAll = 15 };
void DrawEdge(QPainter& painter, const QRect& rect, EdgeStyle style, unsigned sides);

QRect ToQRect(const LayoutRect& r);

// The two header fields, the selected one framed; selection 0 "Touch Pos", 1 "Noise". font: the
// fixed-pitch font the header texts are drawn in.
void PaintHeader(QPainter& painter, const LayoutRect& header, int selection, const QFont& font);

// The touch-position chart of size, drawn into a picture of its own and copied to at: white with a
// sunken frame, grid lines 1/16 apart, each series as bars in bell order scaled to its largest
// value, with that value (and its signal to noise when known) over them. labelFont: the font of the
// labels. False when the picture could not be made (nothing is drawn).
bool PaintTouchChart(QPainter& painter, QPoint at, QSize size, const TouchSeries& series,
                     const QFont& labelFont);

// The status line in strip: a bump edge on the top and right of its part from chartLeft on, and
// text right-aligned in the status colour when there is any.
void PaintStatusLine(QPainter& painter, const LayoutRect& strip, int chartLeft, const QString& text,
                     const QFont& font);

}  // namespace rawdata
