/*
 * Decodes touch points in the four-byte reference layout, either from a report that may be cut
 * short or from a logged text line. The panel setting bPointId decides in both whether a point
 * goes to the slot of its touch id or to the slot of its arrival order. The report decoder skips
 * what it can't use and leaves count, gesture and clearing to its caller, whereas the line parser
 * resets the frame, fills these in and rejects bad input.
 */
#include "protocol/ReferenceTouch.h"

#include "core/Records.h"
#include "core/TextUtils.h"

#include <algorithm>
#include <vector>

namespace reftouch {

std::uint32_t maxPointsSetting() {
    return std::min<std::uint32_t>(g_PanelConf.nMaxPoints, kTouchSlots);
}

std::uint8_t xorOf(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) {
        x ^= b;
    }
    return x;
}

void decodePoints(std::span<const std::uint8_t> report, std::size_t pointsEnd, std::size_t stride,
                  std::uint8_t count, TouchFrame* frame) {
    pointsEnd = std::min(pointsEnd, report.size());
    // A point needs only its own four bytes, not the whole stride, so the last one may end right
    // at pointsEnd.
    const auto fits = [&](std::size_t i) { return kFirstPoint + stride * i + 4 <= pointsEnd; };
    if (g_PanelConf.bPointId) {
        for (std::size_t i = 0; i < count && fits(i); ++i) {
            const std::uint8_t* p = report.data() + kFirstPoint + stride * i;
            const std::uint8_t id = p[2] >> 4;
            // The id nibble can reach 15 but there are 11 slots; a larger id would write past the
            // arrays.
            if (id >= kTouchSlots) {
                continue;
            }
            const std::uint8_t ev = p[0] >> 6;
            frame->event[id] = ev;
            // For other events the slot keeps the position it had. As an example, bytes 81 23 34
            // 56 give event 2, id 3, X 0x123 and Y 0x456.
            if (ev == kEventDown || ev == kEventContact) {
                frame->position[id] = {static_cast<std::uint32_t>((p[0] & 0x0F) << 8 | p[1]),
                                       static_cast<std::uint32_t>((p[2] & 0x0F) << 8 | p[3])};
            }
        }
        return;
    }
    // Without ids, count is capped to the slots, and all 16 bits of each pair are taken as the
    // coordinate.
    const std::size_t n = std::min<std::size_t>(count, maxPointsSetting());
    for (std::size_t i = 0; i < n && fits(i); ++i) {
        const std::uint8_t* p = report.data() + kFirstPoint + stride * i;
        frame->position[i] = {static_cast<std::uint32_t>(p[0] << 8 | p[1]),
                              static_cast<std::uint32_t>(p[2] << 8 | p[3])};
    }
}

CommStatus parseLine(const std::string& line, std::size_t stride, TouchFrame* frame) {
    std::vector<std::string> pieces;
    SplitByBlank(line, pieces);
    std::vector<std::uint8_t> t;
    t.reserve(pieces.size());
    for (const auto& p : pieces) {
        t.push_back(static_cast<std::uint8_t>(HexTextToInt(p)));
    }
    // Returns before the reset, so a line too short for the header leaves the frame untouched.
    if (t.size() < kFirstPoint) {
        return comm_status::kCommError;
    }
    const std::uint8_t count = t[3] & 0x0F;
    const std::uint8_t gesture = t[4];
    ResetTouchFrame(frame);
    if (count >= 12) {
        return comm_status::kCommError;
    }
    // With stride 6 and count 2 at least 5 + 6 + 4 = 15 tokens are needed. The count test comes
    // first because count - 1u would wrap at zero.
    if (count > 0 && t.size() < kFirstPoint + stride * (count - 1u) + 4) {
        return comm_status::kCommError;
    }
    frame->count = count;
    frame->gesture = gesture;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = t.data() + kFirstPoint + stride * i;
        if (g_PanelConf.bPointId) {
            const std::uint8_t id = p[2] >> 4;
            if (id >= kTouchSlots) {
                // Points stored before the bad id stay in the frame, as do count and gesture.
                return comm_status::kCommError;
            }
            const std::uint8_t ev = p[0] >> 6;
            frame->event[id] = ev;
            frame->extra[id] = (p[0] >> 2) & 0x0F;
            if (ev == kEventDown || ev == kEventContact) {
                frame->position[id] = {static_cast<std::uint32_t>((p[0] & 0x0F) << 8 | p[1]),
                                       static_cast<std::uint32_t>((p[2] & 0x0F) << 8 | p[3])};
            } else {
                frame->position[id] = {kEmptyCoordinate, kEmptyCoordinate};
            }
        } else {
            frame->position[i] = {static_cast<std::uint32_t>(p[0] << 8 | p[1]),
                                  static_cast<std::uint32_t>(p[2] << 8 | p[3])};
        }
    }
    return comm_status::kOk;
}

}  // namespace reftouch
