/*
 * The page's layout as one constant table, built at compile time. TriPageControls returns a view
 * of that static storage, so the span stays valid for the whole run and owns nothing.
 */
#include "fwbuild/tri/TriPageTemplate.h"

namespace tripage {
namespace {

constexpr int kLabelX = 18;
constexpr int kLabelW = 128;
// The label column ends at 18 + 128 = 146, so fields start 4 pixels to its right.
constexpr int kFieldX = 150;
constexpr int kPathW = 396;

// Entries with id 0 are the frame and fixed captions. The path edit ends at 18 + 396 = 414 and the
// browse button spans 420 to 456, inside the frame's right edge at 462.
constexpr ControlDef kControls[] = {
    // Down to a little below its last control, so that it ends inside the tab page.
    {0, Kind::Group, "hex/bin file --> tri file: ", 6, 4, 456, 224},
    {0, Kind::Label, "Select hex/bin file:", kLabelX, 26, kLabelW, 20},
    {IDC_SOURCE_PATH, Kind::ReadOnlyEdit, "", kLabelX, 48, kPathW, 22},
    {IDC_BROWSE, Kind::Push, "...", kLabelX + kPathW + 6, 47, 36, 24},
    {0, Kind::Label, "Convert to tri file:", kLabelX, 82, kLabelW, 20},
    {IDC_WRITE, Kind::Radio, "Write", kFieldX, 82, 80, 20},
    {IDC_READ, Kind::Radio, "Read", kFieldX + 90, 82, 80, 20},
    {0, Kind::Label, "Select IC Type:", kLabelX, 114, kLabelW, 20},
    {IDC_IC_TYPE, Kind::DropList, "", kFieldX, 112, 100, 24},
    {IDC_BOOTLOAD, Kind::Radio, "BootLoad", kFieldX + 116, 114, 90, 20, false, true},
    {IDC_APP, Kind::Radio, "App", kFieldX + 212, 114, 70, 20, false, true},
    {IDC_OUTPUT_PATH, Kind::ReadOnlyEdit, "", kLabelX, 148, kPathW, 22},
    {IDC_START, Kind::Push, "Start", kLabelX, 186, 120, 28},
    {IDC_PROGRESS_TEXT, Kind::Label, "", kFieldX, 180, 300, 18, true},
    {IDC_PROGRESS, Kind::Progress, "", kFieldX, 200, 300, 16, true},
};

}  // namespace

std::span<const ControlDef> TriPageControls() {
    return kControls;
}

}  // namespace tripage
