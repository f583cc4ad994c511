/*
 * Works out which value slot each cell of the self-capacitance grids stands for, and the rows,
 * captions and column widths of those grids. The channel count is first rounded up to whole
 * columns; SCapSlotAt places slots on that padded count, and SCapChannelAt then drops the ones
 * that padding added. Keys follow directly after the real channels.
 */
#include "rawdata/scap/SCapLayout.h"

#include <algorithm>

namespace rawdata {

namespace {

constexpr int kChannelColumnWidth = 50;
constexpr int kNoiseColumnWidth = 45;
constexpr int kTwoRowNoiseColumnWidth = 55;
constexpr int kTotalColumnWidth = 70;
constexpr const char* kTotalCaption = "Total avr";

// An entry outside the table, or one left at the default number, gives the fallback.
int NumberOf(const SCapChannelNumbers& numbers, int entry, int fallback) {
    if (entry < 0 || entry >= kMaxSCapValues ||
        numbers[static_cast<std::size_t>(entry)] == kDefaultChannelNumber) {
        return fallback;
    }
    return numbers[static_cast<std::size_t>(entry)];
}

}  // namespace

// Rounds up to a full last column: 7 channels in two rows give 8. Outside the two-row layout rows
// is a divisor and must not be 0.
int SCapLayout::Padded() const {
    const int n = std::clamp(channels, 0, kMaxSCapValues);
    const int step = TwoRow() ? 2 : rows;
    return (n + step - 1) / step * step;
}

int SCapLayout::Columns() const {
    return Padded() / (TwoRow() ? 2 : rows);
}

std::optional<int> SCapSlotAt(const SCapLayout& layout, int q, int c) {
    const int L = layout.Columns();
    if (c < 1 || c > L || q < 0 || q >= layout.ChannelRows()) {
        return std::nullopt;
    }
    const int np = layout.Padded();
    int slot = 0;
    if (layout.TwoRow()) {
        // With np 8, the right row runs through slots 4 to 7, or 7 down to 4 when reversed.
        slot = q == 0 ? c - 1 : layout.reverse ? np - c : np / 2 + c - 1;
    } else if (layout.rows == 4) {
        // Rows 0 and 2 take the even and odd slots of the first half, rows 1 and 3 those of the
        // second. With np 16, row 3 of column 2 is 8 + 2 + 1 = 11.
        static constexpr int kHalf[] = {0, 1, 0, 1};
        static constexpr int kOdd[] = {0, 0, 1, 1};
        slot = kHalf[q] * (np / 2) + 2 * (c - 1) + kOdd[q];
    } else {
        // The odd positions continue where the even ones end: ceil(n'/2), not n'/2, which would
        // show one channel twice and the last never.
        const int m = 3 * (c - 1) + q;
        // With np 9, position 7 gives 5 + 3 = 8, the last slot, and position 8 gives 4.
        slot = m % 2 == 0 ? m / 2 : (np + 1) / 2 + (m - 1) / 2;
    }
    if (slot < 0 || slot >= kMaxSCapValues) {
        return std::nullopt;
    }
    return slot;
}

// Padded slots must be dropped here because keys start at that index: with 7 channels, slot 7 is
// the first key, not a channel.
std::optional<int> SCapChannelAt(const SCapLayout& layout, int q, int c) {
    const auto slot = SCapSlotAt(layout, q, c);
    if (!slot || *slot >= layout.channels) {
        return std::nullopt;
    }
    return slot;
}

std::optional<int> SCapKeyAt(const SCapLayout& layout, int c) {
    if (!layout.TwoRow() || c < 1 || c > layout.keys || c > layout.Columns()) {
        return std::nullopt;
    }
    // Counts from the real channel count, not the padded one.
    const int slot = layout.channels + c - 1;
    if (slot >= kMaxSCapValues) {
        return std::nullopt;
    }
    return slot;
}

std::string SCapTwoRowCaption(const SCapLayout& layout, const SCapChannelNumbers& numbers, int c) {
    const int half = layout.Padded() / 2;
    return std::to_string(NumberOf(numbers, c - 1, c)) + "/" +
           std::to_string(NumberOf(numbers, half + c - 1, half + c));
}

SCapGridShape SCapGridShapeOf(const SCapLayout& layout, const SCapChannelNumbers& numbers) {
    SCapGridShape shape;
    const int L = layout.Columns();
    if (layout.TwoRow()) {
        shape.differRows = 4;
        shape.rawRows = 7;
        shape.noiseRows = 4;
    } else {
        shape.differRows = layout.rows;
        shape.rawRows = 2 * layout.rows;
        shape.noiseRows = layout.rows;
    }
    for (int c = 1; c <= L; ++c) {
        if (layout.TwoRow()) {
            const std::string caption = SCapTwoRowCaption(layout, numbers, c);
            shape.differColumns.push_back({caption, kChannelColumnWidth});
            shape.rawColumns.push_back({caption, kChannelColumnWidth});
            shape.noiseColumns.push_back({caption, kTwoRowNoiseColumnWidth});
        } else {
            const std::string caption = std::to_string(c);
            shape.differColumns.push_back({caption, kChannelColumnWidth});
            shape.rawColumns.push_back({caption, kChannelColumnWidth});
            shape.noiseColumns.push_back({caption, kNoiseColumnWidth});
        }
    }
    // Must stay the last column, at Columns() + 1, where SCapNoiseCell puts the average.
    shape.noiseColumns.push_back({kTotalCaption, kTotalColumnWidth});
    return shape;
}

}  // namespace rawdata
