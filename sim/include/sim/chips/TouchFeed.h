#pragma once

#include "sim/chips/ChipRecords.h"
#include "sim/scenario/Scenario.h"
#include "sim/scenario/TouchTracker.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// Where a chip model's touch reports come from: reports queued byte for byte first, then scripted
// points, else the scenario's fingers at most once per report interval. The chip turns points into
// its own layout. Not thread-safe; its owner guards it.
class TouchFeed {
public:
    using Layout =
        std::function<std::vector<std::uint8_t>(const std::vector<ChipPoint>&, std::uint8_t gesture)>;

    explicit TouchFeed(std::shared_ptr<const Scenario> scenario) : scenario_(std::move(scenario)) {}

    // Scripted points in place of the scenario; each call makes one report ready.
    void script(std::vector<ChipPoint> points, std::uint8_t gesture);
    void clearScript();
    void queue(std::vector<std::uint8_t> bytes);
    void setIntervalMs(int ms);

    // The bytes of the next report.
    std::vector<std::uint8_t> next(const Layout& layout);
    // True while a report is ready to be read.
    bool ready();
    // When a report may next be ready with nothing scripted meanwhile (milliseconds of
    // platform::clock()); nullopt when only scripting can make one.
    std::optional<std::int64_t> nextReadyMs() const;

private:
    const std::shared_ptr<const Scenario> scenario_;
    std::optional<std::vector<ChipPoint>> scriptedPoints_;
    std::uint8_t scriptedGesture_ = 0;
    bool scriptedPending_ = false;
    std::deque<std::vector<std::uint8_t>> queued_;
    TouchTracker tracker_;
    std::int64_t lastReportMs_ = -1000000;
    int intervalMs_ = 10;
};

// The most recent transfers a chip model saw, oldest first. Not thread-safe; its owner guards it.
class FrameLog {
public:
    void record(BusFrame::Bus bus, std::span<const std::uint8_t> written,
                const std::optional<std::vector<std::uint8_t>>& read);
    std::vector<BusFrame> frames() const { return {frames_.begin(), frames_.end()}; }
    void clear() { frames_.clear(); }

private:
    std::deque<BusFrame> frames_;
};

}  // namespace sim
