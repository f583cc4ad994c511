#pragma once

#include "rawdata/model/RawMatrix.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rawdata {

// How the self-capacitance views lay the channels out: over r = 3 or 4 display rows in an
// interleaved order, or in the two-row layout ("Left", "Right", and the keys under them). Every
// index is a slot of the tick's values: channels 0 .. n - 1, then the keys n .. n + k - 1.
struct SCapLayout {
    int rows = 2;  // 3 or 4; anything else is the two-row layout
    int channels = 0;
    int keys = 0;
    bool reverse = false;  // the "Right" row runs backwards

    bool TwoRow() const { return rows != 3 && rows != 4; }
    // n': n rounded up to a multiple of r (to an even number in the two-row layout).
    int Padded() const;
    // L: the layout columns 1 .. L.
    int Columns() const;
    // The display rows of channels (r, or 2 for "Left" and "Right").
    int ChannelRows() const { return TwoRow() ? 2 : rows; }
};

// The value slot the layout puts at display row q and column c (1 .. L); none outside the layout
// or past the 64 slots there are. In the three-row layout the second half starts at ceil(n'/2),
// so every channel is shown once.
std::optional<int> SCapSlotAt(const SCapLayout& layout, int q, int c);
// The channel shown there: the slot when it is one of the n channels.
std::optional<int> SCapChannelAt(const SCapLayout& layout, int q, int c);
// The two-row layout's key in column c (c <= k): its slot n + c - 1, where the tick stores it.
std::optional<int> SCapKeyAt(const SCapLayout& layout, int c);

// The number a channel or key is shown with: its entry of the channel-number table, or the default
// number when the entry is 255.
using SCapChannelNumbers = std::array<std::uint8_t, kMaxSCapValues>;
inline constexpr std::uint8_t kDefaultChannelNumber = 0xFF;

// One grid column: its caption and width.
struct SCapColumn {
    std::string caption;
    int width = 50;
    friend bool operator==(const SCapColumn&, const SCapColumn&) = default;
};

// The rows and columns of the three grids for a layout (the title column apart).
struct SCapGridShape {
    int differRows = 0;
    int rawRows = 0;
    int noiseRows = 0;
    std::vector<SCapColumn> differColumns;
    std::vector<SCapColumn> rawColumns;
    std::vector<SCapColumn> noiseColumns;  // ends with "Total avr"
};
inline constexpr int kSCapRowHeight = 20;

SCapGridShape SCapGridShapeOf(const SCapLayout& layout, const SCapChannelNumbers& numbers);

// The two-row layout's column caption: "%d/%d" of the Left and the Right channel's numbers.
std::string SCapTwoRowCaption(const SCapLayout& layout, const SCapChannelNumbers& numbers, int c);

}  // namespace rawdata
