#pragma once

#include <cstdint>

namespace rawdata {

// The largest figures the window's grids show, as far as the chip can give them. The grids are
// made wide enough for these, so that no figure is ever shown cut:
// - a raw value is two bytes of a raw-data row;
// - a differ is a raw value less the base (an average of raw values): it reaches as far below 0;
// - a trim (Tx and Rx capacitance and offset, S-Cap Ci) and a channel or key number are a byte;
// - a pass rate is the share of the nodes inside their limits, at most 100 %;
// - a noise figure is the spread of a node's raw values, so it never has more digits before its
//   point than a raw value; it shows two decimals.
inline constexpr std::int32_t kLargestRaw = 65535;
inline constexpr std::int32_t kLowestDiffer = -kLargestRaw;
inline constexpr std::int32_t kLargestByte = 255;
inline constexpr float kLargestPassRate = 100.0f;
inline constexpr float kLargestNoise = 65535.5f;

}  // namespace rawdata
