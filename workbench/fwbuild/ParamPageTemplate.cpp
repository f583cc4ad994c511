/*
 * Holds the parameter page's controls as one constant table and hands it out as a read-only view.
 * The rows give places in dialog units, which kUnitX and kUnitY turn into pixels, and their order
 * in the table is the creation order. No state is kept and nothing is computed at run time.
 */
#include "fwbuild/ParamPageTemplate.h"

#include "fwbuild/ParamControls.h"

namespace paramdlg {

namespace {

// The lists' heights are those of their closed field; the drop-down takes what it needs.
constexpr int kListHeight = 12;

// A row's four numbers are left, top, width and height: the Tx Num list at 59 with width 55 runs
// from 59 * 1.5 = 88.5 to 114 * 1.5 = 171 pixels. Captions and frames with id 0 share that id, so
// they cannot be told apart by it; a label that has to be addressed needs its own. Right and
// bottom edges must stay within kDialogUnitsWide and kDialogUnitsHigh: the widest group ends at
// 127 + 515 = 642 of 650, and at 385 of 392.
constexpr ControlDef kControls[] = {
    {0, Kind::Group, "Parameter: ", 3, 0, 116, 385},
    {0, Kind::Label, "Chip Ver:", 23, 20, 30, 8},
    {IDC_CHIP_VER, Kind::DropCombo, "", 59, 19, 55, kListHeight},
    {0, Kind::Label, "Tx Num:", 25, 38, 28, 8},
    {IDC_TX_NUM, Kind::DropList, "", 59, 37, 55, kListHeight},
    {0, Kind::Label, "Rx Num:", 25, 55, 28, 8},
    {IDC_RX_NUM, Kind::DropCombo, "", 59, 55, 55, kListHeight},
    {0, Kind::Label, "Vol:", 40, 74, 13, 8},
    {IDC_VOL, Kind::DropCombo, "", 59, 73, 55, kListHeight},
    {0, Kind::Label, "Gain:", 35, 92, 18, 8},
    {IDC_GAIN, Kind::DropCombo, "", 59, 91, 55, kListHeight},
    {0, Kind::Label, "Scan Method:", 8, 110, 45, 8},
    {IDC_SCAN_METHOD, Kind::DropCombo, "", 59, 109, 55, kListHeight},
    {0, Kind::Label, "Scan Select:", 13, 128, 40, 8},
    {IDC_SCAN_SELECT, Kind::DropCombo, "", 59, 127, 55, kListHeight},
    {0, Kind::Label, "Report Points:", 6, 147, 47, 8},
    {IDC_REPORT_POINTS, Kind::DropCombo, "", 59, 146, 55, kListHeight},
    {IDC_LABEL_INTERFACE, Kind::Label, "Interface:", 19, 165, 34, 8},
    {IDC_INTERFACE, Kind::DropList, "", 59, 164, 55, kListHeight},
    {IDC_LABEL_SLAVE_ADDR, Kind::Label, "Slave Addr:", 15, 184, 38, 8},
    {IDC_SLAVE_ADDR, Kind::DropCombo, "", 59, 184, 55, kListHeight},
    {IDC_LABEL_PROTOCOL, Kind::Label, "Protocol:", 23, 202, 30, 8},
    {IDC_PROTOCOL, Kind::DropList, "", 59, 202, 55, kListHeight},
    {IDC_LABEL_IO_LEVEL, Kind::Label, "IO Level:", 23, 220, 30, 8},
    {IDC_IO_LEVEL, Kind::DropCombo, "", 59, 220, 55, kListHeight},
    // Shown with one ampersand.
    {0, Kind::Group, "Set Cap && Offset:", 127, 0, 515, 385},
    {IDC_GRID_RX, Kind::Custom, "", 133, 16, 497, 64},
    {IDC_GRID_TX, Kind::Custom, "", 132, 91, 90, 287},
    {IDC_GROUP_FUNCTION, Kind::Group, "Set Function:", 240, 91, 394, 290},
    // The function diagram is drawn in this label's rectangle.
    {IDC_FUNCTION_FRAME, Kind::Label, "Select Function:", 243, 103, 95, 276, true},
    {IDC_SELECTED_FUNCTION, Kind::Label, "Current Selected Function:", 366, 102, 246, 12},
    {IDC_ENABLE, Kind::Radio, "Enable", 366, 122, 37, 10},
    {IDC_DISABLE, Kind::Radio, "Disable", 366, 134, 39, 10},
    {IDC_SUB_CHECK_1, Kind::Check, "Subfunction", 366, 150, 114, 10},
    {IDC_SUB_CHECK_2, Kind::Check, "subfunction", 366, 162, 114, 10},
    {IDC_SUB_CHECK_3, Kind::Check, "Subfunction", 366, 174, 114, 10},
    {IDC_SUB_CHECK_4, Kind::Check, "subfunction", 366, 186, 114, 10},
    {IDC_SUB_LABEL_1, Kind::Label, "X_Maximum_Pixel:", 348, 204, 78, 8},
    {IDC_SUB_EDIT_1, Kind::Edit, "", 430, 204, 40, 11},
    {IDC_SUB_LABEL_2, Kind::Label, "Y_Maximum_Pixel:", 474, 204, 81, 8},
    {IDC_SUB_EDIT_2, Kind::Edit, "", 557, 204, 40, 11},
    {IDC_DESCRIPTION, Kind::MultiLineEdit, "", 342, 272, 288, 106, false, true},
};

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run and has
// no owner. Its length is taken from the table, so an added row needs no change here.
std::span<const ControlDef> Controls() {
    return kControls;
}

}  // namespace paramdlg
