/*
 * Keeps a picture that grows by what is new: each update settles the picture's size, then the
 * grid, then draws every trace from its drawn mark on, so new segments lie over the grid. Points
 * with the empty x break a trace into strokes. The cursor lines go through the caller's painter
 * instead and never enter the picture.
 */
#include "shell/graph/GraphCanvas.h"

#include "shell/graph/GraphLayout.h"

#include <QPainter>
#include <QPen>

namespace {

const QColor kWhite(255, 255, 255);

bool LiftsPen(const GraphPoint& p) {
    return p.x == kGraphEmpty;
}

QPoint At(const GraphPoint& p) {
    return QPoint(p.x, p.y);
}

// Puts the trace's pen back afterwards, since the callers go on drawing lines with it.
void MarkWhite(QPainter& painter, const GraphPoint& p, const QPen& pen) {
    painter.setPen(kWhite);
    painter.drawPoint(At(p));
    painter.setPen(pen);
}

}  // namespace

QPen GraphTracePen(const GraphTrace& trace) {
    QPen pen(QColor::fromRgb(static_cast<QRgb>(trace.colour)));
    pen.setWidth(1);
    pen.setStyle(trace.dotted ? Qt::DotLine : Qt::SolidLine);
    return pen;
}

void GraphCanvas::Update(QSize size, QSize frameSize, std::uint32_t nRxNum, std::uint32_t nTxNum,
                         bool drawGrid, GraphTraces& traces, int traceCount) {
    if (m_picture.isNull() || m_picture.size() != size) {
        if (size.isEmpty()) {
            // With no area to draw on, the traces' drawn marks stay where they are, so their
            // points wait for a later update.
            m_picture = QImage();
            return;
        }
        m_picture = QImage(size, QImage::Format_RGB32);
        m_picture.fill(Qt::black);
    }
    QPainter painter(&m_picture);

    if (nRxNum != m_nGridRx || nTxNum != m_nGridTx) {
        // The erase must use the counts the old lines were drawn with, or it would miss them.
        // Before the first grid the stored counts are 0, and the new ones stand in.
        const std::uint32_t oldRx = m_nGridRx == 0 ? nRxNum : m_nGridRx;
        const std::uint32_t oldTx = m_nGridTx == 0 ? nTxNum : m_nGridTx;
        DrawGrid(painter, traces[kGraphGridEraseRecord], frameSize, oldRx, oldTx);
        m_bGridShown = false;
        m_nGridRx = nRxNum;
        m_nGridTx = nTxNum;
    }
    if (drawGrid) {
        m_bGridShown = true;
        DrawGrid(painter, traces[kGraphGridRecord], frameSize, nRxNum, nTxNum);
    } else if (m_bGridShown) {
        m_bGridShown = false;
        DrawGrid(painter, traces[kGraphGridEraseRecord], frameSize, nRxNum, nTxNum);
    }

    for (int t = 0; t < traceCount && t < kGraphPointTraces; ++t) {
        DrawTrace(painter, traces[t]);
    }
}

void GraphCanvas::DrawGrid(QPainter& painter, const GraphTrace& penRecord, QSize frameSize,
                           std::uint32_t nRxNum, std::uint32_t nTxNum) {
    painter.setPen(GraphTracePen(penRecord));
    const QSize cell = GraphGridCell(frameSize, nRxNum, nTxNum);
    // Lines past the frame are off the picture; a cell of no width puts every line on the first.
    for (std::uint32_t k = 1; k < nRxNum; ++k) {
        const std::int64_t x = static_cast<std::int64_t>(k) * cell.width();
        // Width 100 with 8 channels gives cells of 12 and lines at 12 to 84. Width 5 gives cells
        // of 0: one line at 0, then the loop ends instead of repeating it for each channel.
        if (x > frameSize.width() || (cell.width() == 0 && k > 1)) {
            break;
        }
        painter.drawLine(static_cast<int>(x), 0, static_cast<int>(x), frameSize.height());
    }
    for (std::uint32_t k = 1; k < nTxNum; ++k) {
        const std::int64_t y = static_cast<std::int64_t>(k) * cell.height();
        if (y > frameSize.height() || (cell.height() == 0 && k > 1)) {
            break;
        }
        painter.drawLine(0, static_cast<int>(y), frameSize.width(), static_cast<int>(y));
    }
}

void GraphCanvas::DrawTrace(QPainter& painter, GraphTrace& trace) {
    const QPen pen = GraphTracePen(trace);
    painter.setPen(pen);
    bool penDown = false;
    QPoint current;
    // With 3 points and a mark of 0, this draws 0-1 and 1-2, whitens 0 and 1, and leaves the mark
    // at 2. When two more arrive, point 2 only puts the pen down and 2-3 continues the line.
    for (std::uint32_t i = trace.drawn; i < trace.count; ++i) {
        const GraphPoint& p = trace.points[i];
        if (LiftsPen(p)) {
            penDown = false;
            continue;
        }
        if (penDown) {
            painter.drawLine(current, At(p));
        } else {
            penDown = true;
        }
        current = At(p);
        // The sample points show as white dots along the line.
        if (i > 0 && !LiftsPen(trace.points[i - 1])) {
            MarkWhite(painter, trace.points[i - 1], pen);
        }
    }
    // The next paint starts again at the last point, so the line goes on from it.
    trace.drawn = trace.count == 0 ? 0 : trace.count - 1;
}

void GraphCanvas::DrawCursor(QPainter& painter, const QRect& drawRect, const GraphTraces& traces,
                             int traceCount) {
    painter.save();
    painter.setClipRect(drawRect);
    // Trace points count from the drawing area's corner, so the painter is moved there; save and
    // restore keep the clip and the shift from the caller.
    painter.translate(drawRect.topLeft());
    for (int t = 0; t < traceCount && t < kGraphPointTraces; ++t) {
        const GraphTrace& trace = traces[t];
        if (trace.count == 0 || LiftsPen(trace.Last())) {
            continue;
        }
        const QPen pen = GraphTracePen(trace);
        painter.setPen(pen);
        const QPoint newest = At(trace.Last());
        painter.drawLine(0, newest.y(), drawRect.width(), newest.y());
        painter.drawLine(newest.x(), 0, newest.x(), drawRect.height());
        // The cursor lines may cross the previous point's dot, so it is set again on top.
        if (trace.count > 1 && !LiftsPen(trace.points[trace.count - 2])) {
            MarkWhite(painter, trace.points[trace.count - 2], pen);
        }
    }
    painter.restore();
}
