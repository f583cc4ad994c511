#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The settings dialog's template: its control ids, every control with its kind, caption, place (in
// dialog units) and whether it starts hidden, and the fixed list contents.

namespace settingdlg {

// Control ids.
enum : int {
    IDC_LABEL_INTERFACE = 1007,
    IDC_LABEL_READMODE = 1008,
    IDC_LABEL_CLOCK = 1009,
    IDC_LABEL_SLAVE = 1010,
    IDC_INTERFACE = 1011,
    IDC_READMODE = 1012,
    IDC_CLOCK = 1013,
    IDC_SLAVE = 1014,
    IDC_PROTOCOL = 1015,
    IDC_LABEL_SPIMODE = 1016,
    IDC_GROUP = 1017,
    IDC_LABEL_GROUP = 1018,
    IDC_LABEL_PROTOCOL = 1019,
    IDC_LABEL_COORDINATE = 1020,
    IDC_ROTATE_90 = 1021,
    IDC_ROTATE_180 = 1022,
    IDC_ROTATE_270 = 1023,
    IDC_SWAPXY = 1024,
    IDC_ROTATE_0 = 1025,
    IDC_LABEL_SCREEN = 1026,
    IDC_SCREEN_CUSTOM = 1027,
    IDC_SCREEN_MAXPIXEL = 1028,
    IDC_LABEL_TX = 1029,
    IDC_TX = 1030,
    IDC_LABEL_RX = 1031,
    IDC_RX = 1032,
    IDC_LABEL_ZOOM = 1033,
    IDC_ZOOM = 1034,
    IDC_TXLIST = 1035,
    IDC_RXLIST = 1036,
    IDC_LABEL_MAXX = 1037,
    IDC_MAXX = 1038,
    IDC_LABEL_MAXY = 1039,
    IDC_MAXY = 1040,
    IDC_FIRMWARE = 1041,
    IDC_SET = 1042,
    IDC_ORIGIN_TL = 1043,
    IDC_ORIGIN_TR = 1044,
    IDC_ORIGIN_BL = 1045,
    IDC_ORIGIN_BR = 1046,
    IDC_SPIMODE = 1047,
    IDC_MAXPOINTS = 1048,
    IDC_SAVECONF = 1055,
    IDC_LOADCONF = 1056,
    IDC_PID = 1076,
    IDC_VID = 1077,
    IDC_POINTID = 1091,
    IDC_LENGTHBYTE = 1098,
    IDC_LABEL_USB = 1111,
    IDC_LABEL_PID = 1112,
    IDC_LABEL_VID = 1113,
    IDC_WIN7_SERIAL = 1114,
    IDC_WIN7_PARALLEL = 1115,
    IDC_LABEL_MAXPOINTS = 1116,
};

using controls::ControlDef;
using controls::Kind;

// Dialog units to pixels for the dialog's 9-point font.
inline constexpr double kUnitX = 1.5;
inline constexpr double kUnitY = 1.5;
inline constexpr int kDialogUnitsWide = 364;
inline constexpr int kDialogUnitsHigh = 365;

// Every control, in creation order.
std::span<const ControlDef> Controls();

// Fixed list contents; the clock, slave address and SPI mode lists are filled per interface.
inline constexpr const char* kInterfaces[] = {"I2C", "SPI", "USB"};
inline constexpr const char* kReadModes[] = {"Polling", "Trigger"};
inline constexpr const char* kProtocols[] = {"KZT_26Bytes",   "IIC Standard", "KZT_26Bytes_B",
                                             "KZT_26Bytes_C", "WIN7",         "IIC Standard_B",
                                             "KZT_Protocol"};
inline constexpr const char* kI2cClocks[] = {"50k", "100k", "200k", "300k", "400k"};
inline constexpr const char* kSpiClocks[] = {"50k",   "100k", "200k", "400k", "800k",
                                             "1500k", "2M",   "4M",   "6M",   "12M"};
inline constexpr const char* kSpiModes[] = {"CKPHA=0,CKPOL=0", "CKPHA=0,CKPOL=1", "CKPHA=1,CKPOL=0",
                                            "CKPHA=1,CKPOL=1"};

}  // namespace settingdlg
