#pragma once

#include "fwbuild/PixelGeometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the pin-order editor draws everything, from the panel's line counts and the height of its
// client area: the chip with its Tx pins left and right and its Rx pins above and below, and the
// panel with a target box for each row (Tx line) and each column (Rx line). Pixels throughout;
// the sums that the drawing makes in floating point are cut toward zero, the divisions of whole
// numbers are whole-number divisions.
namespace pinorder {

// A side of the editor has slots numbered 1 to 79 (slot 0 is never used).
inline constexpr int kSlots = 80;
inline constexpr int kMaxLines = kSlots - 1;

struct Counts {
    int nTx = 0;
    int nRx = 0;
    bool operator==(const Counts&) const = default;
};
// The panel record's counts as far as a side can hold them (at most 79 lines).
Counts ClampCounts(std::uint32_t nTx, std::uint32_t nRx);

struct PinBox {
    int number;
    PixelRect rect;
    bool operator==(const PinBox&) const = default;
};

// A panel row or column: its dotted line, its target box and where its "R%d"/"C%d" text starts.
struct PanelLine {
    int number;
    PixelPoint from;
    PixelPoint to;
    PixelRect target;
    PixelPoint labelAt;
    bool operator==(const PanelLine&) const = default;
};

struct PinOrderLayout {
    Counts counts;
    PixelRect chip;
    int pinFontHeight = 12;
    std::vector<PinBox> txPins;  // pins 1 to nTx: the first half on the left edge, the rest right
    std::vector<PinBox> rxPins;  // pins 1 to nRx: the first half on the top edge, the rest below
    int cellWidth = 0;
    int cellHeight = 0;
    int panelWidth = 0;
    int panelHeight = 0;
    int panelTop = 0;
    int panelBottom = 0;
    PixelPoint panelLabelAt;  // where "Panel" starts
    PixelRect panelFrame;     // drawn with a 10-pixel pen
    std::vector<PanelLine> rows;
    int columnBoxWidth = 25;
    std::vector<PanelLine> columns;
};

PinOrderLayout LayOutPinOrder(Counts counts, int clientHeight);

// Texts the editor draws.
inline constexpr std::string_view kPanelText = "Panel";
inline constexpr std::string_view kTips =
    "Tips: \n1.Drag the chip pin to the panel related location to complete TP order;\n2.Double-click the "
    "panel location to cancel its related order.";
// The chip label: the first six characters of the chip model (all of it when shorter).
std::string ChipLabel(std::string_view chipVer);
// "Tx3", "Rx1": a chip pin, and what a target shows once that pin is on it.
std::string PinLabel(bool tx, int number);
// "R2", "C4": a panel row or column.
std::string RowLabel(int number);
std::string ColumnLabel(int number);

// Fonts (all weight 600, sans serif) and colours.
inline constexpr std::string_view kChipFontFace = " Agency FB";
inline constexpr int kChipFontHeight = 36;
inline constexpr std::string_view kPinFontFace = "MS Shell Dlg(8)";
inline constexpr Rgb kChipTextColour{200, 0, 0};
inline constexpr Rgb kFreeColour{0, 0, 200};    // free pins, their labels on targets, "Panel"
inline constexpr Rgb kPlacedColour{250, 0, 0};  // placed pins and occupied rows and columns
inline constexpr Rgb kGridColour{150, 150, 150};
inline constexpr int kFramePenWidth = 10;

}  // namespace pinorder
