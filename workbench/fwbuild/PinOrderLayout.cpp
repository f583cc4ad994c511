/*
 * Computes the pin-order drawing from the two line counts and the client height, without drawing
 * or keeping state. The chip is centred vertically and its pins are spread along its four edges;
 * the panel grid to its right then gets a target box beside each row and below each column.
 * PinOrderModel copies the pin and target boxes for its hit tests, so what is drawn and what can
 * be clicked come from the same numbers.
 */
#include "fwbuild/PinOrderLayout.h"

#include <algorithm>

namespace pinorder {

namespace {

constexpr int kChipLeft = 100;
constexpr int kChipRight = 340;
constexpr int kChipHeight = 300;
constexpr int kPinLength = 25;     // along the chip's edge for Rx pins, across it for Tx pins
constexpr int kPinThickness = 17;  // across the chip's edge for Rx pins, along it for Tx pins
constexpr int kPanelLeft = 640;
constexpr int kPanelMargin = 100;  // the panel keeps this much of the client's height free

int Trunc(float value) {
    return static_cast<int>(value);
}

// The gap between pins along an edge of the given length for half the pins.
float Gap(int edge, int pinSize, int half) {
    // half pins leave half + 1 equal gaps, counting both ends, so the divisor is at least 1 even
    // without pins. Ten Tx pins give (290 - 17 * 5) / 6 = 34.17.
    return static_cast<float>(edge - pinSize * half) / static_cast<float>(half + 1);
}

}  // namespace

// The limit is applied while the number is still unsigned, because a huge count turned into int
// first could become negative.
Counts ClampCounts(std::uint32_t nTx, std::uint32_t nRx) {
    const auto clamp = [](std::uint32_t n) {
        return static_cast<int>(std::min<std::uint32_t>(n, kMaxLines));
    };
    return {clamp(nTx), clamp(nRx)};
}

PinOrderLayout LayOutPinOrder(Counts counts, int clientHeight) {
    const int nTx = std::clamp(counts.nTx, 0, kMaxLines);
    const int nRx = std::clamp(counts.nRx, 0, kMaxLines);
    const int H = clientHeight;
    PinOrderLayout layout;
    layout.counts = {nTx, nRx};

    const int top = (H - kChipHeight) / 2;
    layout.chip = {kChipLeft, top, kChipRight, top + kChipHeight};
    const bool dense = nTx >= 20;
    layout.pinFontHeight = dense ? 10 : 12;

    // An odd count puts the extra pin on the first edge: 5 pins split into 3 left and 2 right.
    // Both edges use the same gap, so opposite pins line up.
    const int hTx = (nTx + 1) / 2;
    const float gapTx = Gap(290, kPinThickness, hTx);
    const int hRx = (nRx + 1) / 2;
    const float gapRx = Gap(240, kPinLength, hRx);

    // y0 is the end of the previous pin, starting 5 pixels inside the chip, which is why the edge
    // length above is 290 and not 300. With a height of 500 and 10 pins, the first box spans 139
    // to 156 and the next starts at Trunc(156 + 34.17) = 190.
    int y0 = top + 5;
    for (int pin = 1; pin <= nTx; ++pin) {
        // The second half starts again from the top, now on the right edge.
        if (pin == hTx + 1) {
            y0 = top + 5;
        }
        const int left = pin <= hTx ? kChipLeft - kPinLength : kChipRight;
        const int y = Trunc(static_cast<float>(y0) + gapTx);
        layout.txPins.push_back({pin, {left, y, left + kPinLength, y + kPinThickness}});
        y0 = y + kPinThickness;
    }
    int x0 = kChipLeft;
    for (int pin = 1; pin <= nRx; ++pin) {
        if (pin == hRx + 1) {
            x0 = kChipLeft;
        }
        const int edgeTop = pin <= hRx ? top - kPinThickness : top + kChipHeight;
        const int x = Trunc(static_cast<float>(x0) + gapRx);
        layout.rxPins.push_back({pin, {x, edgeTop, x + kPinLength, edgeTop + kPinThickness}});
        x0 = x + kPinLength;
    }

    layout.cellWidth = dense ? 23 : 30;
    layout.cellHeight = dense ? 20 : 30;
    const int Wp = layout.cellWidth * (nRx + 1);
    int Hp = layout.cellHeight * (nTx + 1);
    // A tall panel is squeezed to fit: 28 rows at height 500 want 20 * 29 = 580 pixels and get
    // 400, so the row step falls to 400 / 29 = 13.
    if (Hp >= H - kPanelMargin) {
        Hp = H - kPanelMargin;
    }
    const int pTop = (H - Hp) / 2;
    const int pBottom = pTop + Hp;
    layout.panelWidth = Wp;
    layout.panelHeight = Hp;
    layout.panelTop = pTop;
    layout.panelBottom = pBottom;
    layout.panelLabelAt = {kPanelLeft + Wp / 2 - 10, pTop - 20};
    layout.panelFrame = {kPanelLeft, pTop, kPanelLeft + Wp, pBottom};

    // Whole-number steps, even where the sums built on them are floating point.
    const int stepY = Hp / (nTx + 1);
    // Row targets lie left of the panel frame, which starts at 640. In the squeezed example pTop
    // is 50, so row 1 has its line at 63 and its box from 53 to 68.
    for (int i = 1; i <= nTx; ++i) {
        const int y = pTop + i * stepY;
        const auto t = static_cast<float>(pTop - 10 + i * stepY);
        layout.rows.push_back({i,
                               {kPanelLeft + 5, y},
                               {kPanelLeft + Wp - 5, y},
                               {600, Trunc(t), 630, Trunc(t + 15)},
                               {650, Trunc(t)}});
    }
    const int stepX = Wp / (nRx + 1);
    layout.columnBoxWidth = nRx <= 10 ? 25 : 22;
    for (int j = 1; j <= nRx; ++j) {
        const auto xf = static_cast<float>(kPanelLeft + j * stepX);
        layout.columns.push_back({j,
                                  {Trunc(xf), pTop + 5},
                                  {Trunc(xf), pBottom - 5},
                                  {Trunc(xf - 10), pBottom + 10,
                                   Trunc(xf - 10 + static_cast<float>(layout.columnBoxWidth)), pBottom + 30},
                                  {Trunc(xf - 5), pBottom - 20}});
    }
    return layout;
}

std::string ChipLabel(std::string_view chipVer) {
    // Six characters, not six bytes: a UTF-8 sequence is never cut.
    constexpr int kChars = 6;
    int chars = 0;
    std::size_t end = 0;
    for (; end < chipVer.size(); ++end) {
        const bool continuation = (static_cast<unsigned char>(chipVer[end]) & 0xC0) == 0x80;
        // Leading bytes alone advance the count, and the loop stops at the seventh, so the sixth
        // character keeps its continuation bytes.
        if (!continuation && chars++ == kChars) {
            break;
        }
    }
    return std::string(chipVer.substr(0, end));
}

std::string PinLabel(bool tx, int number) {
    return (tx ? "Tx" : "Rx") + std::to_string(number);
}

std::string RowLabel(int number) {
    return "R" + std::to_string(number);
}

std::string ColumnLabel(int number) {
    return "C" + std::to_string(number);
}

}  // namespace pinorder
