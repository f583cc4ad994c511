#pragma once

#include "core/Records.h"

#include <QRect>
#include <QSize>

// Where the graph page puts its drawing area, its controls and its point label. Rectangles are
// QRects of the page's client coordinates; (left, top, width, height) as usual.

// The left edge of the control column: about 80 % of the client width.
int GraphColumnLeft(int clientWidth);

// Width over height of the panel: Rx over Tx channels in screen mode 0, maximum x over maximum y
// in screen mode 1. 0 when the record gives no usable proportion.
double GraphPanelRatio(const PanelConf& panel);

// The largest size of proportion ratio (width over height) inside available. A ratio of 0 (no
// usable proportion) takes the whole of available.
QSize FitPanelArea(double ratio, QSize available);

// The drawing area: the panel-shaped area centred in available, and outside full-screen mode six
// pixels inside it on every side.
QRect GraphDrawRect(const QRect& available, double ratio, bool fullScreen);

// The frame around the drawing area: one pixel out in full-screen mode, four otherwise.
int GraphFrameMargin(bool fullScreen);

// Where the label with the first point's chip position goes: beside the drawing area's top right
// corner when the screen is wide enough, inside that corner otherwise. It is 150 x 15, or as
// large as its text needs (text) where that is more, so that the position shows whole.
QRect GraphLabelRect(const QRect& drawRect, bool fullScreen, int screenWidth, QSize text = {});

// The channel grid's cell size on a frame of frameSize: frame width over Rx channels, frame height
// over Tx channels; the whole frame on an axis without channels.
QSize GraphGridCell(QSize frameSize, std::uint32_t nRxNum, std::uint32_t nTxNum);
