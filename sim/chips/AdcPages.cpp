/*
 * Plays a chip's ADC readout: setMode accepts a mode byte and starts at the first page, then each
 * nextPage call gives one page and moves on through pages, segments and frames. After the last
 * frame it begins again. A jump or a failed read can be scripted by read index, and each happens
 * once.
 */
#include "sim/chips/AdcPages.h"

#include "chip/ChipConstants.h"

namespace sim {

namespace adc = chip::adc;

// Bits 4 and 5 say whether sampling runs and the low nibble is the rate. A refused byte changes
// nothing, so a running sequence goes on.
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

// Positions count from 1 but reads from 0. A scripted jump or failure stays pending.
void AdcPages::restart() {
    frame_ = 1;
    segment_ = 1;
    page_ = 1;
    reads_ = 0;
}

void AdcPages::jumpAt(int index, int frame, int segment, int page) {
    jump_ = Jump{index, frame, segment, page};
}

void AdcPages::failReadAt(int index) {
    failAt_ = index;
}

namespace {

// For frame, segment and page 1 the first samples are 55, 68 and 81: 31 + 17 + 7, then 13 more
// each.
std::vector<std::uint8_t> pageBytes(std::uint8_t rate, int frame, int segment, int page) {
    std::vector<std::uint8_t> out(adc::kPageLength, 0);
    out[2] = rate;
    out[3] = static_cast<std::uint8_t>(frame);
    out[4] = static_cast<std::uint8_t>(segment);
    out[5] = static_cast<std::uint8_t>(page);
    // Samples that change with every position, so a page read twice or out of place shows.
    for (std::size_t i = 0; i < adc::kPageData; ++i) {
        out[6 + i] = static_cast<std::uint8_t>(
            (frame * 31 + segment * 17 + page * 7 + static_cast<int>(i) * 13) & 0xFF);
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AdcPages::nextPage() {
    const int index = reads_++;
    // The failed read gives its index back, so the retry gets the page that was due.
    if (failAt_ == index) {
        failAt_.reset();
        --reads_;
        return std::nullopt;
    }
    // The sequence continues from the new position and does not return.
    if (jump_ && jump_->index == index) {
        frame_ = jump_->frame;
        segment_ = jump_->segment;
        page_ = jump_->page;
        jump_.reset();
    }
    auto out = pageBytes(rate_, frame_, segment_, page_);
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
