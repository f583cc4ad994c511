/*
 * Turns touch reports, live or logged as hex text, into a TouchFrame. Reports with a leading count
 * are described by shapeOf and read by decodeReport or, from a log line, by parseLine; there
 * bPointId decides whether a point's slot is its touch id or its order. Orvex data has no count,
 * so decodeOrvexRecords and parseOrvexLine walk its six-byte records and pass each to storeOrvex.
 * Log lines go through logBytes first. The live paths tolerate short data, while the log parsers
 * reject it.
 */
#include "protocol/PlainTouch.h"

#include "core/Records.h"
#include "core/TextUtils.h"
#include "protocol/ReferenceTouch.h"

#include <algorithm>
#include <vector>

using namespace comm_status;

namespace plaintouch {

namespace {

constexpr std::size_t kOrvexRecords = 10;
constexpr std::size_t kRecordBytes = 6;

struct Shape {
    std::size_t first;   // byte of the first point
    std::size_t stride;  // bytes a point
    bool extras;         // area and weight follow the four point bytes
};

// The second point thus starts at byte 5 in the Tarvo layout and at byte 8 in the other.
Shape shapeOf(Layout layout) {
    return layout == Layout::Tarvo ? Shape{1, 4, false} : Shape{2, 6, true};
}

// Twelve bits, the high four from the low nibble of the first byte: 0x43, 0x21 give 0x321 = 801,
// while the top two bits of 0x43 are event 1.
std::uint32_t xOf(const std::uint8_t* p) {
    return static_cast<std::uint32_t>((p[0] & 0x0F) << 8 | p[1]);
}
std::uint32_t yOf(const std::uint8_t* p) {
    return static_cast<std::uint32_t>((p[2] & 0x0F) << 8 | p[3]);
}
std::uint8_t idOf(const std::uint8_t* p) {
    return p[2] >> 4;
}
bool hasPosition(std::uint8_t event) {
    return event == kEventDown || event == kEventContact;
}

// One Orvex record into the frame by its touch id (id below 11).
void storeOrvex(const std::uint8_t* p, TouchFrame* frame) {
    // The id indexes the frame unchecked, so callers must have tested it against kTouchSlots.
    const std::uint8_t id = idOf(p);
    const std::uint8_t ev = p[0] >> 6;
    frame->event[id] = ev;
    // For other events only the event is stored; position, weight and area keep what the frame
    // held.
    if (hasPosition(ev)) {
        frame->position[id] = {xOf(p), yOf(p)};
        // Weight is the high nibble here, whereas the layouts with a count use the whole byte.
        frame->weight[id] = p[5] >> 4;
        frame->area[id] = p[4];
    }
}

std::size_t orvexLimit() {
    return std::min<std::size_t>(reftouch::maxPointsSetting(), kOrvexRecords);
}

}  // namespace

std::vector<std::uint8_t> logBytes(const std::string& line) {
    std::vector<std::string> pieces;
    SplitByBlank(line, pieces);
    std::vector<std::uint8_t> t;
    t.reserve(pieces.size());
    for (const auto& p : pieces) {
        // The log writes a blank after every byte, so the line ends in an empty piece.
        if (!p.empty()) {
            t.push_back(static_cast<std::uint8_t>(HexTextToInt(p)));
        }
    }
    return t;
}

CommStatus decodeReport(Layout layout, std::span<const std::uint8_t> report, TouchFrame* frame) {
    const Shape shape = shapeOf(layout);
    // Bytes past the end read as 0, so an empty report decodes as no points instead of reading out
    // of bounds.
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < report.size() ? report[i] : 0; };
    ResetTouchFrame(frame);
    std::uint8_t count = 0;
    if (layout == Layout::Tarvo) {
        count = at(0) & 0x03;
        frame->gesture = at(9) & 0xC0;
    } else {
        count = at(1) & 0x0F;
        frame->gesture = at(0);
        // A count equal to kTouchSlots still fits. The second reset removes the gesture already
        // stored, so a refused report leaves an empty frame.
        if (count >= kTouchSlots + 1) {
            ResetTouchFrame(frame);
            return kCommError;
        }
    }
    // This is the announced count, and it stays even if the loop ends early or skips points.
    frame->count = count;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t start = shape.first + shape.stride * k;
        // Two six-byte points need 2 + 12 = 14 bytes; a report of 13 yields the first point only.
        if (start + shape.stride > report.size()) {
            break;
        }
        const std::uint8_t* p = report.data() + start;
        std::size_t slot = k;
        if (g_PanelConf.bPointId) {
            slot = idOf(p);
            if (slot >= kTouchSlots) {
                // An id without a slot skips just this point, whereas parseLine refuses the whole
                // line for it.
                continue;
            }
            const std::uint8_t ev = p[0] >> 6;
            frame->event[slot] = ev;
            if (!hasPosition(ev)) {
                continue;
            }
        }
        // Without bPointId no event is stored and every point in the report is taken to have a
        // position.
        frame->position[slot] = {xOf(p), yOf(p)};
        if (shape.extras) {
            frame->area[slot] = p[4];
            frame->weight[slot] = p[5];
        }
    }
    return kOk;
}

void decodeOrvexRecords(std::span<const std::uint8_t> data, RawTouchCopy* raw, TouchFrame* frame) {
    // The division drops an incomplete last record: 13 bytes hold two.
    const std::size_t limit = std::min(orvexLimit(), data.size() / kRecordBytes);
    for (std::size_t k = 0; k < limit; ++k) {
        const std::uint8_t* p = data.data() + kRecordBytes * k;
        // The first id beyond the slots ends the list, and later records are not looked at.
        if (idOf(p) >= kTouchSlots) {
            break;
        }
        storeOrvex(p, frame);
        ++frame->count;
        // Appends behind what raw already holds, and neither raw nor frame is reset here, so the
        // caller must prepare both and leave room for up to 60 more bytes.
        std::copy_n(p, kRecordBytes, raw->bytes + raw->length);
        raw->length = static_cast<std::uint8_t>(raw->length + kRecordBytes);
    }
}

CommStatus parseLine(Layout layout, const std::string& line, TouchFrame* frame) {
    const Shape shape = shapeOf(layout);
    const auto t = logBytes(line);
    ResetTouchFrame(frame);
    // Guarantees the bytes the count is read from: one for Tarvo, two otherwise.
    if (t.size() < shape.first) {
        return kCommError;
    }
    const std::uint8_t count = layout == Layout::Tarvo ? (t[0] & 0x03) : (t[1] & 0x0F);
    // Checked before count is stored, so a line too short for its points is refused with the frame
    // still as reset.
    if (count >= kTouchSlots + 1 || t.size() < shape.first + shape.stride * count) {
        return kCommError;
    }
    frame->count = count;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* p = t.data() + shape.first + shape.stride * k;
        std::size_t slot = k;
        bool position = true;
        if (g_PanelConf.bPointId) {
            slot = idOf(p);
            if (slot >= kTouchSlots) {
                return kCommError;
            }
            const std::uint8_t ev = p[0] >> 6;
            frame->event[slot] = ev;
            position = hasPosition(ev);
        }
        if (!position) {
            frame->position[slot] = {kEmptyCoordinate, kEmptyCoordinate};
            continue;
        }
        frame->position[slot] = {xOf(p), yOf(p)};
        if (shape.extras) {
            // The log viewer shows the fifth byte from extra; area and weight are the live read's.
            frame->extra[slot] = p[4];
            frame->area[slot] = p[4];
            frame->weight[slot] = p[5];
        }
    }
    return kOk;
}

CommStatus parseOrvexLine(const std::string& line, TouchFrame* frame) {
    const auto t = logBytes(line);
    ResetTouchFrame(frame);
    // Only whole records are accepted; an empty line passes and gives a frame without points.
    if (t.size() % kRecordBytes != 0) {
        return kCommError;
    }
    const std::size_t limit = std::min(orvexLimit(), t.size() / kRecordBytes);
    for (std::size_t k = 0; k < limit; ++k) {
        const std::uint8_t* p = t.data() + kRecordBytes * k;
        if (idOf(p) >= kTouchSlots) {
            break;
        }
        storeOrvex(p, frame);
        // Follows the condition in storeOrvex, so extra is set exactly when area is.
        if (hasPosition(p[0] >> 6)) {
            frame->extra[idOf(p)] = p[4];
        }
        ++frame->count;
    }
    return kOk;
}

}  // namespace plaintouch
