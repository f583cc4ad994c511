#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace rawdata {

// Where the configuration window puts its controls: the default layout on resizing, the "Down",
// "Up" and " Return" layouts, the two splitter drags, and the areas the window's mouse handling and
// paint use. All in client coordinates of the window; pure arithmetic, no widgets.

struct LayoutRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int right() const { return x + w; }
    int bottom() const { return y + h; }
    // left <= px < right and top <= py < bottom.
    bool Contains(int px, int py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

enum class ConfigControl : std::size_t {
    ConfPageStatic,  // 1001, hidden: its existence says the window is built
    TabControl,      // 1202
    DifferGrid,      // 1049
    ReturnButton,    // 1057
    UpButton,        // 1055
    DownButton,      // 1056
    StartButton,     // 1199
    RefreshButton,   // 1198
    RawGrid,         // 1050
    NoiseGrid,       // 1092
    ProgressBar,     // 1087
    Count,
};

// The controls a layout moves (the others stay where they are), and the header rectangle when it
// sets one.
struct ConfigLayout {
    std::array<std::optional<LayoutRect>, static_cast<std::size_t>(ConfigControl::Count)> controls;
    std::optional<LayoutRect> header;

    std::optional<LayoutRect> At(ConfigControl c) const { return controls[static_cast<std::size_t>(c)]; }
    void Set(ConfigControl c, LayoutRect r) { controls[static_cast<std::size_t>(c)] = r; }
};

inline constexpr int kHeaderHeight = 16;

// The default layout for a client of W x H with the tab control tw x th (the resize layout, and
// " Return" with the kept tw and th): every control and the header (W - tw, 0) to (W, 16).
ConfigLayout ResizeLayout(int W, int H, int tw, int th);

// "Down": the differ grid gets room for nTx rows (20 pixels each, 60 more), at most H - 30.
// Gw is the raw grid's width. The right column stays.
ConfigLayout DownLayout(int H, int Gw, int nTx);

// "Up": the raw grid gets room for nTx rows (80 more); in the self-capacitance class (chipClass 1)
// for its own rows and two more, at least half the height; at most H - 30.
ConfigLayout UpLayout(int H, int Gw, int nTx, unsigned chipClass, int rawGridRows);

// The splitter drags: G is the raw grid's rectangle before the move, header the header rectangle.
// Mode 1 moves the split between the grids to height y; mode 2 the split between the columns to x
// (and sets the header to (Gw + 4, 0) to (W, 16)).
ConfigLayout HorizontalDragLayout(int W, int H, const LayoutRect& G, const LayoutRect& header, int y);
ConfigLayout VerticalDragLayout(int W, int H, const LayoutRect& G, int x);

// The bands a drag starts in: between the grids, and between the columns (up to the raw grid's
// top edge from below).
LayoutRect HorizontalSplitterBand(const LayoutRect& G);
LayoutRect VerticalSplitterBand(const LayoutRect& G, int H);

// A drag keeps 50 pixels from every client edge: a point this close changes nothing.
bool InDragGuard(int W, int H, int x, int y);
// A drag ends when the mouse leaves the client shrunk by 4 pixels on each side.
bool OutsideDragArea(int W, int H, int x, int y);

enum class HeaderField { None, TouchPos, Noise };
// The field of the header a point lies in: the left half is "Touch Pos", the right "Noise".
HeaderField HitHeader(const LayoutRect& header, int x, int y);
// The header's halves as drawn.
LayoutRect HeaderLeftField(const LayoutRect& header);
LayoutRect HeaderRightField(const LayoutRect& header);

// Where the paint puts the touch-position chart: right of the raw grid (width Gw), under the
// header, down to the tab control's area (th high) less 51.
LayoutRect ChartArea(int W, int H, int Gw, int th);
// The status line: the bottom 16 pixels of the client.
LayoutRect StatusStrip(int W, int H);

// Row counts after a layout: the differ and raw grids nTx + extra + 1 (the trim row), the noise
// grid nTx.
constexpr int MatrixGridRows(int nTx, int extraRows) {
    return nTx + extraRows + 1;
}

}  // namespace rawdata
