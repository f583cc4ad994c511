/*
 * Computes control rectangles from the client size and the current grid sizes, keeping no state
 * between calls. Each layout starts empty and sets just the controls it moves. The drag layouts
 * start from the raw grid rectangle that an earlier layout left behind, and the splitter bands are
 * measured from that same rectangle. The pixel gaps are therefore shared between functions, and
 * changing one means checking the others.
 */
#include "rawdata/model/ConfigLayout.h"

#include <algorithm>

namespace rawdata {

namespace {

using C = ConfigControl;

// The three layout buttons sit in a row under the differ grid, right-aligned to the grid width.
void PlaceLayoutButtons(ConfigLayout& l, int Gw, int y) {
    l.Set(C::ReturnButton, {Gw - 280, y, 60, 20});
    l.Set(C::UpButton, {Gw - 180, y, 50, 20});
    l.Set(C::DownButton, {Gw - 100, y, 50, 20});
}

}  // namespace

ConfigLayout ResizeLayout(int W, int H, int tw, int th) {
    ConfigLayout l;
    // With W 1000, H 700, tw 300 and th 200, the differ grid is 696 x 452, the button row starts
    // at 454 and the raw grid runs from 479 to 679, above the progress bar at 684.
    l.Set(C::ConfPageStatic, {W / 2 - 16, H - 32, 32, 32});
    l.Set(C::TabControl, {W - tw, H - th - 14, tw, th});
    l.Set(C::DifferGrid, {0, 0, W - tw - 4, H - th - 48});
    // These offsets count from W - tw, not from the grid width, which is 4 pixels less.
    l.Set(C::ReturnButton, {W - tw - 280, H - th - 46, 60, 20});
    l.Set(C::UpButton, {W - tw - 180, H - th - 46, 50, 20});
    l.Set(C::DownButton, {W - tw - 100, H - th - 46, 50, 20});
    l.Set(C::StartButton, {W - tw + 10, H - th - 44, 100, 20});
    l.Set(C::RefreshButton, {W - tw + 110, H - th - 44, 100, 20});
    l.Set(C::RawGrid, {0, H - th - 21, W - tw - 4, th});
    l.Set(C::NoiseGrid, {W - tw, kHeaderHeight, tw, H - th - 62});
    l.Set(C::ProgressBar, {0, H - 16, W - tw, 16});
    l.header = LayoutRect{W - tw, 0, tw, kHeaderHeight};
    return l;
}

ConfigLayout DownLayout(int H, int Gw, int nTx) {
    // For 20 rows and H 700 this gives 460, with the buttons at 462 and the raw grid at 485.
    const int h = std::min(20 * nTx + 60, H - 30);
    ConfigLayout l;
    l.Set(C::DifferGrid, {0, 0, Gw, h});
    PlaceLayoutButtons(l, Gw, h + 2);
    l.Set(C::RawGrid, {0, h + 25, Gw, H - h - 32});
    l.Set(C::ProgressBar, {0, H - 16, Gw, 16});
    return l;
}

ConfigLayout UpLayout(int H, int Gw, int nTx, unsigned chipClass, int rawGridRows) {
    // Here h is measured up from the bottom edge and includes the 16 pixels of the progress bar,
    // which the raw grid gives back below. For 20 rows and H 700, h is 480 and the raw grid spans
    // 220 to 684.
    int h = chipClass == 1 ? std::max(20 * (rawGridRows + 2), H / 2) : 20 * nTx + 80;
    h = std::min(h, H - 30);
    ConfigLayout l;
    l.Set(C::DifferGrid, {0, 0, Gw, H - h - 25});
    PlaceLayoutButtons(l, Gw, H - h - 23);
    l.Set(C::RawGrid, {0, H - h, Gw, h - 16});
    l.Set(C::ProgressBar, {0, H - 16, Gw, 16});
    return l;
}

ConfigLayout HorizontalDragLayout(int W, int H, const LayoutRect& G, const LayoutRect& header, int y) {
    const int Gw = G.w;
    ConfigLayout l;
    l.Set(C::DifferGrid, {0, 0, Gw, y - 2});
    PlaceLayoutButtons(l, Gw, y + 2);
    l.Set(C::StartButton, {Gw + 10, y - 1, 100, 20});
    l.Set(C::RefreshButton, {Gw + 110, y - 1, 100, 20});
    // Its bottom edge stays at H - 21 whatever y is, as in ResizeLayout; only the top moves.
    l.Set(C::RawGrid, {0, y + 27, Gw, H - y - 48});
    l.Set(C::NoiseGrid, {Gw + 4, header.bottom(), W - Gw - 4, G.y - header.h - 32});
    l.Set(C::TabControl, {Gw + 4, G.y - 2, W - Gw - 4, G.h + 2});
    return l;
}

ConfigLayout VerticalDragLayout(int W, int H, const LayoutRect& G, int x) {
    const int Gw = G.w;
    ConfigLayout l;
    // Set first, because the noise grid below reads it.
    l.header = LayoutRect{Gw + 4, 0, W - Gw - 4, kHeaderHeight};
    // The two grids take their width from x, while the buttons and the right column are placed
    // from Gw, the width before the move.
    l.Set(C::DifferGrid, {0, 0, x - 4, G.y - 27});
    PlaceLayoutButtons(l, Gw, G.y - 25);
    l.Set(C::StartButton, {Gw + 10, G.y - 28, 100, 20});
    l.Set(C::RefreshButton, {Gw + 110, G.y - 28, 100, 20});
    l.Set(C::RawGrid, {0, G.y, x - 4, G.h});
    l.Set(C::NoiseGrid,
          {Gw + 4, l.header->bottom(), W - Gw - 4, l.header->y - l.header->bottom() + G.y - 30});
    l.Set(C::ProgressBar, {0, H - 16, Gw, 16});
    l.Set(C::TabControl, {Gw + 4, G.y - 2, W - Gw - 4, G.h + 2});
    return l;
}

LayoutRect HorizontalSplitterBand(const LayoutRect& G) {
    return {G.x, G.y - 2, G.w - G.x, 4};
}

LayoutRect VerticalSplitterBand(const LayoutRect& G, int H) {
    return {G.right(), 0, 4, H - G.h};
}

bool InDragGuard(int W, int H, int x, int y) {
    // A distance of exactly 50 is still accepted.
    return x < 50 || W - x < 50 || y < 50 || H - y < 50;
}

bool OutsideDragArea(int W, int H, int x, int y) {
    return !LayoutRect{4, 4, W - 8, H - 8}.Contains(x, y);
}

LayoutRect HeaderLeftField(const LayoutRect& header) {
    return {header.x, header.y, header.w / 2, header.h};
}

LayoutRect HeaderRightField(const LayoutRect& header) {
    // The right half starts where the left ends and takes the odd pixel: a width of 301 splits
    // into 150 and 151, leaving no gap.
    const int m = header.x + header.w / 2;
    return {m, header.y, header.right() - m, header.h};
}

HeaderField HitHeader(const LayoutRect& header, int x, int y) {
    if (!header.Contains(x, y)) {
        return HeaderField::None;
    }
    return HeaderLeftField(header).Contains(x, y) ? HeaderField::TouchPos : HeaderField::Noise;
}

LayoutRect ChartArea(int W, int H, int Gw, int th) {
    const int left = Gw + 4;
    const int top = kHeaderHeight;
    // Subtracting the top puts the lower edge at H - th - 51, so 449 for H 700 and th 200.
    return {left, top, W - left, H - th - 51 - top};
}

LayoutRect StatusStrip(int W, int H) {
    return {0, H - 16, W, 16};
}

}  // namespace rawdata
