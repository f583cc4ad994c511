/*
 * Computes the shrinking rectangles and colours that make up a block's background; it draws
 * nothing itself, and the fills must be painted in the order returned.
 */
#include "fwbuild/BlockGradient.h"

namespace {

int Component(double share) {
    return static_cast<int>(share * 255);
}

}  // namespace

std::vector<GradientFill> BlockGradient(const PixelRect& block, bool highlighted) {
    std::vector<GradientFill> fills;
    const int height = block.Height();
    // Also keeps the division by height below from meeting zero.
    if (height <= 0) {
        return fills;
    }
    PixelRect r = block.Deflated(1);
    while (!r.IsEmpty()) {
        // In a normal block 20 high, a rectangle of 18 rows has f = 0.1, so red is 0.53 x 255 =
        // 135.
        const double f = 1.0 - static_cast<double>(r.Height()) / height;
        if (highlighted) {
            const int redBlue = Component(0.8 * f + 0.2);
            fills.push_back({r, {redBlue, Component(0.4 * f + 0.6), redBlue}});
            ++r.left;
        } else {
            const int greenBlue = Component(0.35 * f + 0.5);
            fills.push_back({r, {Component(0.3 * f + 0.5), greenBlue, greenBlue}});
        }
        --r.bottom;
    }
    return fills;
}
