#include "core/MapTouchPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct MapCase {
    std::string name;
    std::uint32_t screenMode;
    std::uint32_t origin;
    std::uint8_t swap;
    std::uint32_t x, y;
    std::int32_t width, height;
    std::int32_t expectX, expectY;
    // Panel values the case changes from the test panel below.
    std::uint32_t maxX = 320, maxY = 480, rxNum = 10, txNum = 15, zoom = 64;
};

PanelConf panelFor(const MapCase& c) {
    PanelConf p;
    p.nScreenMode = c.screenMode;
    p.nOrigin = c.origin;
    p.bSwapXY = c.swap;
    p.nMaxX = c.maxX;
    p.nMaxY = c.maxY;
    p.nRxNum = c.rxNum;
    p.nTxNum = c.txNum;
    p.nZoom = c.zoom;
    return p;
}

class MapTouchPointTable : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapTouchPointTable, MapsAsThePanelRecordSays) {
    const MapCase& c = GetParam();
    std::int32_t outX = -7;
    std::int32_t outY = -7;
    // The area's corner does not matter: only its width and height do.
    const TouchArea area{100, 50, 100 + c.width, 50 + c.height};
    EXPECT_TRUE(MapTouchPoint(panelFor(c), c.x, c.y, area, outX, outY));
    EXPECT_EQ(outX, c.expectX);
    EXPECT_EQ(outY, c.expectY);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapTouchPointTable,
    ::testing::Values(
        // Empty coordinates pass through unscaled in every mode, the other coordinate too.
        MapCase{"EmptyXMode0", 0, 0, 0, 0xFFFF, 300, 640, 480, 0xFFFF, 300},
        MapCase{"EmptyXMode1", 1, 2, 1, 0xFFFF, 300, 640, 480, 0xFFFF, 300},
        MapCase{"EmptyYMode5", 5, 0, 0, 300, 0xFFFF, 640, 480, 300, 0xFFFF},
        // Mode 0: x along Rx, y along Tx, truncating.
        MapCase{"Mode0HalfWidth", 0, 0, 0, 320, 480, 640, 480, 320, 240},
        MapCase{"Mode0Truncates", 0, 0, 0, 1, 1, 640, 480, 1, 0},
        MapCase{"Mode0IgnoresSwapAndOrigin", 0, 3, 1, 320, 480, 640, 480, 320, 240},
        // Mode 1: origin corners.
        MapCase{"Origin0OnePastLastColumn", 1, 0, 0, 320, 0, 320, 480, 320, 0},
        MapCase{"Origin0Scaled", 1, 0, 0, 160, 240, 640, 960, 320, 480},
        MapCase{"Origin1MirrorsX", 1, 1, 0, 0, 240, 320, 480, 320, 240},
        MapCase{"Origin2MirrorsBoth", 1, 2, 0, 0, 0, 320, 480, 320, 480},
        MapCase{"Origin3MirrorsYOnly", 1, 3, 0, 80, 0, 320, 480, 80, 480},
        MapCase{"SwapTakesXFromChipY", 1, 0, 1, 100, 200, 320, 480, 200, 100},
        MapCase{"OriginAbove3Unscaled", 1, 7, 0, 1000, 2000, 320, 480, 1000, 2000},
        MapCase{"OriginAbove3SwappedUnscaled", 1, 7, 1, 1000, 2000, 320, 480, 2000, 1000},
        // Beyond the maximum in a mirrored corner the difference wraps as an unsigned 32-bit number:
        // 320 - 321 is 4294967295, and 4294967295 x 1 / 320 = 13421772. With a width of 640 the
        // product wraps as well: 4294967295 x 640 is 4294966656 modulo 2^32, / 320 = 13421770.
        MapCase{"MirroredBeyondMaxWraps", 1, 1, 0, 321, 0, 1, 480, 13421772, 0},
        MapCase{"MirroredBeyondMaxWrapsTheProductToo", 1, 1, 0, 321, 0, 640, 480, 13421770, 0},
        // Other modes leave the caller's values.
        MapCase{"Mode2KeepsCallerValues", 2, 0, 0, 10, 20, 320, 480, -7, -7},
        // A zero divisor leaves that axis unscaled instead of dividing by zero.
        MapCase{"Mode0ZeroZoom", 0, 0, 0, 320, 480, 640, 480, 320, 480, 320, 480, 10, 15, 0},
        MapCase{"Mode0ZeroRx", 0, 0, 0, 320, 480, 640, 480, 320, 240, 320, 480, 0, 15, 64},
        MapCase{"Mode1ZeroMaxX", 1, 1, 0, 50, 240, 320, 480, 50, 240, 0, 480},
        MapCase{"Mode1ZeroMaxY", 1, 2, 0, 0, 60, 320, 480, 320, 60, 320, 0}),
    [](const ::testing::TestParamInfo<MapCase>& p) { return p.param.name; });

}  // namespace
