#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The edge calculator's template: its control ids, every control with its kind and caption, and
// the page's arrangement. Three columns divided by etched lines under one along the top: the inputs
// (a label beside each field), the button, the results (a label beside each field, under two
// headings). The table's places are where the controls are built; the page then lays them out by
// the arrangement for the font in use and its own size (CToolsTabEdge).

namespace edgepage {

enum : int {
    IDC_LABEL_TX_NUM = 1222,
    IDC_LABEL_RX_NUM = 1223,
    IDC_LABEL_PITCH_X = 1225,
    IDC_LABEL_PITCH_Y = 1224,
    IDC_LABEL_MARGIN_X = 1229,
    IDC_LABEL_MARGIN_Y = 1228,
    IDC_LABEL_RESOLUTION_X = 1233,
    IDC_LABEL_RESOLUTION_Y = 1236,
    IDC_LABEL_COORDINATE_RANGE = 1232,
    IDC_LABEL_ACTUAL_WIDTH = 1245,
    IDC_LABEL_EDGE_X_L = 1238,
    IDC_LABEL_EDGE_X_R = 1235,
    IDC_LABEL_EDGE_Y_U = 1242,
    IDC_LABEL_EDGE_Y_D = 1241,
    IDC_LABEL_K_X = 1247,
    IDC_LABEL_K_X_E = 1246,
    IDC_LABEL_K_Y = 1251,
    IDC_LABEL_K_Y_E = 1250,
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

// One row of a column, top to bottom: a label and the field beside it, or a heading alone (field 0).
struct EdgeRow {
    int label;
    int field;
};
inline constexpr EdgeRow kInputRows[] = {
    {IDC_LABEL_TX_NUM, IDC_TX_NUM},
    {IDC_LABEL_RX_NUM, IDC_RX_NUM},
    {IDC_LABEL_PITCH_X, IDC_PITCH_X},
    {IDC_LABEL_PITCH_Y, IDC_PITCH_Y},
    {IDC_LABEL_MARGIN_X, IDC_MARGIN_X},
    {IDC_LABEL_MARGIN_Y, IDC_MARGIN_Y},
    {IDC_LABEL_RESOLUTION_X, IDC_RESOLUTION_X},
    {IDC_LABEL_RESOLUTION_Y, IDC_RESOLUTION_Y},
};
inline constexpr EdgeRow kResultRows[] = {
    {IDC_LABEL_COORDINATE_RANGE, 0},    {IDC_LABEL_EDGE_X_L, IDC_EDGE_X_L},
    {IDC_LABEL_EDGE_X_R, IDC_EDGE_X_R}, {IDC_LABEL_EDGE_Y_U, IDC_EDGE_Y_U},
    {IDC_LABEL_EDGE_Y_D, IDC_EDGE_Y_D}, {IDC_LABEL_ACTUAL_WIDTH, 0},
    {IDC_LABEL_K_X, IDC_K_X},           {IDC_LABEL_K_X_E, IDC_K_X_E},
    {IDC_LABEL_K_Y, IDC_K_Y},           {IDC_LABEL_K_Y_E, IDC_K_Y_E},
};
// The input row the button stands level with.
inline constexpr int kButtonRow = 3;

using controls::ControlDef;
using controls::Kind;

std::span<const ControlDef> EdgePageControls();

inline constexpr unsigned kTemplateId = 191;
// Channel counts the two lists offer.
inline constexpr int kFewestChannels = 3;
inline constexpr int kMostChannels = 80;

}  // namespace edgepage
