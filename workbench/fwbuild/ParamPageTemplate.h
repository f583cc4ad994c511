#pragma once

#include <span>

// The parameter page's template: its controls with kind, text and place in dialog units.
namespace paramdlg {

// MultiLineEdit: a bordered text box of several lines; Edit: a one-line field.
enum class Kind { Group, Label, DropList, DropCombo, Grid, Radio, Check, Edit, MultiLineEdit };

struct ControlDef {
    int id;  // 0 for the labels and frames nobody refers to
    Kind kind;
    const char* text;
    int x, y, w, h;
    bool hidden = false;    // made hidden, and nothing shows it
    bool disabled = false;  // made disabled, and nothing enables it
};

// Dialog units to pixels for the page's 8-point font.
inline constexpr double kUnitX = 1.5;
inline constexpr double kUnitY = 1.625;
inline constexpr int kDialogUnitsWide = 650;
inline constexpr int kDialogUnitsHigh = 392;

// Every control, in creation order.
std::span<const ControlDef> Controls();

}  // namespace paramdlg
