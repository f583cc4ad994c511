/*
 * Turns a raw chip position into pixel offsets inside a drawing area by multiplying with the
 * area's extent and dividing by the chip's full scale. Empty coordinates leave first; then the
 * screen mode picks signed or unsigned scaling, and in mode 1 the axes are swapped before the
 * origin corner mirrors them. Nothing is kept between calls, and results leave only through outX
 * and outY.
 */
#include "core/MapTouchPoint.h"

namespace {

constexpr std::uint32_t kEmpty = 0xFFFF;

// Mode 0 works in signed arithmetic; the product is taken in 64 bits so a large chip value cannot
// overflow before the division truncates it back into range.
std::int32_t scaleSigned(std::int32_t extent, std::uint32_t value, std::int64_t divisor) {
    if (divisor == 0) {
        return static_cast<std::int32_t>(value);
    }
    // Multiplying first keeps the precision: extent 800, value 320 and divisor 640 (10 channels
    // times zoom 64) give 256000 / 640 = 400.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(extent) * static_cast<std::int64_t>(value) /
                                     divisor);
}

// Mode 1 works in unsigned 32-bit arithmetic, wrap-around included, as the panel's stored values
// have always been mapped.
std::int32_t scaleUnsigned(std::uint32_t value, std::int32_t extent, std::uint32_t divisor) {
    if (divisor == 0) {
        return static_cast<std::int32_t>(value);
    }
    return static_cast<std::int32_t>(value * static_cast<std::uint32_t>(extent) / divisor);
}

}  // namespace

bool MapTouchPoint(const PanelConf& panel, std::uint32_t x, std::uint32_t y, const TouchArea& area,
                   std::int32_t& outX, std::int32_t& outY) {
    // One empty coordinate is enough to pass both through unscaled, so a caller can still
    // recognise the marker.
    if (x == kEmpty || y == kEmpty) {
        outX = static_cast<std::int32_t>(x);
        outY = static_cast<std::int32_t>(y);
        return true;
    }
    const std::int32_t width = area.right - area.left;
    const std::int32_t height = area.bottom - area.top;

    if (panel.nScreenMode == 0) {
        outX = scaleSigned(width, x, static_cast<std::int64_t>(panel.nRxNum) * panel.nZoom);
        outY = scaleSigned(height, y, static_cast<std::int64_t>(panel.nTxNum) * panel.nZoom);
        return true;
    }
    if (panel.nScreenMode != 1) {
        return true;
    }

    // The swap comes before scaling, so a swapped y is measured against nMaxX and the area's
    // width.
    const std::uint32_t sx = panel.bSwapXY == 0 ? x : y;
    const std::uint32_t sy = panel.bSwapXY == 0 ? y : x;
    const std::uint32_t maxX = panel.nMaxX;
    const std::uint32_t maxY = panel.nMaxY;
    switch (panel.nOrigin) {
        case 0:
            outX = scaleUnsigned(sx, width, maxX);
            outY = scaleUnsigned(sy, height, maxY);
            break;
        case 1:
            // Mirrors x from the right edge: maxX 320, sx 80 and width 800 give 240 * 800 / 320 =
            // 600. Zero is tested here because scaleUnsigned would otherwise hand back the wrapped
            // difference 0 - sx instead of sx.
            outX = maxX == 0 ? static_cast<std::int32_t>(sx) : scaleUnsigned(maxX - sx, width, maxX);
            outY = scaleUnsigned(sy, height, maxY);
            break;
        case 2:
            outX = maxX == 0 ? static_cast<std::int32_t>(sx) : scaleUnsigned(maxX - sx, width, maxX);
            outY = maxY == 0 ? static_cast<std::int32_t>(sy) : scaleUnsigned(maxY - sy, height, maxY);
            break;
        case 3:
            outX = scaleUnsigned(sx, width, maxX);
            outY = maxY == 0 ? static_cast<std::int32_t>(sy) : scaleUnsigned(maxY - sy, height, maxY);
            break;
        // An origin beyond 3 still gets the swap but no scaling.
        default:
            outX = static_cast<std::int32_t>(sx);
            outY = static_cast<std::int32_t>(sy);
            break;
    }
    return true;
}
