#pragma once

#include <array>
#include <string_view>

// The parameter page's controls by template id, and the fixed contents of its lists.
namespace paramdlg {

enum : int {
    IDC_LABEL_INTERFACE = 1007,
    IDC_LABEL_SLAVE_ADDR = 1010,
    IDC_LABEL_PROTOCOL = 1019,
    IDC_FUNCTION_FRAME = 1027,  // never shown: its rectangle is the function diagram's frame
    IDC_IO_LEVEL = 1049,
    IDC_DESCRIPTION = 1076,
    IDC_CHIP_VER = 1077,
    IDC_TX_NUM = 1078,
    IDC_RX_NUM = 1079,
    IDC_VOL = 1080,
    IDC_GAIN = 1081,
    IDC_SCAN_METHOD = 1082,
    IDC_SCAN_SELECT = 1083,
    IDC_REPORT_POINTS = 1084,
    IDC_SUB_CHECK_1 = 1098,
    IDC_SUB_CHECK_2 = 1099,
    IDC_SUB_CHECK_3 = 1101,
    IDC_SUB_CHECK_4 = 1102,
    IDC_LABEL_IO_LEVEL = 1117,
    IDC_GRID_TX = 1161,
    IDC_GRID_RX = 1163,
    IDC_INTERFACE = 1176,
    IDC_SLAVE_ADDR = 1177,
    IDC_PROTOCOL = 1179,
    IDC_ENABLE = 1181,
    IDC_DISABLE = 1182,
    IDC_SUB_LABEL_1 = 1183,
    IDC_SUB_LABEL_2 = 1184,
    IDC_SUB_EDIT_1 = 1185,
    IDC_SUB_EDIT_2 = 1186,
    IDC_SELECTED_FUNCTION = 1187,
    // The "Set Function:" frame has no id of its own; the page keeps it under this one.
    IDC_GROUP_FUNCTION = -1,
};

// The lists, in the order the page's handlers are listed.
// The function blocks' sub-function controls, which the block routines show, hide, label and
// enable; the page never reads them.
inline constexpr std::array<int, 8> kSubFunctionControls = {IDC_SUB_CHECK_1, IDC_SUB_CHECK_2, IDC_SUB_CHECK_3,
                                                            IDC_SUB_CHECK_4, IDC_SUB_LABEL_1, IDC_SUB_LABEL_2,
                                                            IDC_SUB_EDIT_1,  IDC_SUB_EDIT_2};

inline constexpr std::array<int, 12> kLists = {
    IDC_CHIP_VER,   IDC_TX_NUM,   IDC_RX_NUM,   IDC_VOL,           IDC_GAIN,        IDC_INTERFACE,
    IDC_SLAVE_ADDR, IDC_PROTOCOL, IDC_IO_LEVEL, IDC_REPORT_POINTS, IDC_SCAN_SELECT, IDC_SCAN_METHOD};

// The chip list as the template has it; the page replaces it at start with the chip models in
// version order.
inline constexpr std::array<std::string_view, 7> kTemplateChips = {"KR3705", "KR3707", "KR3805", "KR3807",
                                                                   "KR3704", "KR3804", "KR3904"};
inline constexpr std::array<std::string_view, 4> kScanMethods = {" 0-freeze", " 1-duplicated freeze",
                                                                 " 2-reserved", " 3-switch"};
inline constexpr std::array<std::string_view, 6> kScanSelects = {"3-8M", "4-6M",   "5-4.8M",
                                                                 "6-4M", "7-3.4M", "8-3M"};
inline constexpr std::array<std::string_view, 5> kReportPoints = {"1", "2", "3", "4", "5"};
inline constexpr std::array<std::string_view, 3> kInterfaces = {"I2C", "SPI", "USB"};
inline constexpr std::array<std::string_view, 2> kSlaveAddrs = {"0x70", "0x72"};
inline constexpr std::array<std::string_view, 2> kProtocols = {"KZT-26Bytes", "IIC Standard"};
inline constexpr std::array<std::string_view, 2> kIoLevels = {"3.3V", "1.8V"};

}  // namespace paramdlg
