#pragma once

#include "shell/graph/GraphTouchState.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace platform {
class Clock;
}

// The line test, the linearity test and the timing statistics of the graph page, judged on the
// path of the first touch point (trace 0).

// Distance of p from the line through a and b; 0 when a and b coincide or p is one of them.
double PointLineDistance(GraphPoint a, GraphPoint b, GraphPoint p);

enum class GraphLamp { Line, Linearity };

// How the statistics reach time and the page. tick gives the millisecond tick; wait lets time pass
// (the pass is not holding the lock then); setLamp and setText hand a lamp state or the text of
// the statistics field to the GUI thread and must not wait for it.
struct GraphStatisticsHooks {
    std::function<std::int64_t()> tick;
    std::function<void(std::int64_t ms)> wait;
    std::function<void(GraphLamp lamp, std::uint8_t state)> setLamp;
    std::function<void(const std::string& text)> setText;
};

// The statistics machine. A stroke is watched while the page reports a touch and judged when the
// touch ends; the lamps turn green again a second after the latest report.
//
// A Pass looks at the shared state at one moment. It has something to do only after the page
// changed the state (a report, emptied traces, an edited limit) and at two moments of time: while a
// touch lasts, when the gap since its latest report first exceeds the line test's time (the gap
// test fails then), and a second after the latest report (the lamps go green, the stroke is
// forgotten). Between them a pass would change nothing, so the thread sleeps (WaitForWork).
class GraphStatistics {
public:
    GraphStatistics(GraphTouchState& state, const GraphTestLimits& limits, GraphStatisticsHooks hooks);

    void Pass();
    // Sleeps on clock until the page changes the state, the next moment a pass has something to do
    // (none: no such moment) or stop is requested. The clock's time is the machine's tick.
    void WaitForWork(platform::Clock& clock, const std::stop_token& stop);

    // Passes made so far.
    std::uint64_t Passes() const { return m_passes.load(); }
    // True while the thread sleeps having looked at the state as it is and with no moment of work
    // come by now: a pass now would change nothing.
    bool Settled() const;

private:
    // The next tick, after `now`, at which a pass has something to do without a new report.
    std::optional<std::int64_t> NextWorkTick(std::int64_t now) const;
    void WhileTouching(std::unique_lock<std::mutex>& lock, std::int64_t now);
    void AfterTouch(std::int64_t now);
    void CheckLinearity();
    void SetLamp(GraphLamp lamp, std::uint8_t state);

    GraphTouchState& m_state;
    const GraphTestLimits& m_limits;
    GraphStatisticsHooks m_hooks;

    bool m_lineOk = true;
    bool m_linOk = true;
    std::uint32_t m_s = 0;  // first index of the stroke; 0 = not yet known
    std::uint32_t m_n = 0;  // last index of the stroke; 0 = not yet known
    std::int64_t m_t0 = 0;  // tick at the stroke's start; 0 = none
    std::int64_t m_t1 = 0;  // tick of its latest counted report; 0 = none
    std::int64_t m_minI = 10000;
    std::int64_t m_maxI = 0;
    std::int64_t m_prevTick = 0;
    std::uint32_t m_lastCount = 0;
    std::atomic<std::uint64_t> m_passes{0};
    // Under the state's mutex: the state's generation the latest pass looked at, the moment the
    // next pass is due, and whether the thread sleeps in WaitForWork.
    std::uint64_t m_seenGeneration = 0;
    std::optional<std::int64_t> m_workTick;
    bool m_sleeping = false;
};

// The page's statistics thread: a pass of the machine, then sleep until there is work for the
// next, until stop is requested. Returns 0 when it ends.
int GraphStatisticsThread(GraphStatistics& machine, platform::Clock& clock, std::stop_token stop);
