/*
 * Turns a grid position into the text and colours of one self-capacitance cell. Column 0 gives a
 * row title; for other columns the row is mapped to a channel or key slot through the SCapLayout
 * lookups, and the value is read at that slot, so a position without a slot shows no figure.
 * Nothing is kept between calls: everything comes from the SCapViewData passed in, whose pointers
 * must be set for whatever values and settings the requested grid reads.
 */
#include "rawdata/scap/SCapCells.h"

#include "rawdata/model/LargestFigures.h"
#include "rawdata/model/TrimEntry.h"
#include "rawdata/noise/NoiseResultFile.h"

namespace rawdata {

namespace {

// Indexed by grid row, so the order must match the rows PickOf tells apart.
constexpr const char* kTwoRowTitles[] = {"Left", "Right", "KeyNO", "Key"};
// Indexed by raw-grid row in the order of the switch in RawRowOf; the count of seven is repeated
// in RawTitle and SCapWidestTexts.
constexpr const char* kTwoRowRawTitles[] = {"Left", "Ci", "Right", "Ci", "KeyNO", "Key", "Ci"};
constexpr int kKeyNumberRow = 2;  // differ and noise grids: "KeyNO", then "Key"
constexpr int kKeyValueRow = 3;

// Key numbers use these colours too: they are labels, not measurements, and take no shade.
const CellColours kEmpty{kWhite, kBlack};

// What a differ or noise grid row shows in column c: a channel's slot, a key's slot, or the key's
// number.
struct Pick {
    std::optional<int> slot;
    bool keyNumber = false;
};

// Outside the two-row layout each row is handed on as a channel row, and SCapChannelAt turns down
// those out of range.
Pick PickOf(const SCapLayout& layout, int c, int row) {
    if (!layout.TwoRow() || row < kKeyNumberRow) {
        return {SCapChannelAt(layout, row, c)};
    }
    if (row == kKeyNumberRow) {
        return {SCapKeyAt(layout, c), true};
    }
    if (row == kKeyValueRow) {
        return {SCapKeyAt(layout, c)};
    }
    return {};
}

// The slot must come from SCapKeyAt, as it indexes the settings directly. A key without a number
// of its own is counted from 1 after the channels: with 7 channels, slot 8 is key 2.
int KeyNumber(const SCapViewData& d, int slot) {
    const std::uint8_t entry = d.settings->numbers[static_cast<std::size_t>(slot)];
    return entry == kDefaultChannelNumber ? slot - d.layout.channels + 1 : entry;
}

std::string Title(const SCapLayout& layout, int row) {
    if (layout.TwoRow()) {
        return row >= 0 && row < 4 ? kTwoRowTitles[row] : "";
    }
    return row >= 0 && row < layout.rows ? std::to_string(row + 1) : "";
}

// A raw-grid row: the display row whose values it shows, and whether it is that row's Ci row.
struct RawRow {
    int q = -1;  // channel row 0/1, or 2 for the keys in the two-row layout
    bool ci = false;
    bool keyNumber = false;
};

// Outside the two-row layout a channel row takes two grid rows, the value and then its Ci, so row
// 3 gives q 1 with ci set. A default RawRow, its q at -1, stands for a row outside the grid.
RawRow RawRowOf(const SCapLayout& layout, int row) {
    if (!layout.TwoRow()) {
        if (row < 0 || row >= 2 * layout.rows) {
            return {};
        }
        return {row / 2, row % 2 == 1};
    }
    switch (row) {
        case 0:
            return {0, false};
        case 1:
            return {0, true};
        case 2:
            return {1, false};
        case 3:
            return {1, true};
        case 4:
            return {2, false, true};
        case 5:
            return {2, false};
        case 6:
            return {2, true};
        default:
            return {};
    }
}

std::string RawTitle(const SCapLayout& layout, int row) {
    if (layout.TwoRow()) {
        return row >= 0 && row < 7 ? kTwoRowRawTitles[row] : "";
    }
    const RawRow r = RawRowOf(layout, row);
    if (r.q < 0) {
        return {};
    }
    return r.ci ? std::string("Ci") : "Rd" + std::to_string(r.q + 1);
}

std::optional<int> RawSlot(const SCapLayout& layout, const RawRow& r, int c) {
    if (r.q < 0) {
        return std::nullopt;
    }
    return r.q == 2 ? SCapKeyAt(layout, c) : SCapChannelAt(layout, r.q, c);
}

}  // namespace

std::uint8_t SCapCiFromText(std::string_view text) {
    return TrimFromText(text, 255);
}

SCapCell SCapDifferCell(const SCapViewData& d, int column, int row) {
    if (column == 0) {
        return {Title(d.layout, row), {}};
    }
    const Pick p = PickOf(d.layout, column, row);
    if (!p.slot) {
        return {"", kEmpty};
    }
    if (p.keyNumber) {
        return {std::to_string(KeyNumber(d, *p.slot)), kEmpty};
    }
    const std::int32_t v = (*d.differ)[static_cast<std::size_t>(*p.slot)];
    return {std::to_string(v), SCapShade(v)};
}

SCapCell SCapNoiseCell(const SCapViewData& d, int column, int row) {
    // While the noise run lasts, the titles are blank as well and d.noise is not read.
    if (d.noiseRunning) {
        return {};
    }
    if (column == 0) {
        return {Title(d.layout, row), {}};
    }
    // The average sits one column past the layout's, where PickOf finds no slot, so it has to be
    // handled first. Only row 0 carries it.
    if (column == d.layout.Columns() + 1) {
        return {row == 0 ? FixedTwo(d.noiseAverage) : "", SCapShade(row == 0 ? d.noiseAverage : 0.0)};
    }
    const Pick p = PickOf(d.layout, column, row);
    if (!p.slot) {
        return {"", kEmpty};
    }
    if (p.keyNumber) {
        return {std::to_string(KeyNumber(d, *p.slot)), kEmpty};
    }
    const float v = (*d.noise)[static_cast<std::size_t>(*p.slot)];
    return {FixedTwo(v), SCapShade(v)};
}

SCapCell SCapRawCell(const SCapViewData& d, int column, int row) {
    if (column == 0) {
        return {RawTitle(d.layout, row), {}};
    }
    const RawRow r = RawRowOf(d.layout, row);
    // The text of the Ci rows in the trim colour; no background of its own.
    const CellColours colours = row % 2 == 1 ? CellColours{std::nullopt, kTrimColour} : CellColours{};
    const auto slot = RawSlot(d.layout, r, column);
    if (!slot) {
        return {"", colours};
    }
    // This row holds a key's slot just as the value row does; without this test it would show the
    // key's raw value in place of its number.
    if (r.keyNumber) {
        return {std::to_string(KeyNumber(d, *slot)), colours};
    }
    if (r.ci) {
        // The same lookup decides which cells take an edit, so a Ci that cannot be edited is not
        // shown either.
        if (!SCapCiEntryAt(d.layout, d.settings->ciMode, column, row)) {
            return {"", colours};
        }
        return {std::to_string((*d.ci)[static_cast<std::size_t>(*slot)]), colours};
    }
    return {std::to_string((*d.raw)[static_cast<std::size_t>(*slot)]), colours};
}

// Returns candidates to be measured, not a single winner: the titles for column 0, otherwise the
// grid's extreme figure and the largest byte.
std::vector<std::string> SCapWidestTexts(SCapGrid grid, const SCapLayout& layout, int column) {
    std::vector<std::string> texts;
    if (column == 0) {
        const int rows = grid == SCapGrid::Raw ? (layout.TwoRow() ? 7 : 2 * layout.rows)
                                               : (layout.TwoRow() ? 4 : layout.rows);
        for (int row = 0; row < rows; ++row) {
            texts.push_back(grid == SCapGrid::Raw ? RawTitle(layout, row) : Title(layout, row));
        }
        return texts;
    }
    const int columns = layout.Columns();
    // The noise grid has one column more, for the average; a column past the end gives no texts.
    if (column > columns + (grid == SCapGrid::Noise ? 1 : 0)) {
        return texts;
    }
    switch (grid) {
        case SCapGrid::Differ:
            texts.push_back(std::to_string(kLowestDiffer));
            break;
        case SCapGrid::Raw:
            texts.push_back(std::to_string(kLargestRaw));
            break;
        case SCapGrid::Noise:
            texts.push_back(FixedTwo(kLargestNoise));
            break;
    }
    // Ci trims and the keys' numbers.
    texts.push_back(std::to_string(kLargestByte));
    return texts;
}

// Rows of values and key numbers have ci unset and give no entry. In a two-row layout of 4 columns
// with Ci mode 2, row 1 gives none in column 4, while the keys' Ci in row 6 is still looked up
// there.
std::optional<int> SCapCiEntryAt(const SCapLayout& layout, int ciMode, int column, int row) {
    const RawRow r = RawRowOf(layout, row);
    if (!r.ci) {
        return std::nullopt;
    }
    // Ci mode 2: the channel rows' last column shows no Ci.
    if (ciMode == 2 && r.q != 2 && column == layout.Columns()) {
        return std::nullopt;
    }
    return RawSlot(layout, r, column);
}

}  // namespace rawdata
