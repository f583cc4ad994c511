#pragma once

#include "core/Records.h"

#include <cstdint>

// A drawing area; only its width and height matter to the mapping.
struct TouchArea {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Maps one chip position into a live view's drawing area as the panel record says, as offsets
// from the area's top-left corner. An empty coordinate (0xFFFF) passes through unscaled. In screen
// mode 0 the chip's x runs along the Rx channels and y along the Tx channels; in mode 1 the panel's
// maximum values scale, after the optional swap, from the chosen origin corner. Any other mode
// leaves the outputs as the caller set them. An axis whose divisor is zero is left unscaled rather
// than divided by zero. Always returns true.
bool MapTouchPoint(const PanelConf& panel, std::uint32_t x, std::uint32_t y, const TouchArea& area,
                   std::int32_t& outX, std::int32_t& outY);
