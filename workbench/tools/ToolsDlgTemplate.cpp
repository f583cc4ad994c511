#include "tools/ToolsDlgTemplate.h"

namespace toolsdlg {
namespace {

constexpr Quarter TL = Quarter::TopLeft;
constexpr Quarter TR = Quarter::TopRight;
constexpr Quarter BL = Quarter::BottomLeft;
constexpr Quarter BR = Quarter::BottomRight;

// Columns inside a quarter: label, edit or list, "...", action button.
constexpr int kLabelX = 10;
constexpr int kLabelW = 100;
constexpr int kFieldX = 112;
constexpr int kFieldW = 190;
constexpr int kBrowseX = 306;
constexpr int kBrowseW = 28;
constexpr int kActionX = 338;
constexpr int kActionW = 82;

constexpr ControlDef kControls[] = {
    // Top left: the firmware file tools.
    {IDC_LABEL_HEX, Kind::Label, "Hex File:", TL, kLabelX, 12, kLabelW, 20, false, false},
    {IDC_HEX_FILE, Kind::Edit, "", TL, kFieldX, 10, kFieldW, 22, false, false},
    {IDC_BROWSE_HEX, Kind::Push, "...", TL, kBrowseX, 10, kBrowseW, 22, false, false},
    {IDC_HEX_TO_BIN, Kind::Push, "Hex-->Bin", TL, kActionX, 9, kActionW, 24, false, false},
    {IDC_LABEL_BIN, Kind::Label, "Bin File:", TL, kLabelX, 44, kLabelW, 20, false, false},
    {IDC_BIN_FILE, Kind::Edit, "", TL, kFieldX, 42, kFieldW, 22, false, false},
    {IDC_BROWSE_BIN, Kind::Push, "...", TL, kBrowseX, 42, kBrowseW, 22, false, false},
    {IDC_SCRAMBLE, Kind::Push, "Encryption", TL, kActionX, 41, kActionW, 24, false, false},
    {IDC_LABEL_MERGE, Kind::Label, "hex File Merge:", TL, kLabelX, 80, 200, 20, false, false},
    {IDC_LABEL_MERGE_A, Kind::Label, "Hex File A:", TL, kLabelX, 108, kLabelW, 20, false, false},
    {IDC_MERGE_FILE_A, Kind::Edit, "", TL, kFieldX, 106, kFieldW, 22, false, false},
    {IDC_BROWSE_MERGE_A, Kind::Push, "...", TL, kBrowseX, 106, kBrowseW, 22, false, false},
    {IDC_LABEL_MERGE_B, Kind::Label, "Hex File B:", TL, kLabelX, 140, kLabelW, 20, false, false},
    {IDC_MERGE_FILE_B, Kind::Edit, "", TL, kFieldX, 138, kFieldW, 22, false, false},
    {IDC_BROWSE_MERGE_B, Kind::Push, "...", TL, kBrowseX, 138, kBrowseW, 22, false, false},
    {IDC_MERGE, Kind::Push, "Merge", TL, kActionX, 137, kActionW, 24, false, false},
    {IDC_LABEL_MAIN_HEX, Kind::Label, "Hex File Main:", TL, kLabelX, 182, kLabelW, 20, true, false},
    {IDC_MAIN_HEX_FILE, Kind::Edit, "", TL, kFieldX, 180, kFieldW, 22, true, false},
    {IDC_BROWSE_MAIN_HEX, Kind::Push, "...", TL, kBrowseX, 180, kBrowseW, 22, true, false},
    {IDC_LABEL_BOOT_HEX, Kind::Label, "Hex File Boot:", TL, kLabelX, 214, kLabelW, 20, true, false},
    {IDC_BOOT_HEX_FILE, Kind::Edit, "", TL, kFieldX, 212, kFieldW, 22, true, false},
    {IDC_BROWSE_BOOT_HEX, Kind::Push, "...", TL, kBrowseX, 212, kBrowseW, 22, true, false},
    {IDC_MERGE_MAIN_BOOT, Kind::Push, "Merge", TL, kActionX, 211, kActionW, 24, true, false},
    {IDC_CHECKSUM, Kind::Push, "Checksum", TL, kActionX, 246, kActionW, 24, true, false},

    // Top right: chip type, operation, file and Start, the options, the flows' status and progress.
    {IDC_LABEL_DOWNLOAD, Kind::Label, "Download / Update:", TR, kLabelX, 10, 200, 20, false, false},
    {IDC_LABEL_IC_TYPE, Kind::Label, "IC Type:", TR, kLabelX, 40, kLabelW, 20, false, false},
    {IDC_IC_TYPE, Kind::DropList, "", TR, kFieldX, 38, kFieldW, 24, false, false},
    {IDC_LABEL_OPERATION, Kind::Label, "Operation:", TR, kLabelX, 70, kLabelW, 20, false, false},
    {IDC_OPERATION, Kind::DropList, "", TR, kFieldX, 68, kFieldW, 24, false, false},
    {IDC_LABEL_FILE, Kind::Label, "File:", TR, kLabelX, 100, kLabelW, 20, false, false},
    {IDC_FIRMWARE_FILE, Kind::Edit, "", TR, kFieldX, 98, kFieldW, 22, false, false},
    {IDC_BROWSE_FIRMWARE, Kind::Push, "...", TR, kBrowseX, 98, kBrowseW, 22, false, false},
    {IDC_START, Kind::Push, "Start", TR, kActionX, 97, kActionW, 24, false, false},
    {IDC_ENCRYPTION, Kind::Check, "Encryption", TR, kLabelX, 132, 100, 20, false, false},
    {IDC_MAIN_MEMORY, Kind::Check, "Main Memory", TR, 115, 132, 115, 20, false, false},
    {IDC_OLD_PROTOCOL, Kind::Check, "Old Protocol", TR, 235, 132, 115, 20, false, true},
    {IDC_POWERON_BOOT, Kind::Check, "PowerOn Boot", TR, kLabelX, 156, 120, 20, false, true},
    {IDC_MULTI_OPERATIONS, Kind::Check, "Multi operations", TR, 135, 156, 130, 20, true, true},
    {IDC_REPEAT_COUNT, Kind::Edit, "", TR, 268, 155, 60, 22, true, true},
    {IDC_OPEN_RESULT, Kind::Push, "Open Result", TR, kActionX, 154, kActionW, 24, true, true},
    {IDC_PROGRESS, Kind::Progress, "", TR, kLabelX, 188, 410, 18, false, false},
    {IDC_STATUS, Kind::Label, "", TR, kLabelX, 212, 410, 20, false, false},
    {0, Kind::Label, "Upgrade Delay:", TR, kLabelX, 246, kLabelW, 20, true, false},
    {IDC_UPGRADE_DELAY, Kind::NumberEdit, "", TR, kFieldX, 244, 60, 22, true, false},
    {0, Kind::Label, "命令前", TR, 178, 246, 60, 20, true, false},
    {0, Kind::Label, "Erase Delay(MS):", TR, kLabelX, 276, kLabelW, 20, true, false},
    {IDC_ERASE_DELAY, Kind::NumberEdit, "", TR, kFieldX, 274, 60, 22, true, false},
    {0, Kind::Label, "命令后", TR, 178, 276, 60, 20, true, false},
    {IDC_PASS_NUMBER, Kind::Label, "Pass Number: 0", TR, kLabelX, 306, 200, 20, true, false},

    // Bottom left: the bridge board's firmware, the chip version, the bridge's timing.
    {IDC_UPDATE_BRIDGE_FW, Kind::Push, "Update Brodix FW...", BL, kLabelX, 10, 180, 26, false, false},
    {IDC_CHIP_VERSION, Kind::Label, "Chip Version:", BL, kLabelX, 54, 200, 20, false, false},
    {IDC_CHIP_VERSION_LIST, Kind::DropList, "", BL, 215, 52, 60, 24, false, false},
    {IDC_CHECK_CHIP_VERSION, Kind::Push, "Check Chip Version", BL, kLabelX, 82, 150, 26, false, false},
    {IDC_WRITE_CHIP_VERSION, Kind::Push, "Write Chip Version", BL, 165, 82, 150, 26, false, false},
    {IDC_SET_BYTE_DELAY, Kind::Push, "Set Byte Delay", BL, kLabelX, 124, 130, 26, true, false},
    {IDC_BYTE_DELAY, Kind::Edit, "", BL, 145, 126, 60, 22, true, false},
    {IDC_GET_BYTE_DELAY, Kind::Push, "Get Byte Delay", BL, 210, 124, 130, 26, true, false},
    {IDC_SET_WR_INTERVAL, Kind::Push, "Set W/R Interval", BL, kLabelX, 156, 130, 26, true, false},
    {IDC_WR_INTERVAL, Kind::Edit, "", BL, 145, 158, 60, 22, true, false},
    {IDC_GET_WR_INTERVAL, Kind::Push, "Get W/R Interval", BL, 210, 156, 130, 26, true, false},
    {IDC_TOOLDLG_MARK, Kind::Label, "Tooldlg", BL, kLabelX, 200, 60, 20, true, false},

    // Bottom right: the tab control (fills the quarter; its place is set by the layout).
    {IDC_TAB, Kind::Tab, "", BR, 8, 8, 0, 0, false, false},
};

}  // namespace

std::span<const ControlDef> ToolsDlgControls() {
    return kControls;
}

}  // namespace toolsdlg
