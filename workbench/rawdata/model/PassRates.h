#pragma once

#include "rawdata/model/RawMatrix.h"

#include <cstdint>

namespace rawdata {

// The share of the used nodes (tx by rx) whose value lies within [minimum, maximum], in percent;
// values equal to a limit count as inside.
float PassRate(const RawMatrix& values, std::uint32_t tx, std::uint32_t rx, std::int32_t minimum,
               std::int32_t maximum);

// A pass lamp: 0 (failing) while 0 <= rate < range, else 1; the range is a percentage.
std::uint8_t PassLampState(float rate, std::int32_t range);

}  // namespace rawdata
