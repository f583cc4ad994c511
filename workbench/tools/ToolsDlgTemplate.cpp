/*
 * Lays out the tools page as constant data: four tables of controls, one per quarter of the page,
 * handed out together by a single function. Each row gives a control's id, kind, text, position
 * and size, followed by two flags. Positions are relative to the quarter, which is why both upper
 * tables start at x 10. Rows on the shared columns use the constants below, and the others carry
 * their own numbers. The four labels with id 0 cannot be told apart by id, so a label that code
 * must reach needs an id of its own.
 */
#include "tools/ToolsDlgTemplate.h"

namespace toolsdlg {
namespace {

// Columns inside a quarter: label, edit or list, "...", action button.
constexpr int kLabelX = 10;
// Labels run from 10 to 110, two units short of the edits at 112. A longer caption needs its own
// width, as "hex File Merge:" has with 200, and that fits only because no edit shares its line.
constexpr int kLabelW = 100;
constexpr int kFieldX = 112;
// Edits end at 112 + 190 = 302, four units before the "..." button. The chip type and operation
// lists use the same width, so they line up with the file edit under them.
constexpr int kFieldW = 190;
constexpr int kBrowseX = 306;
// The button ends at 306 + 28 = 334, again four units before the next column, so widening it means
// moving kActionX too.
constexpr int kBrowseW = 28;
constexpr int kActionX = 338;
// The column ends at 338 + 82 = 420, the same right edge as the progress bar and the status line,
// which start at 10 and are 410 wide. A change here has to be carried into those two widths by
// hand. Action buttons beside an edit are 24 high and start one unit above the 22-high edit, so
// their centres agree: 9 + 12 and 10 + 11 both give 21.
constexpr int kActionW = 82;

// Top left: the firmware file tools.
constexpr ControlDef kTopLeft[] = {
    {IDC_LABEL_HEX, Kind::Label, "Hex File:", kLabelX, 12, kLabelW, 20, false, false},
    {IDC_HEX_FILE, Kind::Edit, "", kFieldX, 10, kFieldW, 22, false, false},
    {IDC_BROWSE_HEX, Kind::Push, "...", kBrowseX, 10, kBrowseW, 22, false, false},
    {IDC_HEX_TO_BIN, Kind::Push, "Hex-->Bin", kActionX, 9, kActionW, 24, false, false},
    {IDC_LABEL_BIN, Kind::Label, "Bin File:", kLabelX, 44, kLabelW, 20, false, false},
    {IDC_BIN_FILE, Kind::Edit, "", kFieldX, 42, kFieldW, 22, false, false},
    {IDC_BROWSE_BIN, Kind::Push, "...", kBrowseX, 42, kBrowseW, 22, false, false},
    {IDC_SCRAMBLE, Kind::Push, "Encryption", kActionX, 41, kActionW, 24, false, false},
    {IDC_LABEL_MERGE, Kind::Label, "hex File Merge:", kLabelX, 80, 200, 20, false, false},
    {IDC_LABEL_MERGE_A, Kind::Label, "Hex File A:", kLabelX, 108, kLabelW, 20, false, false},
    {IDC_MERGE_FILE_A, Kind::Edit, "", kFieldX, 106, kFieldW, 22, false, false},
    {IDC_BROWSE_MERGE_A, Kind::Push, "...", kBrowseX, 106, kBrowseW, 22, false, false},
    {IDC_LABEL_MERGE_B, Kind::Label, "Hex File B:", kLabelX, 140, kLabelW, 20, false, false},
    {IDC_MERGE_FILE_B, Kind::Edit, "", kFieldX, 138, kFieldW, 22, false, false},
    {IDC_BROWSE_MERGE_B, Kind::Push, "...", kBrowseX, 138, kBrowseW, 22, false, false},
    {IDC_MERGE, Kind::Push, "Merge", kActionX, 137, kActionW, 24, false, false},
    {IDC_LABEL_MAIN_HEX, Kind::Label, "Hex File Main:", kLabelX, 182, kLabelW, 20, true, false},
    {IDC_MAIN_HEX_FILE, Kind::Edit, "", kFieldX, 180, kFieldW, 22, true, false},
    {IDC_BROWSE_MAIN_HEX, Kind::Push, "...", kBrowseX, 180, kBrowseW, 22, true, false},
    {IDC_LABEL_BOOT_HEX, Kind::Label, "Hex File Boot:", kLabelX, 214, kLabelW, 20, true, false},
    {IDC_BOOT_HEX_FILE, Kind::Edit, "", kFieldX, 212, kFieldW, 22, true, false},
    {IDC_BROWSE_BOOT_HEX, Kind::Push, "...", kBrowseX, 212, kBrowseW, 22, true, false},
    {IDC_MERGE_MAIN_BOOT, Kind::Push, "Merge", kActionX, 211, kActionW, 24, true, false},
    {IDC_CHECKSUM, Kind::Push, "Checksum", kActionX, 246, kActionW, 24, true, false},
};

// Top right: chip type, operation, file and Start, the options, the flows' status and progress.
constexpr ControlDef kTopRight[] = {
    {IDC_LABEL_DOWNLOAD, Kind::Label, "Download / Update:", kLabelX, 10, 200, 20, false, false},
    {IDC_LABEL_IC_TYPE, Kind::Label, "IC Type:", kLabelX, 40, kLabelW, 20, false, false},
    {IDC_IC_TYPE, Kind::DropList, "", kFieldX, 38, kFieldW, 24, false, false},
    {IDC_LABEL_OPERATION, Kind::Label, "Operation:", kLabelX, 70, kLabelW, 20, false, false},
    {IDC_OPERATION, Kind::DropList, "", kFieldX, 68, kFieldW, 24, false, false},
    {IDC_LABEL_FILE, Kind::Label, "File:", kLabelX, 100, kLabelW, 20, false, false},
    {IDC_FIRMWARE_FILE, Kind::Edit, "", kFieldX, 98, kFieldW, 22, false, false},
    {IDC_BROWSE_FIRMWARE, Kind::Push, "...", kBrowseX, 98, kBrowseW, 22, false, false},
    {IDC_START, Kind::Push, "Start", kActionX, 97, kActionW, 24, false, false},
    {IDC_ENCRYPTION, Kind::Check, "Encryption", kLabelX, 132, 100, 20, false, false},
    {IDC_MAIN_MEMORY, Kind::Check, "Main Memory", 115, 132, 115, 20, false, false},
    {IDC_OLD_PROTOCOL, Kind::Check, "Old Protocol", 235, 132, 115, 20, false, true},
    {IDC_POWERON_BOOT, Kind::Check, "PowerOn Boot", kLabelX, 156, 120, 20, false, true},
    {IDC_MULTI_OPERATIONS, Kind::Check, "Multi operations", 135, 156, 130, 20, true, true},
    {IDC_REPEAT_COUNT, Kind::Edit, "", 268, 155, 60, 22, true, true},
    {IDC_OPEN_RESULT, Kind::Push, "Open Result", kActionX, 154, kActionW, 24, true, true},
    {IDC_PROGRESS, Kind::Progress, "", kLabelX, 188, 410, 18, false, false},
    {IDC_STATUS, Kind::Label, "", kLabelX, 212, 410, 20, false, false},
    {0, Kind::Label, "Upgrade Delay:", kLabelX, 246, kLabelW, 20, true, false},
    {IDC_UPGRADE_DELAY, Kind::DigitsEdit, "", kFieldX, 244, 60, 22, true, false},
    {0, Kind::Label, "命令前", 178, 246, 60, 20, true, false},
    {0, Kind::Label, "Erase Delay(MS):", kLabelX, 276, kLabelW, 20, true, false},
    {IDC_ERASE_DELAY, Kind::DigitsEdit, "", kFieldX, 274, 60, 22, true, false},
    {0, Kind::Label, "命令后", 178, 276, 60, 20, true, false},
    {IDC_PASS_NUMBER, Kind::Label, "Pass Number: 0", kLabelX, 306, 200, 20, true, false},
};

// Bottom left: the bridge board's firmware, the chip version, the bridge's timing.
constexpr ControlDef kBottomLeft[] = {
    {IDC_UPDATE_BRIDGE_FW, Kind::Push, "Update Brodix FW...", kLabelX, 10, 180, 26, false, false},
    {IDC_CHIP_VERSION, Kind::Label, "Chip Version:", kLabelX, 54, 200, 20, false, false},
    {IDC_CHIP_VERSION_LIST, Kind::DropList, "", 215, 52, 60, 24, false, false},
    {IDC_CHECK_CHIP_VERSION, Kind::Push, "Check Chip Version", kLabelX, 82, 150, 26, false, false},
    {IDC_WRITE_CHIP_VERSION, Kind::Push, "Write Chip Version", 165, 82, 150, 26, false, false},
    {IDC_SET_BYTE_DELAY, Kind::Push, "Set Byte Delay", kLabelX, 124, 130, 26, true, false},
    {IDC_BYTE_DELAY, Kind::Edit, "", 145, 126, 60, 22, true, false},
    {IDC_GET_BYTE_DELAY, Kind::Push, "Get Byte Delay", 210, 124, 130, 26, true, false},
    {IDC_SET_WR_INTERVAL, Kind::Push, "Set W/R Interval", kLabelX, 156, 130, 26, true, false},
    {IDC_WR_INTERVAL, Kind::Edit, "", 145, 158, 60, 22, true, false},
    {IDC_GET_WR_INTERVAL, Kind::Push, "Get W/R Interval", 210, 156, 130, 26, true, false},
    {IDC_TOOLDLG_MARK, Kind::Label, "Tooldlg", kLabelX, 200, 60, 20, true, false},
};

// Bottom right: the tab control (fills the quarter; its place is set by the layout).
constexpr ControlDef kBottomRight[] = {
    {IDC_TAB, Kind::Custom, "", 8, 8, 0, 0, false, false},
};

// The control tables are local to this file, so a table reaches callers only through its row here.
constexpr QuarterTable kQuarters[] = {
    {Quarter::TopLeft, kTopLeft},
    {Quarter::TopRight, kTopRight},
    {Quarter::BottomLeft, kBottomLeft},
    {Quarter::BottomRight, kBottomRight},
};

}  // namespace

// The span points at constants with static storage, so a caller can keep it for the whole run.
std::span<const QuarterTable> ToolsDlgControls() {
    return kQuarters;
}

}  // namespace toolsdlg
