/*
 * Describes the firmware configuration page as a constant table of controls at fixed pixel places,
 * handed out as a view that the page builds from.
 */
#include "tools/tabs/FwConfPageTemplate.h"

namespace fwconfpage {
namespace {

// Tick boxes end at 20 + 120 = 140, before the fields at 144. The fields end at 294, inside the
// group's right edge at 308.
constexpr int kCheckX = 20;
constexpr int kCheckW = 120;
constexpr int kFieldX = 144;
constexpr int kFieldW = 150;
constexpr int kRowH = 24;

// Rows run from 64 to 184, so the last field ends at 208. The group covers 40 to 230, which leaves
// space for its caption above and a margin below.
constexpr int row(int i) {
    return 64 + 30 * i;
}

// Set and Get reuse the row function to line up with the voltage and project rows.
constexpr ControlDef kControls[] = {
    {0, Kind::Label, "Chip Type:", 8, 12, 70, 20},
    {IDC_CHIP_TYPE, Kind::DropList, "", 80, 8, 110, kRowH},
    {IDC_SETTING_GROUP, Kind::Group, "FW Config Setting: ", 8, 40, 300, 190},
    {IDC_CHECK_SLAVE, Kind::Check, "Slave Address:", kCheckX, row(0), kCheckW, kRowH},
    {IDC_SLAVE_ADDRESS, Kind::DropCombo, "", kFieldX, row(0), kFieldW, kRowH},
    {IDC_CHECK_IO_VOL, Kind::Check, "I/O Vol:", kCheckX, row(1), kCheckW, kRowH},
    {IDC_IO_VOL, Kind::DropList, "", kFieldX, row(1), kFieldW, kRowH},
    {IDC_CHECK_FACTORY_ID, Kind::Check, "Factory ID:", kCheckX, row(2), kCheckW, kRowH},
    {IDC_FACTORY_ID, Kind::DropList, "", kFieldX, row(2), kFieldW, kRowH},
    {IDC_CHECK_PROJECT, Kind::Check, "Project Code:", kCheckX, row(3), kCheckW, kRowH},
    {IDC_PROJECT_CODE, Kind::Edit, "", kFieldX, row(3), kFieldW, kRowH},
    {IDC_CHECK_CUSTOMER, Kind::Check, "Customer Code:", kCheckX, row(4), kCheckW, kRowH},
    {IDC_CUSTOMER_CODE, Kind::Edit, "", kFieldX, row(4), kFieldW, kRowH},
    {IDC_SET, Kind::Push, "Set", 324, row(1), 80, 28},
    {IDC_GET, Kind::Push, "Get", 324, row(3), 80, 28},
    {IDC_HIDDEN_LIST, Kind::DropList, "", 324, 8, 80, kRowH, true},
    {IDC_PROGRESS, Kind::Progress, "", 8, 240, 396, 16},
    {IDC_STATUS, Kind::Label, "Progress...", 8, 260, 396, 20},
};

}  // namespace

// Refers to static storage, so callers may keep the view.
std::span<const ControlDef> FwConfPageControls() {
    return kControls;
}

}  // namespace fwconfpage
