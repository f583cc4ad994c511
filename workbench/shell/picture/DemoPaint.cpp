// The picture page's layout and drawing.

#include "core/Records.h"
#include "shell/picture/CDemoDlg.h"
#include "shell/picture/CDemoSetPage.h"
#include "shell/widgets/LiveArea.h"

#include <qdrawutil.h>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Width in pixels of the band left free around the picture on each side; OnSize takes it off the
// area and paintEvent draws the frame in it.
constexpr int kAreaMargin = 4;
const QColor kGridGrey(175, 175, 175);

}  // namespace

// Gives the settings panel its own width at the right edge and fits the picture area into what is
// left. Until the panel exists there is nothing to lay out, so the call does nothing.
void CDemoDlg::OnSize() {
    if (!m_pSetPage) {
        return;
    }
    const int clientWidth = width();
    const int clientHeight = height();
    const int panelWidth = m_pSetPage->width();
    m_pSetPage->setGeometry(clientWidth - panelWidth, 0, panelWidth, clientHeight);
    m_pSetPage->show();
    m_pSetPage->raise();

    // The picture area keeps the panel's aspect ratio inside the free area, centred.
    const std::int64_t freeWidth = clientWidth - panelWidth;
    const std::int64_t freeHeight = clientHeight;
    // A maximum of zero becomes 1, since both values serve as divisors below.
    const std::int64_t maxX = std::max<std::uint32_t>(g_PanelConf.nMaxX, 1);
    const std::int64_t maxY = std::max<std::uint32_t>(g_PanelConf.nMaxY, 1);
    if (freeWidth <= 0 || freeHeight <= 0) {
        m_rcPicture = QRect();
        m_pArea->setGeometry(m_rcPicture);
        update();
        return;
    }
    // The tighter side fills the free area and the other follows from the ratio. With 1920 x 1080
    // in a free 1000 x 800, the height is 1000 * 1080 / 1920 = 562, so top is 119 and bottom 681;
    // less the margins, the picture is 992 x 554 at (4, 123).
    std::int64_t left = 0, top = 0, right = freeWidth, bottom = freeHeight;
    if (static_cast<double>(maxX) / static_cast<double>(maxY) <
        static_cast<double>(freeWidth) / static_cast<double>(freeHeight)) {
        const std::int64_t areaWidth = freeHeight * maxX / maxY;
        left = (freeWidth - areaWidth) >> 1;
        right = freeWidth - left;
    } else {
        const std::int64_t areaHeight = freeWidth * maxY / maxX;
        top = (freeHeight - areaHeight) >> 1;
        bottom = freeHeight - top;
    }
    const auto narrow = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -100000, 100000));
    };
    m_rcPicture = QRect(narrow(left + kAreaMargin), narrow(top + kAreaMargin),
                        std::max(0, narrow(right - left - 2 * kAreaMargin)),
                        std::max(0, narrow(bottom - top - 2 * kAreaMargin)));
    m_pArea->setGeometry(m_rcPicture);
    update();
}

void CDemoDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The frame lies in the margin outside m_rcPicture, so the area widget placed on that
    // rectangle does not cover it.
    qDrawShadeRect(&painter, m_rcPicture.adjusted(-kAreaMargin, -kAreaMargin, kAreaMargin, kAreaMargin),
                   palette(), true, 1, 0);
}

// Coordinates here start at the area's own top left corner, so only the size of m_rcPicture
// counts, not its position.
void CDemoDlg::PaintArea(QPainter& painter) const {
    if (m_rcPicture.isEmpty()) {
        return;
    }
    painter.fillRect(QRect(QPoint(), m_rcPicture.size()), Qt::black);
    DrawPicture(painter, m_rcPicture.size());
}

// Paints from back to front: the shown picture, the neighbour sliding in, then the point texts and
// the overview map, which must stay on top.
void CDemoDlg::DrawPicture(QPainter& painter, QSize area) const {
    painter.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    painter.setPen(Qt::red);
    painter.setBackground(Qt::black);
    // Opaque mode puts black behind each text, which keeps it readable over a picture.
    painter.setBackgroundMode(Qt::OpaqueMode);
    const int width = area.width();
    const int height = area.height();

    if (m_nPictures == 0) {
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter | Qt::TextSingleLine,
                         QStringLiteral("No picture in current directory!"));
    }
    // The offsets count from the centred position: a picture 600 wide in an area 800 wide with
    // m_nOffsetX 50 starts at x = 150.
    if (m_shown) {
        DrawShown(painter, area, ((width - m_shown->Width()) >> 1) + m_nOffsetX,
                  ((height - m_shown->Height()) >> 1) + m_nOffsetY);
    }
    // The neighbour follows m_nSlideX only and stays centred vertically, whatever m_nOffsetY is.
    if (!m_NextImage.isNull()) {
        painter.drawImage(((width - m_NextImage.width()) >> 1) + m_nSlideX,
                          (height - m_NextImage.height()) >> 1, m_NextImage);
    }
    if (m_settings.m_bShowPointText) {
        DrawPointTexts(painter, width);
        DrawOverview(painter, area);
    }
}

// x and y place the picture's top left corner in the area and may be negative. The visible pixels
// are kept in m_shownPart between repaints, valid for one m_shownVersion and one rectangle.
void CDemoDlg::DrawShown(QPainter& painter, QSize area, std::int64_t x, std::int64_t y) const {
    // Only the part inside the area is worked out: at any zoom or turn a repaint costs the area's
    // pixels, not the picture's.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(x + m_shown->Width(), area.width());
    const std::int64_t bottom = std::min<std::int64_t>(y + m_shown->Height(), area.height());
    if (left >= right || top >= bottom) {
        return;
    }
    // The visible part in the picture's own coordinates: with x = -600, a picture 2000 wide and an
    // area 800 wide, it starts at column 600 and is 800 wide.
    const QRect part(static_cast<int>(left - x), static_cast<int>(top - y), static_cast<int>(right - left),
                     static_cast<int>(bottom - top));
    if (m_shownPartVersion != m_shownVersion || m_shownPartRect != part) {
        QImage& next = m_shownSpare;
        // The buffer only grows, so it can be larger than the part; rows are therefore addressed
        // by its stride, and the final draw names the part's size.
        if (next.width() < part.width() || next.height() < part.height()) {
            next = QImage(std::max(part.width(), next.width()), std::max(part.height(), next.height()),
                          QImage::Format_RGB32);
        }
        next.detach();
        if (next.isNull()) {
            // An empty rectangle never equals a visible part, so the next repaint tries again.
            m_shownPartRect = QRect();
            return;
        }
        auto* to = reinterpret_cast<std::uint32_t*>(next.bits());
        const std::ptrdiff_t stride = next.bytesPerLine() / 4;
        const auto fill = [&](const QRect& piece) {
            if (!piece.isEmpty()) {
                m_shown->FillRgb32(
                    piece, to + (piece.top() - part.top()) * stride + (piece.left() - part.left()), stride);
            }
        };
        // A pan shows mostly what the last repaint showed, moved: that is copied, and only what
        // comes into view is worked out.
        const QRect kept = m_shownPartVersion == m_shownVersion ? part.intersected(m_shownPartRect) : QRect();
        // Moving an 800 x 600 part from (600, 0) to (650, 20) keeps 750 x 580 pixels; only 20 rows
        // at the bottom and 50 columns at the right are filled anew.
        if (kept.isEmpty()) {
            fill(part);
        } else {
            const auto* from = reinterpret_cast<const std::uint32_t*>(m_shownPart.constBits());
            const std::ptrdiff_t fromStride = m_shownPart.bytesPerLine() / 4;
            for (int r = kept.top(); r <= kept.bottom(); ++r) {
                std::copy_n(
                    from + (r - m_shownPartRect.top()) * fromStride + (kept.left() - m_shownPartRect.left()),
                    kept.width(), to + (r - part.top()) * stride + (kept.left() - part.left()));
            }
            // The strips above and below take the full width, those at the sides only the kept
            // rows, so no pixel is filled twice. Strips without extent are skipped by fill.
            fill(QRect(part.left(), part.top(), part.width(), kept.top() - part.top()));
            fill(QRect(part.left(), kept.bottom() + 1, part.width(), part.bottom() - kept.bottom()));
            fill(QRect(part.left(), kept.top(), kept.left() - part.left(), kept.height()));
            fill(QRect(kept.right() + 1, kept.top(), part.right() - kept.right(), kept.height()));
        }
        // The old part had to stay intact while it was copied from, which is why there are two
        // buffers; it now becomes the spare for the next change.
        std::swap(m_shownPart, m_shownSpare);
        m_shownPartRect = part;
        m_shownPartVersion = m_shownVersion;
    }
    painter.drawImage(QPoint(static_cast<int>(left), static_cast<int>(top)), m_shownPart,
                      QRect(QPoint(), part.size()));
}

// Each slot has its own line, so a skipped slot leaves a gap and the other texts do not jump.
void CDemoDlg::DrawPointTexts(QPainter& painter, int width) const {
    const int lineHeight = painter.fontMetrics().height();
    for (int i = 0; i < kMaxPoints; ++i) {
        const PointInfo& info = m_PointInfo[static_cast<std::size_t>(i)];
        // 0xFFFF in either coordinate marks a slot with nothing to show.
        if (info.nRawX == 0xFFFF || info.nRawY == 0xFFFF) {
            continue;
        }
        const QString text =
            QStringLiteral("P%1(%2, %3)").arg(info.nTouchIndex + 1).arg(info.nRawX).arg(info.nRawY);
        painter.drawText(QRect(0, i * lineHeight, width, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                         text);
    }
}

// Draws a map of the area at a quarter of its size in the top left corner, with a grid and the
// current points.
void CDemoDlg::DrawOverview(QPainter& painter, QSize area) const {
    const int mapWidth = area.width() >> 2;
    const int mapHeight = area.height() >> 2;
    // The pen and background mode changed here are put back by the restore at the end.
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.fillRect(0, 0, mapWidth, mapHeight, Qt::white);
    painter.setPen(QPen(kGridGrey, 1, Qt::SolidLine));
    painter.drawLine(0, 0, mapWidth, 0);
    painter.drawLine(0, 0, 0, mapHeight);
    const int stepX = mapWidth >> 3;
    const int stepY = mapHeight >> 3;
    // A map under 8 pixels wide gives a step of 0, with which the loop would never end; the same
    // holds for the height.
    if (stepX > 0) {
        for (int x = stepX; x < mapWidth; x += stepX) {
            painter.drawLine(x, 0, x, mapHeight);
        }
    }
    if (stepY > 0) {
        for (int y = stepY; y < mapHeight; y += stepY) {
            painter.drawLine(0, y, mapWidth, y);
        }
    }
    // The count is capped at kMaxPoints before it indexes the point arrays.
    const std::uint32_t points = std::min<std::uint32_t>(m_nPoints, kMaxPoints);
    for (std::uint32_t i = 0; i < points; ++i) {
        // A point at (400, 300) lands at (100, 75), and its 8 x 8 marker starts at (96, 71).
        const QPoint centre(m_ptCur[i].x() >> 2, m_ptCur[i].y() >> 2);
        painter.fillRect(centre.x() - 4, centre.y() - 4, 8, 8, m_PointInfo[i].colour);
    }
    if (points == 2) {
        painter.drawLine(m_ptCur[0].x() >> 2, m_ptCur[0].y() >> 2, m_ptCur[1].x() >> 2, m_ptCur[1].y() >> 2);
    }
    painter.restore();
}
