#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The edge calculator's template: its control ids, and every control with its kind, caption and
// place (pixels from the page's top left corner). Three columns: the inputs, the button, the
// results, divided by etched lines.

namespace edgepage {

enum : int {
    IDC_TX_NUM = 1175,
    IDC_RX_NUM = 1178,
    IDC_PITCH_X = 1226,
    IDC_PITCH_Y = 1227,
    IDC_MARGIN_X = 1230,
    IDC_MARGIN_Y = 1231,
    IDC_RESOLUTION_X = 1234,
    IDC_RESOLUTION_Y = 1237,
    IDC_CALCULATE = 1255,
    IDC_EDGE_X_L = 1239,
    IDC_EDGE_X_R = 1240,
    IDC_EDGE_Y_U = 1243,
    IDC_EDGE_Y_D = 1244,
    IDC_K_X = 1248,
    IDC_K_X_E = 1249,
    IDC_K_Y = 1252,
    IDC_K_Y_E = 1253,
};

// The result boxes in the order the calculation fills them.
inline constexpr int kResultBoxes[] = {IDC_EDGE_X_L, IDC_EDGE_X_R, IDC_EDGE_Y_U, IDC_EDGE_Y_D,
                                       IDC_K_X,      IDC_K_X_E,    IDC_K_Y,      IDC_K_Y_E};

using controls::ControlDef;
using controls::Kind;

std::span<const ControlDef> EdgePageControls();

inline constexpr unsigned kTemplateId = 191;
// Channel counts the two lists offer.
inline constexpr int kFewestChannels = 3;
inline constexpr int kMostChannels = 80;

}  // namespace edgepage
