#pragma once

#include "chip/ChipConstants.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rawdata {

// What the M-Cap application page's lists and buttons mean, without the widgets.

// The limit and range boxes. Each is a combo box with an edit: a list entry gives its value by its
// index (the stored entries read the same), a typed text is read as "%d" reads it.
enum class LimitBox { RawHigh, RawLow, DifferHigh, DifferLow, Range };

// The entries each box is filled with: "9500".."8000"; "7000".."6000"; "50".."450" by 50;
// "-200".."50" by 50; "10%".."100%" by 10.
struct LimitBoxList {
    int first;
    int step;
    int count;
    bool percent;
};
LimitBoxList ListOf(LimitBox box);

// The value of list entry `selection`: (19 - s) x 500, (14 - s) x 500, (s + 1) x 50, (s - 4) x 50,
// (s + 1) x 10.
std::int32_t SelectionValue(LimitBox box, int selection);

// The value a selection change takes from a box: its entry's when it has one selected, else its
// text read as "%d", an empty text giving the box's default (9500, 7000, 50, -200, 90) and a text
// that is no number 0.
std::int32_t TakenValue(LimitBox box, std::optional<int> selection, std::string_view text);

// An edit change of a limit pair: both texts read as "%d" (a text that is no number gives 0) when
// both are non-empty; none otherwise.
struct LimitPair {
    std::int32_t high;
    std::int32_t low;
};
std::optional<LimitPair> EditedPair(std::string_view highText, std::string_view lowText);

// An edit change of a range box: a non-empty text that begins with a number gives that number
// ("85%" gives 85); none otherwise, and the range stays.
std::optional<std::int32_t> EditedRange(std::string_view text);

// The "Num:" list of the record controls: "100" to "5000" by 100, and the frames a selection records.
inline constexpr int kRecordNumEntries = 50;
constexpr int RecordFramesOf(int selection) {
    return (selection + 1) * 100;
}

// The "Modified Data" / "Unmodified Data" button: the chip's data-mode register (9 for the first
// protocol, the plain map's 0xEA for the others) and the value a press writes: 0 while the caption is exactly
// "Modified Data", 1 otherwise. The caption shows the other text once the write succeeded.
struct DataModeWrite {
    std::uint8_t reg;
    std::uint8_t value;
    const char* nextCaption;
};
inline constexpr const char* kModifiedDataCaption = "Modified Data";
inline constexpr const char* kUnmodifiedDataCaption = "Unmodified Data";
DataModeWrite DataModeWriteFor(std::string_view caption, std::uint32_t protocolIndex);

// The "Differ Max" / "Stop differ Max" button: the hold it switches to and the caption that follows.
struct DifferMaxToggle {
    std::uint32_t hold;
    const char* nextCaption;
};
inline constexpr const char* kDifferMaxCaption = "Differ Max";
inline constexpr const char* kStopDifferMaxCaption = "Stop differ Max";
DifferMaxToggle DifferMaxToggleFor(std::string_view caption);

}  // namespace rawdata
