#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The records of one touch report. Their byte layouts are shared with the pages that receive
// them as one contiguous packet, so they are fixed here and checked below.

inline constexpr int kTouchSlots = 11;  // point slots in every record
inline constexpr std::uint32_t kEmptyCoordinate = 0xFFFF;
inline constexpr std::uint8_t kNoEvent = 0xFF;
inline constexpr std::uint8_t kNoGesture = 0xFF;

// Per-point events as the chips report them.
inline constexpr std::uint8_t kEventDown = 0;
inline constexpr std::uint8_t kEventUp = 1;
inline constexpr std::uint8_t kEventContact = 2;

struct TouchPosition {
    std::uint32_t x;
    std::uint32_t y;
};

struct TouchFrame {
    // A created frame (as opposed to a reset one): count 0, gesture 0, positions empty, area and
    // event 0xFF, extra 0. Weight is not used by the frames created this way; it starts at 0.
    TouchFrame();

    std::uint8_t count;
    std::uint8_t gesture;
    std::uint8_t weight[kTouchSlots];
    std::uint8_t area[kTouchSlots];
    TouchPosition position[kTouchSlots];
    std::uint8_t event[kTouchSlots];
    std::uint8_t extra[kTouchSlots];  // four further bits per point; a reset leaves them alone
};

inline constexpr int kRawTouchBytes = 299;

// The touch report as read from the chip: length bytes of it.
struct RawTouchCopy {
    std::uint8_t length;
    std::uint8_t bytes[kRawTouchBytes];
};

// One touch report as handed to the pages: the bytes, then the decoded frame.
struct TouchPacket {
    RawTouchCopy raw;
    TouchFrame frame;
};

static_assert(sizeof(TouchFrame) == 136);
static_assert(sizeof(RawTouchCopy) == 300);
static_assert(sizeof(TouchPacket) == 436);
static_assert(offsetof(TouchPacket, frame) == sizeof(RawTouchCopy));
static_assert(offsetof(TouchFrame, position) == 24);
static_assert(offsetof(TouchFrame, event) == 112);
static_assert(std::is_trivially_copyable_v<TouchPacket> && std::is_standard_layout_v<TouchPacket>);

// Empties a frame: count 0, gesture 0xFF, weight and area 0, positions 0xFFFF, events 0xFF.
// extra is left as it was.
void ResetTouchFrame(TouchFrame* frame);
