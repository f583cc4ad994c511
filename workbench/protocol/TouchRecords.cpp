/*
 * Gives a touch frame its starting values, at construction or on a later reset. The two states
 * differ in gesture and area, and only construction sets extra, so one can't stand in for the
 * other.
 */
#include "protocol/TouchRecords.h"

#include <algorithm>
#include <iterator>

TouchFrame::TouchFrame() : count(0), gesture(0) {
    std::fill(std::begin(weight), std::end(weight), std::uint8_t{0});
    std::fill(std::begin(area), std::end(area), std::uint8_t{0xFF});
    std::fill(std::begin(position), std::end(position), TouchPosition{kEmptyCoordinate, kEmptyCoordinate});
    // Zero would read as kEventDown, so an unused slot needs a value no event has.
    std::fill(std::begin(event), std::end(event), kNoEvent);
    std::fill(std::begin(extra), std::end(extra), std::uint8_t{0});
}

void ResetTouchFrame(TouchFrame* frame) {
    frame->count = 0;
    frame->gesture = kNoGesture;
    std::fill(std::begin(frame->weight), std::end(frame->weight), std::uint8_t{0});
    std::fill(std::begin(frame->area), std::end(frame->area), std::uint8_t{0});
    std::fill(std::begin(frame->position), std::end(frame->position),
              TouchPosition{kEmptyCoordinate, kEmptyCoordinate});
    std::fill(std::begin(frame->event), std::end(frame->event), kNoEvent);
}
