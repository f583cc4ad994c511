/*
 * Holds the dialog's layout as one constant table, which Controls() hands out as a read-only view.
 * Positions are built from shared row and column constants, so moving a row or column moves its
 * labels and fields together. All numbers are dialog units; kUnitX and kUnitY turn them into
 * pixels, so a field at x 78 lands at pixel 117. Several rows carry two sets of controls in the
 * same place, and visibility decides which of them the operator sees. The table holds no state:
 * texts, list contents and later show or hide changes belong to the code that builds the dialog
 * from it.
 */
#include "shell/settings/SettingDlgTemplate.h"

namespace settingdlg {

namespace {

// Rows of the two panels (board link, then panel coordinates), which the background picture frames,
// and of the bottom bar. The hidden custom-size controls share the row of the maximum pixel edits.
constexpr int kRow1 = 34, kRow2 = 54, kRow3 = 74, kRow4 = 94, kRow5 = 113, kRow6 = 131, kRow7 = 152;
// Rows 11 and 12 are equal on purpose: the hidden Tx, Rx and Zoom controls and the visible maximum
// pixel edits take the same strip, so only one set may be shown at a time. Row 13 lies below the
// group frame, which ends at 8 + 290 = 298, and its 16-unit buttons end at 354, inside the
// dialog's height of 365.
constexpr int kRow8 = 198, kRow9 = 216, kRow10 = 238, kRow11 = 256, kRow12 = 256, kRow13 = 338;
// The first column's fields end at 78 + 92 = 170, clear of the second column's labels at 194, and
// the second column's end at 256 + 92 = 348, inside the width of 364. The SPI mode list reaches 78
// + 120 = 198 and would run into a label at 194, so its row must keep the second column empty.
constexpr int kLabelX = 22, kFieldX = 78, kLabel2X = 194, kField2X = 256, kFieldW = 92, kSpiModeW = 120;

// The four numbers are x, y, width and height, and the last value is true for a control that
// starts hidden. Labels sit 1 or 2 units below their row so that their 10-unit text lines up with
// the taller field: beside a 14-unit list, (14 - 10) / 2 = 2. Point ID and Length Byte share their
// places with the Serial and Parallel radios, and the rotation radios share theirs with the
// reversed check box, so showing one set calls for hiding the other.
constexpr ControlDef kControls[] = {
    {IDC_GROUP, Kind::Group, "", 10, 8, 344, 290, true},
    {IDC_LABEL_GROUP, Kind::Label, "Brodix Setting", 16, 4, 80, 10, true},

    {IDC_LABEL_INTERFACE, Kind::Label, "Interface:", kLabelX, kRow1 + 2, 54, 10, false},
    {IDC_INTERFACE, Kind::DropList, "", kFieldX, kRow1, kFieldW, 14, false},
    {IDC_LABEL_READMODE, Kind::Label, "Int Mode:", kLabel2X, kRow1 + 2, 60, 10, false},
    {IDC_READMODE, Kind::DropList, "", kField2X, kRow1, kFieldW, 14, false},
    {IDC_LABEL_CLOCK, Kind::Label, "Freq:", kLabelX, kRow2 + 2, 54, 10, false},
    {IDC_CLOCK, Kind::DropList, "", kFieldX, kRow2, kFieldW, 14, false},
    {IDC_LABEL_SLAVE, Kind::Label, "Slave Addr:", kLabel2X, kRow2 + 2, 60, 10, false},
    {IDC_SLAVE, Kind::DropCombo, "", kField2X, kRow2, kFieldW, 14, false},
    {IDC_LABEL_SPIMODE, Kind::Label, "Phase/Pola:", kLabelX, kRow3 + 2, 54, 10, false},
    // Wider than the other lists: its entries are the longest, and nothing sits beside it.
    {IDC_SPIMODE, Kind::DropList, "", kFieldX, kRow3, kSpiModeW, 14, false},
    {IDC_LABEL_PROTOCOL, Kind::Label, "Protocol:", kLabelX, kRow4 + 2, 54, 10, false},
    {IDC_PROTOCOL, Kind::DropList, "", kFieldX, kRow4, kFieldW, 14, false},
    {IDC_LABEL_MAXPOINTS, Kind::Label, "max points:", kLabel2X, kRow4 + 2, 60, 10, false},
    {IDC_MAXPOINTS, Kind::DropCombo, "", kField2X, kRow4, kFieldW, 14, false},
    {IDC_POINTID, Kind::Check, "Point ID", kFieldX, kRow5, 60, 12, false},
    {IDC_LENGTHBYTE, Kind::Check, "Length Byte", kFieldX + 64, kRow5, 70, 12, false},
    {IDC_WIN7_SERIAL, Kind::Radio, "Serial", kFieldX, kRow5, 60, 12, false},
    {IDC_WIN7_PARALLEL, Kind::Radio, "Parallel", kFieldX + 64, kRow5, 70, 12, false},
    {IDC_LABEL_USB, Kind::Label, "Set USB:", kLabelX, kRow6 + 2, 54, 10, false},
    {IDC_LABEL_PID, Kind::Label, "PID:", kFieldX, kRow6 + 2, 18, 10, false},
    {IDC_PID, Kind::Edit, "", kFieldX + 20, kRow6, kFieldW - 20, 13, false},
    {IDC_LABEL_VID, Kind::Label, "VID:", kField2X - 22, kRow6 + 2, 20, 10, false},
    {IDC_VID, Kind::Edit, "", kField2X, kRow6, kFieldW - 20, 13, false},
    {IDC_FIRMWARE, Kind::Label, "Brodix board FW version", kLabelX, kRow7, 320, 10, false},

    {IDC_LABEL_COORDINATE, Kind::Label, "Coordinate:", kLabelX, kRow8 + 1, 54, 10, false},
    {IDC_ORIGIN_TL, Kind::Radio, "top left", kFieldX, kRow8, 64, 12, false},
    {IDC_ORIGIN_TR, Kind::Radio, "top right", kFieldX + 68, kRow8, 64, 12, false},
    {IDC_ORIGIN_BL, Kind::Radio, "bottom left", kFieldX + 136, kRow8, 66, 12, false},
    {IDC_ORIGIN_BR, Kind::Radio, "bottom right", kFieldX + 206, kRow8, 70, 12, false},
    {IDC_ROTATE_0, Kind::Radio, "0 Degree", kFieldX, kRow9, 60, 12, true},
    {IDC_ROTATE_90, Kind::Radio, "90 Degree", kFieldX + 68, kRow9, 60, 12, true},
    {IDC_ROTATE_180, Kind::Radio, "180 Degree", kFieldX + 136, kRow9, 60, 12, true},
    {IDC_ROTATE_270, Kind::Radio, "270 Degree", kFieldX + 206, kRow9, 60, 12, true},
    {IDC_SWAPXY, Kind::Check, "Tx, Rx is reversed?", kFieldX, kRow9, 120, 12, false},
    {IDC_LABEL_SCREEN, Kind::Label, "Custom screen size:", kLabelX, kRow10 + 1, 100, 10, false},
    {IDC_SCREEN_CUSTOM, Kind::Radio, "", kLabelX + 104, kRow10, 10, 10, true},
    {IDC_SCREEN_MAXPIXEL, Kind::Radio, "", kLabelX + 118, kRow10, 10, 10, true},
    {IDC_LABEL_TX, Kind::Label, "Tx:", kLabelX, kRow11 + 2, 20, 10, true},
    {IDC_TX, Kind::Edit, "", kLabelX + 22, kRow11, 30, 13, true},
    {IDC_TXLIST, Kind::DropList, "", kLabelX + 22, kRow11, 30, 14, true},
    {IDC_LABEL_RX, Kind::Label, "Rx:", kLabelX + 60, kRow11 + 2, 20, 10, true},
    {IDC_RX, Kind::Edit, "", kLabelX + 82, kRow11, 30, 13, true},
    {IDC_RXLIST, Kind::DropList, "", kLabelX + 82, kRow11, 30, 14, true},
    {IDC_LABEL_ZOOM, Kind::Label, "Zoom:", kLabelX + 120, kRow11 + 2, 24, 10, true},
    {IDC_ZOOM, Kind::Edit, "", kLabelX + 146, kRow11, 30, 13, true},
    {IDC_LABEL_MAXX, Kind::Label, "x Maximum pixel:", kLabelX, kRow12 + 2, 74, 10, false},
    {IDC_MAXX, Kind::Edit, "", kFieldX + 20, kRow12, kFieldW - 20, 13, false},
    {IDC_LABEL_MAXY, Kind::Label, "y Maximum pixel:", kLabel2X - 14, kRow12 + 2, 74, 10, false},
    {IDC_MAXY, Kind::Edit, "", kField2X, kRow12, kFieldW - 20, 13, false},

    {IDC_SET, Kind::Push, "Set", 150, kRow13, 50, 16, true},
    {IDC_SAVECONF, Kind::Push, "Save Conf..", kLabelX, kRow13, 60, 16, false},
    {IDC_LOADCONF, Kind::Push, "Load Conf..", kLabelX + 66, kRow13, 60, 16, false},
};

}  // namespace

// The span points into a constant array with static lifetime, so callers may keep it, and its
// length follows the table when an entry is added.
std::span<const ControlDef> Controls() {
    return kControls;
}

}  // namespace settingdlg
