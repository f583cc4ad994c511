#pragma once

#include "sim/SimUsbPanel.h"
#include "sim/chips/ChipRecords.h"
#include "sim/scenario/Scenario.h"
#include "sim/scenario/TouchTracker.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace sim {

// How the panel lays out its touch reports.
enum class Win7Layout {
    Serial,    // one point a report: [id, state, touch id, x low, x high, y low, y high, count]
    Parallel,  // all points in one report: `maxPoints` entries of six bytes, then the count
};

// A USB HID touch panel that speaks the WIN7 protocol. Output report 0xF3 [command, value]
// (on the interrupt pipe or the control pipe; a write of any other output report fails): 1 sets
// the mode (1 work, 3 factory), 2 starts a scan, 3 selects a raw-data row, whose values go out at
// once as interrupt input report 0xB3 (big-endian pairs from the last scan). Input report 0xB1
// carries the mode, 0xB2 the scan state
// (the scan flag while it runs, 0 when done). In work mode the panel sends touch reports (id 0x01)
// on its own every `reportIntervalMs` of platform::clock() while fingers are down: a point is
// touching (state 3) while down and reported once lifted (state 0) after it goes; the count is
// the number of points of the round, lifted ones included. A parallel report fills its unused
// entries with state 0 and touch id 0xFF, which names no touch. Points come
// from the scenario unless a test scripts them; tests may also queue reports byte for byte with
// queueInput. Thread-safe.
class Win7Panel : public SimUsbPanel {
public:
    static constexpr std::uint8_t kTouchReportId = 0x01;
    static constexpr std::uint8_t kRawReportId = 0xB3;
    static constexpr std::uint8_t kUnusedEntryId = 0xFF;

    explicit Win7Panel(const PanelConfig& config = {}, Win7Layout layout = Win7Layout::Serial,
                       std::shared_ptr<const Scenario> scenario = defaultScenario());

    Win7Layout layout() const;
    void setLayout(Win7Layout layout);
    std::uint8_t mode() const;
    void setMode(std::uint8_t mode);
    // A started scan reads busy for `polls` reads of its state and done from the last of them on;
    // nullopt: never done.
    void setScanPolls(std::optional<int> polls);
    void setRawFrame(std::vector<std::vector<std::uint16_t>> rows);

    // Scripted points in place of the scenario: each call sends one round of reports (one per
    // point in the serial layout, one in the parallel layout) while the panel is in work mode.
    void setTouchPoints(std::vector<ChipPoint> points);
    void clearTouchPoints();
    void setReportIntervalMs(int ms);

    // The reports of one round for the points.
    static std::vector<std::uint8_t> serialReport(const ChipPoint& point, std::uint8_t count);
    static std::vector<std::uint8_t> parallelReport(const std::vector<ChipPoint>& points,
                                                    std::size_t entries);

protected:
    std::vector<std::vector<std::uint8_t>> onOutputReport(Channel channel,
                                                          std::span<const std::uint8_t> report) override;
    std::optional<std::vector<std::uint8_t>> inputReport(std::uint8_t id) override;
    bool acceptsOutputReport(std::uint8_t reportId) const override;
    std::optional<Report> spontaneousReport() override;
    std::optional<std::int64_t> nextSpontaneousMs() override;

private:
    void takeSnapshot();
    std::vector<std::uint8_t> rawReport(std::uint8_t row);
    void queueRound(const std::vector<ChipPoint>& points);

    const std::shared_ptr<const Scenario> scenario_;
    const std::size_t entries_;  // points a parallel report carries

    Win7Layout layout_;
    std::uint8_t mode_;
    std::optional<int> scanPolls_ = 2;
    std::optional<int> scanLeft_;
    std::uint8_t scanFlag_ = 0;
    bool scanning_ = false;

    std::vector<std::vector<std::uint16_t>> scriptedRaw_;
    std::vector<std::vector<std::uint16_t>> snapshot_;  // rows of the last scan

    std::optional<std::vector<ChipPoint>> scriptedPoints_;
    bool scriptedPending_ = false;
    std::deque<std::vector<std::uint8_t>> pending_;  // reports of the round being sent
    TouchTracker tracker_;
    std::int64_t lastRoundMs_ = -1000000;
    int reportIntervalMs_ = 10;
};

}  // namespace sim
