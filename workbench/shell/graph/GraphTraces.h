#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The paths the graph page records: one trace per point slot of a touch report, in pixels of the
// page's drawing area, with breaks between strokes. Plain data; the page and its statistics
// thread share it under the page's lock (GraphTouchState.h).

inline constexpr int kGraphPointTraces = 11;      // traces 0 to 10: point slots 0 to 10
inline constexpr int kGraphTraceRecords = 13;     // 11 and 12 carry only the grid's pens
inline constexpr int kGraphGridRecord = 11;       // dotted grey: draws the channel grid
inline constexpr int kGraphGridEraseRecord = 12;  // black: erases it
inline constexpr std::uint32_t kGraphTraceCapacity = 10000;
inline constexpr std::int32_t kGraphEmpty = 0xFFFF;

struct GraphPoint {
    std::int32_t x = kGraphEmpty;
    std::int32_t y = kGraphEmpty;
    bool operator==(const GraphPoint&) const = default;
};

// A point that separates two strokes: an empty slot in a report.
inline bool IsGraphBreak(const GraphPoint& p) {
    return p.x == kGraphEmpty && p.y == kGraphEmpty;
}

struct GraphTrace {
    std::uint32_t count = 0;         // points stored, at most kGraphTraceCapacity
    std::uint32_t drawn = 0;         // where the next paint continues the line
    std::vector<GraphPoint> points;  // kGraphTraceCapacity entries for point traces, none otherwise
    std::uint32_t colour = 0;        // 0xRRGGBB
    bool dotted = false;

    void Empty() { count = drawn = 0; }
    // A full trace starts again with p as its first point.
    void Append(GraphPoint p);
    const GraphPoint& Last() const { return points[count - 1]; }
};

// The 13 records with their colours; the point traces start empty.
class GraphTraces {
public:
    GraphTraces();

    GraphTrace& operator[](int record) { return m_records[static_cast<std::size_t>(record)]; }
    const GraphTrace& operator[](int record) const { return m_records[static_cast<std::size_t>(record)]; }

    // Empties traces 0 to 10.
    void EmptyAll();

private:
    std::array<GraphTrace, kGraphTraceRecords> m_records;
};

// The number of point slots a report is taken from and drawn for: the panel's maximum, never more
// than there are traces whatever the panel record holds.
int GraphSlotCount(std::uint32_t nMaxPoints);
