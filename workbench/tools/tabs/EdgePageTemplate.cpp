/*
 * Holds the fixed table from which the edge calculator's controls are created, with starting
 * positions worked out from column constants and two row functions. EdgePageControls hands the
 * table out as a view. Each control that code needs to find carries an id from the header, while
 * the etched lines carry 0.
 */
#include "tools/tabs/EdgePageTemplate.h"

namespace edgepage {
namespace {

// Where the controls are built: inputs on the left, the button in the middle, results on the
// right. The page lays them out afresh (CToolsTabEdge).
constexpr int kInLabelX = 4;
// The label ends at 4 + 92 = 96, exactly where the field begins. The field ends at 96 + 56 = 152,
// short of the divider at 158.
constexpr int kInLabelW = 92;
constexpr int kInFieldX = 96;
constexpr int kInFieldW = 56;
// The button spans 164 to 236, between the dividers at 158 and 242.
constexpr int kButtonX = 164;
constexpr int kButtonW = 72;
// Labels end at 248 + 98 = 346, two pixels before the fields. The fields end at 406, inside the
// 410 wide top line.
constexpr int kOutLabelX = 248;
constexpr int kOutLabelW = 98;
constexpr int kOutFieldX = 348;
constexpr int kOutFieldW = 58;
// Height of the edit boxes. The two channel lists are 24 high instead.
constexpr int kRowH = 22;

// Row 0 is at 12 and row 7 at 208, so the last input ends at 230, level with the bottom of the
// dividers. A step of 28 leaves 4 pixels below a list 24 high.
constexpr int inRow(int i) {
    return 12 + 28 * i;
}
// Starts at 30 to clear the first heading, which covers 8 to 28. The tighter step of 25 makes room
// for nine rows, the last at 230. Row 4 has no field, as it holds the second heading.
constexpr int outRow(int i) {
    return 30 + 25 * i;
}

// Labels sit 2 pixels below their row's top, which centres a 20 high label on a 24 high list. The
// resolutions use the digits kind because the calculation reads them as whole numbers, while
// pitches and margins need a decimal point. A control added here also needs a place in the
// header's row lists if it is to belong to a column.
constexpr ControlDef kControls[] = {
    {0, Kind::HLine, "", 0, 2, 410, 2},
    {IDC_LABEL_TX_NUM, Kind::Label, "Tx Num:", kInLabelX, inRow(0) + 2, kInLabelW, 20},
    {IDC_TX_NUM, Kind::DropList, "", kInFieldX, inRow(0), kInFieldW, 24},
    {IDC_LABEL_RX_NUM, Kind::Label, "Rx Num:", kInLabelX, inRow(1) + 2, kInLabelW, 20},
    {IDC_RX_NUM, Kind::DropList, "", kInFieldX, inRow(1), kInFieldW, 24},
    {IDC_LABEL_PITCH_X, Kind::Label, "Pitch_X(mm):", kInLabelX, inRow(2) + 2, kInLabelW, 20},
    {IDC_PITCH_X, Kind::Edit, "", kInFieldX, inRow(2), kInFieldW, kRowH},
    {IDC_LABEL_PITCH_Y, Kind::Label, "Pitch_Y(mm):", kInLabelX, inRow(3) + 2, kInLabelW, 20},
    {IDC_PITCH_Y, Kind::Edit, "", kInFieldX, inRow(3), kInFieldW, kRowH},
    {IDC_LABEL_MARGIN_X, Kind::Label, "Margin_X(mm):", kInLabelX, inRow(4) + 2, kInLabelW, 20},
    {IDC_MARGIN_X, Kind::Edit, "", kInFieldX, inRow(4), kInFieldW, kRowH},
    {IDC_LABEL_MARGIN_Y, Kind::Label, "Margin_Y(mm):", kInLabelX, inRow(5) + 2, kInLabelW, 20},
    {IDC_MARGIN_Y, Kind::Edit, "", kInFieldX, inRow(5), kInFieldW, kRowH},
    {IDC_LABEL_RESOLUTION_X, Kind::Label, "Resolution_X:", kInLabelX, inRow(6) + 2, kInLabelW, 20},
    {IDC_RESOLUTION_X, Kind::DigitsEdit, "", kInFieldX, inRow(6), kInFieldW, kRowH},
    {IDC_LABEL_RESOLUTION_Y, Kind::Label, "Resolution_Y:", kInLabelX, inRow(7) + 2, kInLabelW, 20},
    {IDC_RESOLUTION_Y, Kind::DigitsEdit, "", kInFieldX, inRow(7), kInFieldW, kRowH},

    {0, Kind::VLine, "", 158, 8, 2, 222},
    {IDC_CALCULATE, Kind::Push, "Calculate", kButtonX, inRow(3), kButtonW, 26},
    {0, Kind::VLine, "", 242, 8, 2, 222},

    {IDC_LABEL_COORDINATE_RANGE, Kind::Label, "Coordinate Range:", kOutLabelX, 8, 150, 20},
    {IDC_LABEL_EDGE_X_L, Kind::Label, "LCD_Edge_X_L:", kOutLabelX, outRow(0) + 2, kOutLabelW, 20},
    {IDC_EDGE_X_L, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(0), kOutFieldW, kRowH},
    {IDC_LABEL_EDGE_X_R, Kind::Label, "LCD_Edge_X_R:", kOutLabelX, outRow(1) + 2, kOutLabelW, 20},
    {IDC_EDGE_X_R, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(1), kOutFieldW, kRowH},
    {IDC_LABEL_EDGE_Y_U, Kind::Label, "LCD_Edge_Y_U:", kOutLabelX, outRow(2) + 2, kOutLabelW, 20},
    {IDC_EDGE_Y_U, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(2), kOutFieldW, kRowH},
    {IDC_LABEL_EDGE_Y_D, Kind::Label, "LCD_Edge_Y_D:", kOutLabelX, outRow(3) + 2, kOutLabelW, 20},
    {IDC_EDGE_Y_D, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(3), kOutFieldW, kRowH},
    {IDC_LABEL_ACTUAL_WIDTH, Kind::Label, "Actual width:", kOutLabelX, outRow(4) + 4, 150, 20},
    {IDC_LABEL_K_X, Kind::Label, "K_X:", kOutLabelX, outRow(5) + 2, kOutLabelW, 20},
    {IDC_K_X, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(5), kOutFieldW, kRowH},
    {IDC_LABEL_K_X_E, Kind::Label, "K_X_E:", kOutLabelX, outRow(6) + 2, kOutLabelW, 20},
    {IDC_K_X_E, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(6), kOutFieldW, kRowH},
    {IDC_LABEL_K_Y, Kind::Label, "K_Y:", kOutLabelX, outRow(7) + 2, kOutLabelW, 20},
    {IDC_K_Y, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(7), kOutFieldW, kRowH},
    {IDC_LABEL_K_Y_E, Kind::Label, "K_Y_E:", kOutLabelX, outRow(8) + 2, kOutLabelW, 20},
    {IDC_K_Y_E, Kind::ReadOnlyEdit, "", kOutFieldX, outRow(8), kOutFieldW, kRowH},
};

}  // namespace

// The view stays valid for the whole run because the table has static storage.
std::span<const ControlDef> EdgePageControls() {
    return kControls;
}

}  // namespace edgepage
