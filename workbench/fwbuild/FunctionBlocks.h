#pragma once

#include <array>
#include <optional>
#include <string_view>

// The firmware's optional functions as the parameter page's diagram shows them: eight blocks,
// numbered 1 to 8 from the top, each with the text drawn in it, the short name the page shows
// once it is selected, the help text shown while the pointer is over it, and the switch it has in
// section "Func" of Conf_Hex.ini (block 1, "TP Order", has none: it opens the pin-order editor).
//
// Each block has a routine, run when it is selected: it shows, hides, labels and enables the
// page's eight sub-function controls, and sets the Enable/Disable radios from the block's switch.
namespace fnblocks {

inline constexpr int kBlockCount = 8;
inline constexpr int kTpOrder = 1;

struct BlockDef {
    std::string_view name;
    std::string_view shortName;
    std::string_view description;
};

// Texts as the firmware's engineers gave them, blanks and spellings included.
inline constexpr std::array<BlockDef, kBlockCount> kBlocks = {{
    {"TP Order", "TP Oeder", "TP order"},
    {"Gesture", "Gesture", "zoom in  and  zoom out"},
    {"Auto Mapping", "Mapping", " "},
    {"Liftup Filter", "Lift up filter", "Filter when finger lifts up, to avoid broken line"},
    {"Water Clear", "Water clear", "To clear the fault touch caused by sweeping out water"},
    {"Point Filter", "Point filter", "dgkjhgfdsjkl;'lkjhgfdhjk"},
    {"Big Area", "Big area", " 5623+63"},
    {"Point ID", "Point ID", "point ID process add 20100204,already compile into library"},
}};

inline constexpr std::string_view kNoOperation = "No operation";
inline constexpr std::string_view kSelectedPrefix = "Current Selected Function: ";

// True for the block numbers 1 to 8.
constexpr bool IsBlock(int number) {
    return number >= 1 && number <= kBlockCount;
}
// The block of number 1 to 8.
const BlockDef& Block(int number);
// The "Func" key of blocks 2 to 8; none for block 1 or any other number.
std::optional<std::string_view> SwitchKey(int number);

// What a routine does to one sub-function control: it is always shown or hidden; its text and
// whether it takes input change only where given.
struct SubFunction {
    int id;
    bool visible;
    std::optional<std::string_view> text;
    std::optional<bool> enabled;
    bool operator==(const SubFunction&) const = default;
};
using SubFunctions = std::array<SubFunction, 8>;

// The sub-function controls after the routine of block 1 to 8.
SubFunctions SubFunctionsOf(int number);
// Every sub-function control hidden (the page's start, and blocks 1, 4, 5, 6 and 8).
SubFunctions AllHidden();

}  // namespace fnblocks
