#pragma once

#include <cstdint>
#include <optional>

namespace rawdata {

// Colours of the window's grid cells, as RGB triples. A cell whose background or text colour is
// not set keeps the grid's own.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

struct CellColours {
    std::optional<Rgb> background;
    std::optional<Rgb> text;
    friend bool operator==(const CellColours&, const CellColours&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
// Trim values and trim rows.
inline constexpr Rgb kTrimColour{20, 50, 180};
// The node a recording follows.
inline constexpr Rgb kRecordNodeColour{0, 255, 0};
// A raw value outside the raw limits.
inline constexpr Rgb kOutsideColour{255, 0, 0};

// The differ shade of a mutual-capacitance cell: white at 0, paler to deeper red for positive and
// blue for negative values in steps of 5 counts; past 255 steps a dark shade with white text whose
// level wraps round (255 - steps/2 taken modulo 256).
CellColours DifferShade(std::int32_t differ);

// The shade of a self-capacitance differ or noise cell: as DifferShade in steps of 63 counts; a
// real value's step count is truncated.
CellColours SCapShade(double value);

// The shade of a bank view's differ cell: as DifferShade, with the dark level held at 0 instead
// of wrapping.
CellColours BankDifferShade(std::int32_t differ);

// The record node's cell, over any shade.
inline constexpr CellColours kRecordNodeCell{kRecordNodeColour, kBlack};

}  // namespace rawdata
