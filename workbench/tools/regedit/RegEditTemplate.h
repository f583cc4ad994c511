#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The register page's template: its control ids, and every control with its kind, caption, place
// (in dialog units) and whether it starts hidden or disabled. The command box, the output box and
// the help label are placed again by the page's layout whenever it changes size.

namespace regedit {

enum : int {
    IDC_STATIC = 0,  // a label nothing refers to
    IDC_REG_DLG = 1003,
    IDC_REG_READ = 1055,
    IDC_REG_WRITE = 1056,
    IDC_SFR_READ = 1057,
    IDC_SFR_WRITE = 1058,
    IDC_WORD_READ = 1059,
    IDC_WORD_WRITE = 1060,
    IDC_LABEL_ADDR = 1061,
    IDC_LABEL_DATA = 1062,
    IDC_REG_ADDR = 1063,
    IDC_REG_DATA = 1064,
    IDC_LABEL_SFR_ADDR = 1065,
    IDC_LABEL_SFR_DATA = 1066,
    IDC_SFR_ADDR = 1067,
    IDC_SFR_DATA = 1068,
    IDC_WAKE_COUNT = 1070,
    IDC_WORD_ADDR = 1071,
    IDC_WAKE_OPEN = 1073,
    IDC_COMMAND = 1076,
    IDC_OUTPUT = 1077,
    IDC_DEBUG_ENTER = 1081,
    IDC_RANDOM = 1091,
    IDC_DEBUG_MCU_RESET = 1103,
    IDC_HELP = 1137,
    IDC_DEBUG_SYSTEM_RESET = 1138,
    IDC_DEBUG_EXTERNAL = 1139,
    IDC_PWM = 1153,
    IDC_HIGH_MIN = 1154,
    IDC_LOW_MIN = 1155,
    IDC_HIGH_MAX = 1156,
    IDC_LOW_MAX = 1157,
    IDC_LABEL_HIGH_MAX = 1158,
    IDC_LABEL_LOW_MAX = 1159,
    IDC_START_ADDR = 1175,
    IDC_WAKE_TEST = 35523,
    IDC_LABEL_WORD_ADDR = 35531,
    IDC_LABEL_WORD_DATA = 35532,
    IDC_LABEL_WAKE_COUNT = 35533,
    IDC_WAKE_PATH = 35536,
    IDC_WORD_DATA = 35541,
};

using controls::ControlDef;
using controls::Kind;

// Dialog units to pixels for the page's 8-point font.
inline constexpr double kUnitX = 1.5;
inline constexpr double kUnitY = 1.5;
inline constexpr int kDialogUnitsWide = 644;
inline constexpr int kDialogUnitsHigh = 398;

// Every control, in creation order.
std::span<const ControlDef> Controls();

// Items of the "Start Addr:" list.
inline constexpr const char* kStartAddrItems[] = {"0", "1"};

inline constexpr const char* kPwmStart = "PWM Start";
inline constexpr const char* kPwmStop = "PWM Stop";
inline constexpr const char* kWakeUpTestCaption = "Wake up test";
inline constexpr const char* kStopTestCaption = "Stop Test";

}  // namespace regedit
