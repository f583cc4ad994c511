/*
 * Turns a matrix into the percentage of nodes inside two limits, and a percentage into a lamp
 * state.
 */
#include "rawdata/model/PassRates.h"

namespace rawdata {

float PassRate(const RawMatrix& values, std::uint32_t tx, std::uint32_t rx, std::int32_t minimum,
               std::int32_t maximum) {
    if (tx == 0 || rx == 0) {
        return 100.0f;
    }
    std::uint32_t above = 0;
    std::uint32_t below = 0;
    for (std::uint32_t r = 0; r < tx && r < kMaxChannels; ++r) {
        for (std::uint32_t c = 0; c < rx && c < kMaxChannels; ++c) {
            const std::int32_t v = values[r][c];
            above += v > maximum ? 1 : 0;
            below += v < minimum ? 1 : 0;
        }
    }
    // With 10 by 10 nodes, 3 above and 2 below, this gives (1 - 5/100) * 100 = 95.
    return (1.0f - static_cast<float>(above + below) / static_cast<float>(tx * rx)) * 100.0f;
}

std::uint8_t PassLampState(float rate, std::int32_t range) {
    // A negative rate or a range of 0 gives 1.
    return rate >= 0.0f && rate < static_cast<float>(range) ? 0 : 1;
}

}  // namespace rawdata
