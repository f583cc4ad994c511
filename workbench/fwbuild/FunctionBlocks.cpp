/*
 * Maps a block number to its texts, its switch key and the state of the eight sub-function
 * controls. The functions keep no state: the control lists are built anew for each call, and the
 * caller applies them to the page.
 */
#include "fwbuild/FunctionBlocks.h"

#include "fwbuild/ConfHexIni.h"
#include "fwbuild/ParamControls.h"

namespace fnblocks {

using namespace paramdlg;

namespace {

// Blocks 3 and 7: every control shown, the check boxes as unused placeholders, the two labels
// naming the block's values.
SubFunctions ValuesShown(std::string_view first, std::string_view second) {
    constexpr std::string_view kPlaceholder = "Subfunction";
    return {{
        {IDC_SUB_CHECK_1, true, kPlaceholder, false},
        {IDC_SUB_CHECK_2, true, kPlaceholder, false},
        {IDC_SUB_CHECK_3, true, kPlaceholder, false},
        {IDC_SUB_CHECK_4, true, kPlaceholder, false},
        {IDC_SUB_LABEL_1, true, first, std::nullopt},
        {IDC_SUB_LABEL_2, true, second, std::nullopt},
        {IDC_SUB_EDIT_1, true, std::nullopt, std::nullopt},
        {IDC_SUB_EDIT_2, true, std::nullopt, std::nullopt},
    }};
}

}  // namespace

// A number outside 1 to 8 makes at() throw std::out_of_range; 0 does too, because -1 becomes a
// huge index.
const BlockDef& Block(int number) {
    return kBlocks.at(static_cast<std::size_t>(number - 1));
}

std::optional<std::string_view> SwitchKey(int number) {
    // The switches stand in block order from block 2 on.
    if (number < 2 || number > kBlockCount) {
        return std::nullopt;
    }
    // Block 2 takes index 0, "GESTURE_FUNC", and block 8 takes index 6, "POINT_ID_PROC".
    return confhex::kFuncKeys[static_cast<std::size_t>(number - 2)];
}

SubFunctions AllHidden() {
    SubFunctions controls{};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // Text and enabled state stay unset, so hiding a control leaves both as they were.
        controls[i] = {kSubFunctionControls[i], false, std::nullopt, std::nullopt};
    }
    return controls;
}

SubFunctions SubFunctionsOf(int number) {
    switch (number) {
        case 2: {
            SubFunctions controls = AllHidden();
            // Only the first entry is replaced; the other seven stay hidden.
            controls[0] = {IDC_SUB_CHECK_1, true, "Support more gesture ", true};
            return controls;
        }
        case 3:
            return ValuesShown("X_Maximum_Pixel:", "Y_Maximum_Pixel:");
        case 7:
            return ValuesShown("Peak_Value_Min:", "Diff_Value_Over_Num:");
        default:
            return AllHidden();
    }
}

}  // namespace fnblocks
