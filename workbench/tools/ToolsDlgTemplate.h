#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The tools page's template: its control ids, and for each quarter of the page its controls with
// their kind, caption, place inside the quarter (pixels from the quarter's top left corner) and
// initial state. Controls marked hidden are built hidden and nothing shows them; their handlers work all
// the same.

namespace toolsdlg {

enum : int {
    IDC_TOOLDLG_MARK = 1004,  // "Tooldlg": its presence tells the layout that the controls exist
    IDC_BROWSE_HEX = 1055,
    IDC_BROWSE_BIN = 1056,
    IDC_BROWSE_MERGE_A = 1057,
    IDC_BROWSE_MERGE_B = 1058,
    IDC_BROWSE_FIRMWARE = 1059,
    IDC_BROWSE_MAIN_HEX = 1060,
    IDC_BROWSE_BOOT_HEX = 1061,
    IDC_LABEL_HEX = 1069,
    IDC_HEX_FILE = 1070,
    IDC_HEX_TO_BIN = 1071,
    IDC_LABEL_BIN = 1072,
    IDC_BIN_FILE = 1073,
    IDC_SCRAMBLE = 1074,
    IDC_MERGE_FILE_A = 1075,
    IDC_MERGE_FILE_B = 1076,
    IDC_IC_TYPE = 1077,
    IDC_LABEL_MERGE = 1078,
    IDC_LABEL_MERGE_A = 1079,
    IDC_LABEL_MERGE_B = 1080,
    IDC_MERGE = 1081,
    IDC_LABEL_DOWNLOAD = 1082,
    IDC_LABEL_IC_TYPE = 1083,
    IDC_LABEL_OPERATION = 1084,
    IDC_FIRMWARE_FILE = 1085,
    IDC_START = 1086,
    IDC_PROGRESS = 1087,
    IDC_STATUS = 1088,
    IDC_LABEL_FILE = 1089,
    IDC_OPERATION = 1090,
    IDC_ENCRYPTION = 1091,
    IDC_LABEL_MAIN_HEX = 1092,
    IDC_LABEL_BOOT_HEX = 1093,
    IDC_MAIN_HEX_FILE = 1094,
    IDC_BOOT_HEX_FILE = 1095,
    IDC_MERGE_MAIN_BOOT = 1096,
    IDC_CHIP_VERSION_LIST = 1097,
    IDC_MAIN_MEMORY = 1098,
    IDC_OLD_PROTOCOL = 1099,
    IDC_POWERON_BOOT = 1100,
    IDC_CHECK_CHIP_VERSION = 1101,
    IDC_WRITE_CHIP_VERSION = 1102,
    IDC_UPDATE_BRIDGE_FW = 1103,
    IDC_CHIP_VERSION = 1104,
    IDC_CHECKSUM = 1105,
    IDC_OPEN_RESULT = 1106,
    IDC_SET_BYTE_DELAY = 1135,
    IDC_BYTE_DELAY = 1136,
    IDC_GET_BYTE_DELAY = 1137,
    IDC_SET_WR_INTERVAL = 1138,
    IDC_WR_INTERVAL = 1139,
    IDC_GET_WR_INTERVAL = 1140,
    IDC_UPGRADE_DELAY = 1193,
    IDC_ERASE_DELAY = 1194,
    IDC_PASS_NUMBER = 1195,
    IDC_TAB = 1256,
    IDC_REPEAT_COUNT = 1272,
    IDC_MULTI_OPERATIONS = 35569,
};

using controls::ControlDef;
using controls::Kind;

enum class Quarter { TopLeft, TopRight, BottomLeft, BottomRight };

struct QuarterTable {
    Quarter quarter;
    std::span<const ControlDef> controls;
};

// The quarters in creation order; the bottom right one holds the tab control (a Custom row).
std::span<const QuarterTable> ToolsDlgControls();

// The page's size before the main window fits it: the template's 573 x 441 dialog units.
inline constexpr int kPageWidth = 860;
inline constexpr int kPageHeight = 716;

}  // namespace toolsdlg
