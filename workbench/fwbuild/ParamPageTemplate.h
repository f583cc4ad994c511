#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The parameter page's template: its controls with kind, text and place in dialog units.
namespace paramdlg {

using controls::ControlDef;
using controls::Kind;

// Dialog units to pixels for the page's 8-point font.
inline constexpr double kUnitX = 1.5;
inline constexpr double kUnitY = 1.625;
inline constexpr int kDialogUnitsWide = 650;
inline constexpr int kDialogUnitsHigh = 392;

// Every control, in creation order.
std::span<const ControlDef> Controls();

}  // namespace paramdlg
