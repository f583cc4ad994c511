/*
 * Sets up the trace records and fills or empties them. Storage is allocated once in the
 * constructor; emptying resets the counters and leaves old points in place, so count alone tells
 * which are valid.
 */
#include "shell/graph/GraphTraces.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kColours[kGraphTraceRecords] = {
    0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xB400B4,
    0xB4B400, 0x00B4B4, 0x787878, 0x787800, 0x323232, 0x000000,
};

}  // namespace

void GraphTrace::Append(GraphPoint p) {
    if (count >= kGraphTraceCapacity) {
        Empty();
    }
    points[count++] = p;
}

GraphTraces::GraphTraces() {
    for (int i = 0; i < kGraphTraceRecords; ++i) {
        GraphTrace& trace = (*this)[i];
        trace.colour = kColours[i];
        trace.dotted = i == kGraphGridRecord;
        if (i < kGraphPointTraces) {
            trace.points.resize(kGraphTraceCapacity);
        }
    }
}

void GraphTraces::EmptyAll() {
    for (int i = 0; i < kGraphPointTraces; ++i) {
        (*this)[i].Empty();
    }
}

int GraphSlotCount(std::uint32_t nMaxPoints) {
    // Compared as unsigned before the cast, so 4000000000 gives 11 rather than a negative int.
    return static_cast<int>(std::min<std::uint32_t>(nMaxPoints, kGraphPointTraces));
}
