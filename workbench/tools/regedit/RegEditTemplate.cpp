/*
 * Lays out the register page as one constant table, handed out as a read-only view. A row gives
 * id, kind, caption, x, y, width and height in dialog units, then the hidden and the disabled
 * flag. The left column stacks the command box, the output box and the help label; the right
 * column holds the register controls and, below them, the groups that start hidden. Positions on
 * the right are offsets from one constant, so the column can be moved as a whole.
 */
#include "tools/regedit/RegEditTemplate.h"

namespace regedit {

namespace {

// The command and output boxes fill the left part (the layout sizes them to the help label's width);
// the single-register controls sit at the top right, the hidden groups below them.
constexpr int kLeftW = 330;
// Ten units right of the left part's edge at 330. The widest row of this column, the result path
// with its button, ends at 340 + 234 + 60 = 634, inside the page's 644 units.
constexpr int kRightX = 340;

// Row order is creation order, so moving a row changes more than its place in this list.
// IDC_STATIC stands in several rows and cannot identify a single label; a label that code must
// show, hide or enable by itself needs its own id, as the two "max:" labels have. Labels beside an
// edit box sit 2 units lower, which centres their 10 units on the box's 14. The "max:" labels and
// boxes start disabled, matching a "Random" box that is off by default in the pulse settings. The
// lowest control, the help label, ends at 366 + 30 = 396 of the page's 398 units.
constexpr ControlDef kControls[] = {
    {IDC_REG_DLG, Kind::Label, "REG Dlg", 600, 2, 40, 10, true, false},

    {IDC_COMMAND, Kind::MultiLineEdit, "", 0, 0, kLeftW, 180, false, false},
    {IDC_OUTPUT, Kind::MultiLineEdit, "", 0, 180, kLeftW, 180, false, false},
    {IDC_HELP, Kind::Label, "W: data1  data2  data3 ...\n R: BytesNumToRead\nCtrl+Enter->Start send command",
     0, 366, kLeftW, 30, false, false},

    {IDC_LABEL_ADDR, Kind::Label, "Addr:", kRightX, 8, 24, 10, false, false},
    {IDC_REG_ADDR, Kind::Edit, "", kRightX + 26, 6, 44, 14, false, false},
    {IDC_LABEL_DATA, Kind::Label, "Data:", kRightX + 76, 8, 24, 10, false, false},
    {IDC_REG_DATA, Kind::Edit, "", kRightX + 102, 6, 44, 14, false, false},
    {IDC_REG_READ, Kind::Push, "Read", kRightX + 152, 6, 40, 14, false, false},
    {IDC_REG_WRITE, Kind::Push, "Write", kRightX + 196, 6, 40, 14, false, false},

    {IDC_DEBUG_ENTER, Kind::Push, "KR3301 Enter Debug Mode", kRightX, 30, 112, 14, true, false},
    {IDC_DEBUG_MCU_RESET, Kind::Push, "KR3301 MCU Reset", kRightX + 116, 30, 90, 14, true, false},
    {IDC_DEBUG_SYSTEM_RESET, Kind::Push, "KR3301 System Reset", kRightX, 48, 112, 14, true, false},
    {IDC_DEBUG_EXTERNAL, Kind::Push, "KR3301 External", kRightX + 116, 48, 90, 14, true, false},

    {IDC_STATIC, Kind::Label, "Single Byte:", kRightX, 70, 60, 10, true, true},
    {IDC_LABEL_SFR_ADDR, Kind::Label, "SFR Addr:", kRightX, 84, 40, 10, true, true},
    {IDC_SFR_ADDR, Kind::Edit, "", kRightX + 42, 82, 40, 14, true, true},
    {IDC_LABEL_SFR_DATA, Kind::Label, "SFR Data:", kRightX + 88, 84, 40, 10, true, true},
    {IDC_SFR_DATA, Kind::Edit, "", kRightX + 130, 82, 40, 14, true, true},
    {IDC_SFR_READ, Kind::Push, "Read", kRightX + 176, 82, 36, 14, true, true},
    {IDC_SFR_WRITE, Kind::Push, "Write", kRightX + 216, 82, 36, 14, true, true},

    {IDC_STATIC, Kind::Label, "Double Bytes:", kRightX, 102, 60, 10, true, true},
    {IDC_LABEL_WORD_ADDR, Kind::Label, "SFR Addr:", kRightX, 116, 40, 10, true, true},
    {IDC_WORD_ADDR, Kind::Edit, "", kRightX + 42, 114, 40, 14, true, true},
    {IDC_LABEL_WORD_DATA, Kind::Label, "SFR Data:", kRightX + 88, 116, 40, 10, true, true},
    {IDC_WORD_DATA, Kind::Edit, "", kRightX + 130, 114, 40, 14, true, true},
    {IDC_WORD_READ, Kind::Push, "Read", kRightX + 176, 114, 36, 14, true, true},
    {IDC_WORD_WRITE, Kind::Push, "Write", kRightX + 216, 114, 36, 14, true, true},

    {IDC_PWM, Kind::Push, kPwmStart, kRightX, 140, 60, 14, true, false},
    {IDC_RANDOM, Kind::Check, "Random", kRightX + 66, 141, 50, 12, true, false},
    {IDC_STATIC, Kind::Label, "High(ms)", kRightX, 162, 36, 10, true, false},
    {IDC_STATIC, Kind::Label, "min:", kRightX + 38, 162, 18, 10, true, false},
    {IDC_HIGH_MIN, Kind::Edit, "", kRightX + 58, 160, 36, 14, true, false},
    {IDC_LABEL_HIGH_MAX, Kind::Label, "max:", kRightX + 100, 162, 18, 10, true, true},
    {IDC_HIGH_MAX, Kind::Edit, "", kRightX + 120, 160, 36, 14, true, true},
    {IDC_STATIC, Kind::Label, "Low(ms)", kRightX, 180, 36, 10, true, false},
    {IDC_STATIC, Kind::Label, "min:", kRightX + 38, 180, 18, 10, true, false},
    {IDC_LOW_MIN, Kind::Edit, "", kRightX + 58, 178, 36, 14, true, false},
    {IDC_LABEL_LOW_MAX, Kind::Label, "max:", kRightX + 100, 180, 18, 10, true, true},
    {IDC_LOW_MAX, Kind::Edit, "", kRightX + 120, 178, 36, 14, true, true},

    {IDC_STATIC, Kind::Label, "Start Addr:", kRightX, 202, 44, 10, true, false},
    {IDC_START_ADDR, Kind::DropList, "", kRightX + 46, 200, 36, 40, true, false},
    {IDC_STATIC, Kind::Label, "Delay(ms): ", kRightX + 90, 202, 44, 10, true, true},

    {IDC_LABEL_WAKE_COUNT, Kind::Label, "Test Num:", kRightX, 226, 40, 10, true, true},
    {IDC_WAKE_COUNT, Kind::Edit, "", kRightX + 42, 224, 50, 14, true, true},
    {IDC_WAKE_TEST, Kind::Push, kWakeUpTestCaption, kRightX + 98, 224, 70, 14, true, true},
    {IDC_STATIC, Kind::Label, "Test Result File Path:", kRightX, 244, 90, 10, true, true},
    {IDC_WAKE_PATH, Kind::ReadOnlyEdit, "", kRightX, 256, 230, 14, true, true},
    {IDC_WAKE_OPEN, Kind::Push, "Open Result", kRightX + 234, 256, 60, 14, true, true},
};

}  // namespace

// The view points at static storage, so it stays valid for the whole run and its length follows
// the table.
std::span<const ControlDef> Controls() {
    return kControls;
}

}  // namespace regedit
