#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The tester-vector converter page's template: its control ids, and every control with its kind,
// text and place (pixels from the page's top left corner).

namespace tripage {

enum : int {
    IDC_SOURCE_PATH = 1076,
    IDC_OUTPUT_PATH = 1077,
    IDC_PROGRESS = 1087,
    IDC_IC_TYPE = 1175,
    IDC_BROWSE = 1259,
    IDC_WRITE = 1260,
    IDC_READ = 1261,
    IDC_START = 1262,
    IDC_PROGRESS_TEXT = 1263,
    IDC_BOOTLOAD = 1264,
    IDC_APP = 1265,
};

using controls::ControlDef;
using controls::Kind;

std::span<const ControlDef> TriPageControls();

inline constexpr unsigned kTemplateId = 193;

}  // namespace tripage
