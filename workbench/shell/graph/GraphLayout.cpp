/*
 * Works out the page's geometry from its arguments alone, keeping no state. The panel's proportion
 * limits the largest area that fits, which is then centred and inset to give the drawing
 * rectangle; the label is placed against that rectangle's frame. A proportion of 0 means the whole
 * space is used.
 */
#include "shell/graph/GraphLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int GraphColumnLeft(int clientWidth) {
    // Integer steps: a width of 1000 gives 500 + 3 * 100 = 800.
    const int m = clientWidth / 2;
    return m + 3 * (m / 5);
}

double GraphPanelRatio(const PanelConf& panel) {
    double ratio = 0.0;
    if (panel.nScreenMode == 1) {
        ratio = static_cast<double>(panel.nMaxX) / static_cast<double>(panel.nMaxY);
    } else {
        ratio = static_cast<double>(panel.nRxNum) / static_cast<double>(panel.nTxNum);
    }
    // A zero count or maximum gives no proportion to keep (and no number to truncate).
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 0.0;
}

QSize FitPanelArea(double ratio, QSize available) {
    const int width = available.width();
    const int height = available.height();
    if (ratio <= 0.0) {
        return QSize(std::max(width, 0), std::max(height, 0));
    }
    // Finds the greatest height whose width still fits. Ratio 1.6 in 300 x 200 stops at 188 (300.8
    // wide) and returns 299 x 187.
    for (int h = 1; h <= height; ++h) {
        if (h * ratio > width) {
            return QSize(static_cast<int>((h - 1) * ratio), h - 1);
        }
    }
    return QSize(static_cast<int>(std::max(height, 0) * ratio), std::max(height, 0));
}

QRect GraphDrawRect(const QRect& available, double ratio, bool fullScreen) {
    const QSize size = FitPanelArea(ratio, available.size());
    const int cx = (available.left() + available.left() + available.width()) / 2;
    const int cy = (available.top() + available.top() + available.height()) / 2;
    int left = cx - size.width() / 2;
    int top = cy - size.height() / 2;
    int right = cx + size.width() / 2;
    int bottom = cy + size.height() / 2;
    // The inset takes 12 pixels off each dimension, so a very small area ends with a negative
    // size, which Qt treats as empty.
    if (!fullScreen) {
        left += 6;
        top += 6;
        right -= 6;
        bottom -= 6;
    }
    return QRect(left, top, right - left, bottom - top);
}

int GraphFrameMargin(bool fullScreen) {
    return fullScreen ? 1 : 4;
}

QRect GraphLabelRect(const QRect& drawRect, bool fullScreen, int screenWidth, QSize text) {
    const int e = GraphFrameMargin(fullScreen);
    const int right = drawRect.left() + drawRect.width() + e;
    const int top = drawRect.top() - e;
    const int w = std::max(150, text.width());
    const int h = std::max(15, text.height());
    // Beside the frame if the screen has room, else inside it with the right edges level: right
    // 297 and width 150 need a screen of 452.
    if (screenWidth >= right + 5 + w) {
        return QRect(right + 5, top, w, h);
    }
    return QRect(right - w - 5, top, w + 5, h);
}

QSize GraphGridCell(QSize frameSize, std::uint32_t nRxNum, std::uint32_t nTxNum) {
    const auto cell = [](int length, std::uint32_t channels) {
        // The signed 64-bit divisor keeps a negative length from being converted to unsigned.
        return channels == 0 ? length : static_cast<int>(length / static_cast<std::int64_t>(channels));
    };
    const int w = cell(frameSize.width(), nRxNum);
    const int h = cell(frameSize.height(), nTxNum);
    return QSize(w, h);
}
