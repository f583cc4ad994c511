#include "sim/chips/AdcPages.h"

#include "chip/ChipConstants.h"

namespace sim {

namespace adc = chip::adc;

bool AdcPages::setMode(std::uint8_t mode) {
    const std::uint8_t rate = mode & 0x0F;
    if ((mode & adc::kModeMarker) != adc::kModeMarker || rate < adc::kLowestRate ||
        rate > adc::kHighestRate) {
        return false;
    }
    sampling_ = ((mode >> 4) & 0x03) == adc::kSampling;
    rate_ = rate;
    restart();
    return true;
}

void AdcPages::restart() {
    frame_ = 1;
    segment_ = 1;
    page_ = 1;
}

std::vector<std::uint8_t> AdcPages::nextPage() {
    std::vector<std::uint8_t> out(adc::kPageLength, 0);
    out[2] = rate_;
    out[3] = static_cast<std::uint8_t>(frame_);
    out[4] = static_cast<std::uint8_t>(segment_);
    out[5] = static_cast<std::uint8_t>(page_);
    // Samples that change with every position, so a page read twice or out of place shows.
    for (std::size_t i = 0; i < adc::kPageData; ++i) {
        out[6 + i] = static_cast<std::uint8_t>(
            (frame_ * 31 + segment_ * 17 + page_ * 7 + static_cast<int>(i) * 13) & 0xFF);
    }
    if (++page_ > adc::kPages) {
        page_ = 1;
        if (++segment_ > adc::kSegments) {
            segment_ = 1;
            if (++frame_ > adc::kFrames) {
                frame_ = 1;
            }
        }
    }
    return out;
}

}  // namespace sim
