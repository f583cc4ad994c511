#pragma once

#include "shell/widgets/ControlTable.h"

#include <span>

// The flash configuration editor's template: its control ids, and every control with its kind,
// caption and place (pixels from the page's top left corner): the chip type on top, the group of
// ticked fields below it, Set and Get on the right, the progress bar and status line at the bottom.
namespace fwconfpage {

enum : int {
    IDC_CHIP_TYPE = 1097,
    IDC_SETTING_GROUP = 1221,
    IDC_CHECK_SLAVE = 1211,
    IDC_SLAVE_ADDRESS = 1014,
    IDC_CHECK_IO_VOL = 1212,
    IDC_IO_VOL = 1176,
    IDC_CHECK_FACTORY_ID = 1213,
    IDC_FACTORY_ID = 1177,
    IDC_CHECK_PROJECT = 1214,
    IDC_PROJECT_CODE = 1217,
    IDC_CHECK_CUSTOMER = 1215,
    IDC_CUSTOMER_CODE = 1218,
    IDC_SET = 1219,
    IDC_GET = 1220,
    IDC_HIDDEN_LIST = 1015,
    IDC_PROGRESS = 1087,
    IDC_STATUS = 1088,
};

using controls::ControlDef;
using controls::Kind;

std::span<const ControlDef> FwConfPageControls();

inline constexpr unsigned kTemplateId = 190;

}  // namespace fwconfpage
