#pragma once

#include "rawdata/model/CellColours.h"
#include "rawdata/model/RawMatrix.h"
#include "rawdata/scap/SCapLayout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rawdata {

// What the self-capacitance grids show: the differ grid, the raw grid with the Ci trims under the
// raw values, and the noise grid. Rows count from 0 below the title row; column 0 is the title
// column, columns 1 .. L the layout's. Cells of slots that hold no channel or key stay empty and
// white.

// The S-Cap page's settings the views follow.
struct SCapViewSettings {
    bool reverse = false;
    int ciMode = 1;  // 2: the last layout column shows no Ci
    SCapChannelNumbers numbers{};
};

// The values one picture of the views is drawn from.
struct SCapViewData {
    SCapLayout layout;
    const SCapValues* raw = nullptr;
    const SCapValues* differ = nullptr;
    const SCapNoise* noise = nullptr;
    const std::array<std::uint8_t, 128>* ci = nullptr;
    float noiseAverage = 0.0f;
    bool noiseRunning = false;
    const SCapViewSettings* settings = nullptr;
};

struct SCapCell {
    std::string text;
    CellColours colours;
    friend bool operator==(const SCapCell&, const SCapCell&) = default;
};

SCapCell SCapDifferCell(const SCapViewData& d, int column, int row);
SCapCell SCapRawCell(const SCapViewData& d, int column, int row);
SCapCell SCapNoiseCell(const SCapViewData& d, int column, int row);

// Texts as wide as the widest a column of a grid can show in a layout: the column of row titles
// its titles, a layout column its largest figures (of either sign) and numbers.
enum class SCapGrid { Differ, Raw, Noise };
std::vector<std::string> SCapWidestTexts(SCapGrid grid, const SCapLayout& layout, int column);

// The Ci entry a raw-grid cell shows and takes an edit for: only Ci cells that show a value.
std::optional<int> SCapCiEntryAt(const SCapLayout& layout, int ciMode, int column, int row);

// A typed Ci: a decimal number as far as it reads ("" and text that is no number give 0), limited to
// 0 .. 255 (a negative number is 0, never written as its low byte).
std::uint8_t SCapCiFromText(std::string_view text);

}  // namespace rawdata
