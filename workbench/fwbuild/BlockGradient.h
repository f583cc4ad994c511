#pragma once

#include "fwbuild/PixelGeometry.h"

#include <vector>

// The background of one function block, as a series of fills drawn one over the other: each fill
// covers the whole of a rectangle that starts one pixel inside the block and shrinks after every
// fill until it is empty, so the rows (and, when highlighted, the columns) painted last end the
// lightest.
//
// Before each fill f = 1 - (rectangle height) / (block height); a colour component is its product
// cut toward zero:
// - a normal block: red (0.3 f + 0.5) x 255, green and blue (0.35 f + 0.5) x 255; the rectangle
//   loses its bottom row after each fill (a grey-cyan vertical gradient);
// - a highlighted block: red and blue (0.8 f + 0.2) x 255, green (0.4 f + 0.6) x 255; the
//   rectangle loses its bottom row and its left column (a green corner gradient).
struct GradientFill {
    PixelRect rect;
    Rgb colour;
    bool operator==(const GradientFill&) const = default;
};

std::vector<GradientFill> BlockGradient(const PixelRect& block, bool highlighted);
