/*
 * Turns a signed cell value into a background and text colour. Each public function scales the
 * magnitude to shade steps and passes the sign separately to Shade, which picks the pale or the
 * dark range and lets the level wrap or stop at 0.
 */
#include "rawdata/model/CellColours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rawdata {

namespace {

enum class Dark { Wrap, Clamp };

// steps: the magnitude in shade steps; positive for red, else blue.
CellColours Shade(bool zero, bool positive, std::uint32_t steps, Dark dark) {
    if (zero) {
        return {kWhite, kBlack};
    }
    if (steps <= 255) {
        const auto c = static_cast<std::uint8_t>(255 - steps);
        return {positive ? Rgb{255, c, c} : Rgb{c, c, 255}, kBlack};
    }
    const std::int64_t level = 255 - static_cast<std::int64_t>(steps / 2);
    // The remainder of a negative number is negative in C++, hence the added 256: a differ of 2560
    // is 512 steps, level -1, shown as 255.
    const auto d = dark == Dark::Wrap ? static_cast<std::uint8_t>(((level % 256) + 256) % 256)
                                      : static_cast<std::uint8_t>(std::max<std::int64_t>(level, 0));
    return {positive ? Rgb{d, 0, 0} : Rgb{0, 0, d}, kWhite};
}

std::uint32_t Magnitude(std::int32_t v) {
    // Widened first, because the absolute value of the lowest 32-bit integer does not fit in 32
    // bits.
    return static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(v)));
}

}  // namespace

CellColours DifferShade(std::int32_t differ) {
    // The step count is kept in 16 bits.
    const auto steps = static_cast<std::uint16_t>(Magnitude(differ) / 5);
    return Shade(differ == 0, differ > 0, steps, Dark::Wrap);
}

CellColours SCapShade(double value) {
    const double steps = std::fabs(value) / 63.0;
    // Capped at a value that fits in 32 bits, since converting a larger or non-finite double is
    // undefined.
    const auto whole = static_cast<std::uint32_t>(std::isfinite(steps) ? std::min(steps, 4.0e9) : 4.0e9);
    return Shade(value == 0.0, value > 0, whole, Dark::Wrap);
}

CellColours BankDifferShade(std::int32_t differ) {
    return Shade(differ == 0, differ > 0, Magnitude(differ) / 5, Dark::Clamp);
}

}  // namespace rawdata
