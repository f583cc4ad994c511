#pragma once

#include "shell/graph/GraphTraces.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

class QPainter;
class QPen;

// The graph page's persistent picture: traces and the channel grid accumulate on it, and each
// paint adds only what came since the previous one, so a repaint costs the same however long the
// traces are. Discarding it (a layout, "Clear", "Once", a new touch in "Once" mode) starts a black
// one at the next paint.
class GraphCanvas {
public:
    void Discard() { m_picture = QImage(); }
    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }

    // Brings the picture up to date for a drawing area of size: makes it when it has gone, erases
    // the grid of channel counts it was drawn for when the counts changed, draws or erases the grid
    // as drawGrid says (cells of frameSize, the drawing area's frame), then draws the points added
    // to traces 0 to traceCount - 1 since the last paint and moves their drawn marks on.
    void Update(QSize size, QSize frameSize, std::uint32_t nRxNum, std::uint32_t nTxNum, bool drawGrid,
                GraphTraces& traces, int traceCount);

    // Lines across the whole drawing area through the newest point of each of traces 0 to
    // traceCount - 1, in the trace's pen, drawn with painter onto drawRect.
    static void DrawCursor(QPainter& painter, const QRect& drawRect, const GraphTraces& traces,
                           int traceCount);

private:
    void DrawGrid(QPainter& painter, const GraphTrace& penRecord, QSize frameSize, std::uint32_t nRxNum,
                  std::uint32_t nTxNum);
    static void DrawTrace(QPainter& painter, GraphTrace& trace);

    QImage m_picture;
    std::uint32_t m_nGridRx = 0;  // channel counts the grid was last drawn or erased for
    std::uint32_t m_nGridTx = 0;
    bool m_bGridShown = false;
};

// The pen of a trace record: one pixel, solid, dotted for the grid's record.
QPen GraphTracePen(const GraphTrace& trace);
