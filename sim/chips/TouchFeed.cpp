/*
 * Decides what a simulated touch chip reports next and when its interrupt line should rise. Queued
 * raw reports come first, then a scripted set of points, then the running scenario. ready() and
 * nextReadyMs() follow the same order as next(), so a change to one must be made in all three.
 * FrameLog, at the end, records bus traffic.
 */
#include "sim/chips/TouchFeed.h"

#include "platform/Clock.h"

#include <algorithm>

namespace sim {

namespace {
constexpr std::size_t kFrameLogLimit = 20000;
}  // namespace

void TouchFeed::script(std::vector<ChipPoint> points, std::uint8_t gesture) {
    scriptedPoints_ = std::move(points);
    scriptedGesture_ = gesture;
    // The line rises once per script. Later calls to next() repeat the same points, and the
    // scenario stays silent until clearScript().
    scriptedPending_ = true;
}

void TouchFeed::clearScript() {
    scriptedPoints_.reset();
    scriptedPending_ = false;
}

void TouchFeed::queue(std::vector<std::uint8_t> bytes) {
    queued_.push_back(std::move(bytes));
}

void TouchFeed::setIntervalMs(int ms) {
    // At least 1 ms, so that nextReadyMs() lands after the present moment when it adds an
    // interval.
    intervalMs_ = std::max(ms, 1);
}

std::vector<std::uint8_t> TouchFeed::next(const Layout& layout) {
    if (!queued_.empty()) {
        std::vector<std::uint8_t> report = std::move(queued_.front());
        queued_.pop_front();
        return report;
    }
    if (scriptedPoints_) {
        scriptedPending_ = false;
        return layout(*scriptedPoints_, scriptedGesture_);
    }
    const std::int64_t now = platform::clock().nowMs();
    std::uint8_t gesture = 0;
    std::vector<ChipPoint> points;
    if (scenario_) {
        points = tracker_.next(*scenario_, now, &gesture);
    }
    lastReportMs_ = now;
    return layout(points, gesture);
}

bool TouchFeed::ready() {
    if (!queued_.empty() || scriptedPending_) {
        return true;
    }
    if (scriptedPoints_ || !scenario_) {
        return false;
    }
    const std::int64_t now = platform::clock().nowMs();
    if (now - lastReportMs_ < intervalMs_) {
        return false;
    }
    return tracker_.active(*scenario_, now);
}

std::optional<std::int64_t> TouchFeed::nextReadyMs() const {
    const std::int64_t now = platform::clock().nowMs();
    if (!queued_.empty() || scriptedPending_) {
        return now;
    }
    if (scriptedPoints_ || !scenario_) {
        return std::nullopt;
    }
    const std::int64_t due = lastReportMs_ + intervalMs_;
    // With a last report at 100 and an interval of 10, asking at 105 gives 110. Asking at 130
    // gives 140: the due time passed without a report, so the next look is one interval on.
    return due > now ? due : now + intervalMs_;
}

void FrameLog::record(BusFrame::Bus bus, std::span<const std::uint8_t> written,
                      const std::optional<std::vector<std::uint8_t>>& read) {
    BusFrame f;
    f.bus = bus;
    f.written.assign(written.begin(), written.end());
    f.answered = read.has_value();
    f.atMs = platform::clock().nowMs();
    if (read) {
        f.read = *read;
    }
    frames_.push_back(std::move(f));
    // The oldest frame makes room, which bounds memory in long runs.
    if (frames_.size() > kFrameLogLimit) {
        frames_.pop_front();
    }
}

}  // namespace sim
