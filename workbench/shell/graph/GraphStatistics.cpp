#include "shell/graph/GraphStatistics.h"

#include "platform/Clock.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::int64_t kLampHoldMs = 1000;
constexpr std::int64_t kStrokeStartWaitMs = 2;
constexpr std::int64_t kTrimReach = 5;  // points looked at for a break at either end of a stroke

double Distance(GraphPoint a, GraphPoint b) {
    const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

double PointLineDistance(GraphPoint a, GraphPoint b, GraphPoint p) {
    if (a == b || p == a || p == b) {
        return 0.0;
    }
    if (a.x == b.x) {
        return std::fabs(static_cast<double>(p.x) - static_cast<double>(a.x));
    }
    const double k = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
    const double intercept = b.y - k * b.x;
    const double v = k * p.x - p.y + intercept;
    if (v > -0.0001 && v < 0.0001) {
        return 0.0;
    }
    return std::fabs(v) / std::sqrt(k * k + 1.0);
}

GraphStatistics::GraphStatistics(GraphTouchState& state, const GraphTestLimits& limits,
                                 GraphStatisticsHooks hooks)
    : m_state(state), m_limits(limits), m_hooks(std::move(hooks)) {}

void GraphStatistics::Pass() {
    std::unique_lock lock(m_state.mutex);
    // Taken first: a change made while the pass lets go of the lock is looked at by the next one.
    m_seenGeneration = m_state.generation;
    const std::int64_t now = m_hooks.tick();
    if (m_state.bTouching) {
        WhileTouching(lock, now);
    } else {
        AfterTouch(now);
    }

    if (m_hooks.tick() - m_state.dwLastPacketTick > kLampHoldMs) {
        SetLamp(GraphLamp::Line, 1);
        SetLamp(GraphLamp::Linearity, 1);
        m_state.nEndCount = 0;
        m_n = m_s = 0;
        m_maxI = m_t1 = m_t0 = 0;
    }
    // Counted from the moment this pass looked: one that came while it ran is still due.
    m_workTick = NextWorkTick(now);
    ++m_passes;
}

std::optional<std::int64_t> GraphStatistics::NextWorkTick(std::int64_t now) const {
    std::optional<std::int64_t> next;
    const auto consider = [&](std::int64_t tick) {
        if (tick > now && (!next || tick < *next)) {
            next = tick;
        }
    };
    const std::int64_t last = m_state.dwLastPacketTick;
    if (m_state.bTouching) {
        // The first gap that fails the line test, when any can: times < gap < 2 x times.
        const std::int64_t times = m_limits.nTestLineTimes.load();
        if (times + 1 < 2 * times) {
            consider(last + times + 1);
        }
    }
    const bool kept = m_state.nLampLine != 1 || m_state.nLampLinearity != 1 || m_state.nEndCount != 0 ||
                      m_n != 0 || m_s != 0 || m_maxI != 0 || m_t1 != 0 || m_t0 != 0;
    if (kept) {
        consider(last + kLampHoldMs + 1);
    }
    return next;
}

void GraphStatistics::WaitForWork(platform::Clock& clock, const std::stop_token& stop) {
    std::unique_lock lock(m_state.mutex);
    m_sleeping = true;
    const std::uint64_t seen = m_seenGeneration;
    clock.waitUntil(lock, m_state.changed, m_workTick, stop, [&] { return m_state.generation != seen; });
    m_sleeping = false;
}

bool GraphStatistics::Settled() const {
    std::lock_guard lock(m_state.mutex);
    return m_sleeping && m_seenGeneration == m_state.generation &&
           !(m_workTick && *m_workTick <= m_hooks.tick());
}

void GraphStatistics::WhileTouching(std::unique_lock<std::mutex>& lock, std::int64_t now) {
    const std::int64_t times = m_limits.nTestLineTimes.load();
    const std::int64_t gap = now - m_state.dwLastPacketTick;
    if (times < gap && gap < 2 * times) {
        m_lineOk = false;
    }

    const GraphTrace& trace = m_state.traces[0];
    const std::uint32_t c = trace.count;
    if (1 < c && c < kGraphTraceCapacity) {
        const GraphPoint a = trace.points[c - 2];
        const GraphPoint b = trace.points[c - 1];
        // The step from the break that ends one stroke to the first point of the next is no step.
        if (!IsGraphBreak(a) && !IsGraphBreak(b) && Distance(a, b) > m_limits.nTestLineDis.load()) {
            m_lineOk = false;
        }
    }
    if (m_s == 0) {
        m_s = c;
    }

    if (m_t0 == 0) {
        // A stroke starts: let the report that started it settle before taking its tick.
        lock.unlock();
        m_hooks.wait(kStrokeStartWaitMs);
        lock.lock();
        m_t0 = m_state.dwLastPacketTick;
        m_lastCount = m_state.traces[0].count;
        m_prevTick = m_t0;
        m_hooks.setText(std::string());
        if (m_t0 == 0) {
            return;
        }
    }

    const std::uint32_t count = m_state.traces[0].count;
    const std::int64_t last = m_state.dwLastPacketTick;
    if (count > m_lastCount && last > m_prevTick) {
        m_lastCount = count;
        const std::int64_t interval = last - m_prevTick;
        m_t1 = last;
        m_minI = std::min(m_minI, interval);
        m_maxI = std::max(m_maxI, interval);
        m_prevTick = last;
    }
}

void GraphStatistics::AfterTouch(std::int64_t now) {
    if (!m_lineOk) {
        SetLamp(GraphLamp::Line, 0);
    }
    m_lineOk = true;

    if (m_n == 0 && m_s != 0) {
        m_n = m_state.nEndCount;
    }

    if (m_t1 != 0 && m_t0 != 0 && m_maxI != 0) {
        const std::int64_t num = static_cast<std::int64_t>(m_state.traces[0].count) - m_s - 1;
        if (num > 0) {
            char text[160];
            std::snprintf(
                text, sizeof text, "Min Time: %d \rMax Time: %d \rAvg Time: %d \r\nNum: %d Total: %d",
                static_cast<int>(m_minI), static_cast<int>(m_maxI), static_cast<int>((m_t1 - m_t0) / num),
                static_cast<int>(num), static_cast<int>(m_t1 - m_t0));
            m_hooks.setText(text);
        }
    }
    // Every stroke's timing starts afresh, also after a stroke too short to be measured, so a tap
    // does not leak into the statistics of the stroke after it.
    m_lastCount = 0;
    m_prevTick = 0;
    m_maxI = m_t1 = m_t0 = 0;
    m_minI = 10000;

    CheckLinearity();

    m_state.nEndCount = 0;
    m_n = m_s = 0;
    if (!m_linOk) {
        SetLamp(GraphLamp::Linearity, 0);
        // Keeps the red lamp on for at least a second.
        m_state.dwLastPacketTick = now;
    }
    m_linOk = true;
}

void GraphStatistics::CheckLinearity() {
    const GraphTrace& trace = m_state.traces[0];
    const std::int64_t count = trace.count;
    std::int64_t s = m_s;
    std::int64_t n = m_n;
    // A stroke whose points have gone (the traces were emptied since) is not judged.
    if (s <= 0 || n <= 0 || n <= s || n >= count) {
        return;
    }
    const auto point = [&trace](std::int64_t i) { return trace.points[static_cast<std::size_t>(i)]; };
    for (std::int64_t i = s; i < m_s + kTrimReach && i < count; ++i) {
        if (IsGraphBreak(point(i))) {
            s = i + 1;
            break;
        }
    }
    for (std::int64_t i = n; i > m_n - kTrimReach && i >= 0; --i) {
        if (IsGraphBreak(point(i))) {
            n = i - 1;
            break;
        }
    }
    if (s > n || s >= count) {
        return;
    }
    const double limit = m_limits.nTestLinerityDis.load();
    for (std::int64_t i = s; i <= n; ++i) {
        if (PointLineDistance(point(s), point(n), point(i)) > limit) {
            m_linOk = false;
            break;
        }
    }
}

void GraphStatistics::SetLamp(GraphLamp lamp, std::uint8_t state) {
    std::uint8_t& current = lamp == GraphLamp::Line ? m_state.nLampLine : m_state.nLampLinearity;
    if (current != state) {
        current = state;
        m_hooks.setLamp(lamp, state);
    }
}

int GraphStatisticsThread(GraphStatistics& machine, platform::Clock& clock, std::stop_token stop) {
    while (!stop.stop_requested()) {
        machine.Pass();
        machine.WaitForWork(clock, stop);
    }
    return 0;
}
