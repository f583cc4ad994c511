/*
 * Simulates a USB touch panel that sends its points as input reports, one point per report or a
 * whole round in one. A round comes from a scripted list or, while none is set, from the scenario
 * through the tracker; it is queued in pending_ and leaves one report per call of
 * spontaneousReport(). Output reports set the mode, start a scan and ask for rows of raw data,
 * which are cut from one stored snapshot. Touch reports flow in work mode only. The scripting
 * methods change the same state under mutex().
 */
#include "sim/panels/Win7Panel.h"

#include "chip/ChipConstants.h"
#include "platform/Clock.h"

#include <algorithm>

namespace sim {

namespace {

namespace w7 = chip::win7;

constexpr std::size_t kSerialReport = 8;
constexpr std::size_t kEntryBytes = 6;
constexpr std::size_t kMaxData = 63;  // a 64-byte report without its id

// Only event 1 is a lift; the tracker's 0 (new) and 2 (held) both go out as touching.
std::uint8_t stateOf(const ChipPoint& p) {
    return p.event == 1 ? w7::kPointLifted : w7::kPointTouching;
}

// Writes kEntryBytes bytes at b, coordinates low byte first: x = 0x0123 gives b[2] = 0x23 and b[3]
// = 0x01.
void putEntry(std::uint8_t* b, const ChipPoint& p) {
    b[0] = stateOf(p);
    b[1] = p.id;
    b[2] = static_cast<std::uint8_t>(p.x);
    b[3] = static_cast<std::uint8_t>(p.x >> 8);
    b[4] = static_cast<std::uint8_t>(p.y);
    b[5] = static_cast<std::uint8_t>(p.y >> 8);
}

// The contact count of a round: every point it reports, lifted ones included.
std::uint8_t contacts(const std::vector<ChipPoint>& points) {
    return static_cast<std::uint8_t>(points.size());
}

}  // namespace

// One data byte is kept for the count, so at most (63 - 1) / 6 = 10 entries fit, whatever
// maxPoints asks for.
Win7Panel::Win7Panel(const PanelConfig& config, Win7Layout layout, std::shared_ptr<const Scenario> scenario)
    : SimUsbPanel(config),
      scenario_(std::move(scenario)),
      entries_(std::min<std::size_t>(config.maxPoints.value_or(10), (kMaxData - 1) / kEntryBytes)),
      layout_(layout),
      mode_(w7::kModeWork) {}

std::vector<std::uint8_t> Win7Panel::serialReport(const ChipPoint& point, std::uint8_t count) {
    std::vector<std::uint8_t> r(kSerialReport, 0);
    r[0] = kTouchReportId;
    putEntry(r.data() + 1, point);
    r[7] = count;
    return r;
}

std::vector<std::uint8_t> Win7Panel::parallelReport(const std::vector<ChipPoint>& points,
                                                    std::size_t entries) {
    std::vector<std::uint8_t> r(1 + kEntryBytes * entries + 1, 0);
    r[0] = kTouchReportId;
    for (std::size_t k = 0; k < entries; ++k) {
        std::uint8_t* b = r.data() + 1 + kEntryBytes * k;
        if (k < points.size()) {
            putEntry(b, points[k]);
        } else {
            // Unused slots need a mark of their own: left at zero they would carry id 0, which is
            // a real finger's id.
            b[0] = w7::kPointLifted;
            b[1] = kUnusedEntryId;
        }
    }
    r.back() = contacts(points);
    return r;
}

// ---- Commands and state reports -----------------------------------------------------------------

std::vector<std::vector<std::uint8_t>> Win7Panel::onOutputReport(Channel,
                                                                 std::span<const std::uint8_t> report) {
    // The command is in byte 1 and its value in byte 2, so a shorter report is ignored.
    if (report.size() < 3 || report[0] != w7::kCommandReport) {
        return {};
    }
    const std::uint8_t value = report[2];
    switch (report[1]) {
        case w7::kSetMode:
            if (value == w7::kModeWork || value == w7::kModeFactory) {
                mode_ = value;
                // Touch reports queued before the switch must not come out after it.
                pending_.clear();
            }
            return {};
        case w7::kStartScan:
            if (value != 0) {
                scanning_ = true;
                scanFlag_ = value;
                // A new scan restarts the poll count. If scanPolls_ is empty, scanLeft_ is too,
                // and the scan stays busy.
                scanLeft_ = scanPolls_;
                // Fixes the frame now, so that rows asked for later all show the same moment.
                takeSnapshot();
            }
            return {};
        case w7::kSelectRow:
            return {rawReport(value)};
        default:
            return {};
    }
}

std::optional<std::vector<std::uint8_t>> Win7Panel::inputReport(std::uint8_t id) {
    if (id == w7::kModeReport) {
        return std::vector<std::uint8_t>{w7::kModeReport, mode_, 0, 0, 0, 0, 0, 0};
    }
    if (id == w7::kScanReport) {
        std::uint8_t busy = 0;
        if (scanning_) {
            // The poll that uses up the count already answers idle: with scanPolls_ at 3 the host
            // reads busy, busy, 0.
            if (scanLeft_ && --*scanLeft_ <= 0) {
                scanning_ = false;
            } else {
                busy = scanFlag_;
            }
        }
        return std::vector<std::uint8_t>{w7::kScanReport, busy, 0, 0, 0, 0, 0, 0};
    }
    return SimUsbPanel::inputReport(id);
}

// ---- Raw data -----------------------------------------------------------------------------------

void Win7Panel::takeSnapshot() {
    // A scripted frame wins over the scenario; with neither, the snapshot stays empty and rows
    // read as zeros.
    if (!scriptedRaw_.empty()) {
        snapshot_ = scriptedRaw_;
        return;
    }
    snapshot_.clear();
    if (!scenario_) {
        return;
    }
    const int tx = scenario_->config().txNum;
    const int rx = scenario_->config().rxNum;
    const auto frame = scenario_->rawFrame(platform::clock().nowMs(), tx, rx);
    for (int t = 0; t < tx; ++t) {
        // The frame is flat, row after row: with rx = 4, row 2 is elements 8 to 11.
        snapshot_.emplace_back(frame.begin() + t * rx, frame.begin() + (t + 1) * rx);
    }
}

std::vector<std::uint8_t> Win7Panel::rawReport(std::uint8_t row) {
    // A row asked for before any scan takes a frame by itself.
    if (snapshot_.empty()) {
        takeSnapshot();
    }
    std::vector<std::uint8_t> r(1 + kMaxData, 0);
    r[0] = kRawReportId;
    if (row < snapshot_.size()) {
        const auto& values = snapshot_[row];
        // Values go high byte first: i = 4 and 5 carry value 2. What the row does not fill stays
        // zero.
        for (std::size_t i = 0; i < kMaxData && i / 2 < values.size(); ++i) {
            const std::uint16_t v = values[i / 2];
            r[1 + i] = static_cast<std::uint8_t>(i % 2 == 0 ? v >> 8 : v);
        }
    }
    return r;
}

// ---- Touch reports ------------------------------------------------------------------------------

void Win7Panel::queueRound(const std::vector<ChipPoint>& points) {
    if (layout_ == Win7Layout::Parallel) {
        pending_.push_back(parallelReport(points, entries_));
        return;
    }
    const std::uint8_t count = contacts(points);
    // Each report carries the count of the whole round. No points means no report here, while the
    // parallel layout still sends one with a count of 0.
    for (const auto& p : points) {
        pending_.push_back(serialReport(p, count));
    }
}

bool Win7Panel::acceptsOutputReport(std::uint8_t reportId) const {
    return reportId == w7::kCommandReport;
}

std::optional<Report> Win7Panel::spontaneousReport() {
    if (mode_ != w7::kModeWork) {
        return std::nullopt;
    }
    // A new round is made only when the last one has left, so the queue never holds two.
    if (pending_.empty()) {
        // A scripted list is sent once and then holds the scenario back until clearTouchPoints().
        if (scriptedPending_) {
            queueRound(*scriptedPoints_);
            scriptedPending_ = false;
        } else if (!scriptedPoints_ && scenario_) {
            const std::int64_t now = platform::clock().nowMs();
            // active() is asked first because next() moves the tracker on, and a lift it returns
            // is not returned again.
            if (now - lastRoundMs_ >= reportIntervalMs_ && tracker_.active(*scenario_, now)) {
                std::uint8_t gesture = 0;
                queueRound(tracker_.next(*scenario_, now, &gesture));
                lastRoundMs_ = now;
            }
        }
    }
    if (pending_.empty()) {
        return std::nullopt;
    }
    const Report r = padInputReport(pending_.front());
    pending_.pop_front();
    return r;
}

std::optional<std::int64_t> Win7Panel::nextSpontaneousMs() {
    if (mode_ != w7::kModeWork || scriptedPoints_ || !scenario_) {
        return std::nullopt;
    }
    const std::int64_t now = platform::clock().nowMs();
    const std::int64_t due = lastRoundMs_ + reportIntervalMs_;
    // Names a moment still to come: with the last round at 100 and an interval of 10, 105 gives
    // 110 and 130 gives 140.
    return due > now ? due : now + reportIntervalMs_;
}

// ---- Scripting ----------------------------------------------------------------------------------

Win7Layout Win7Panel::layout() const {
    std::lock_guard lock(mutex());
    return layout_;
}

void Win7Panel::setLayout(Win7Layout layout) {
    std::lock_guard lock(mutex());
    layout_ = layout;
    // The queued reports were built in the old layout.
    pending_.clear();
}

std::uint8_t Win7Panel::mode() const {
    std::lock_guard lock(mutex());
    return mode_;
}

// Takes any value and, unlike the set-mode command, keeps the queued reports.
void Win7Panel::setMode(std::uint8_t mode) {
    {
        std::lock_guard lock(mutex());
        mode_ = mode;
    }
    kick();
}

void Win7Panel::setScanPolls(std::optional<int> polls) {
    std::lock_guard lock(mutex());
    scanPolls_ = polls;
}

void Win7Panel::setRawFrame(std::vector<std::vector<std::uint16_t>> rows) {
    std::lock_guard lock(mutex());
    scriptedRaw_ = std::move(rows);
    // Replaces the snapshot too, so the next row read shows the new frame without another scan.
    snapshot_ = scriptedRaw_;
}

void Win7Panel::setTouchPoints(std::vector<ChipPoint> points) {
    {
        std::lock_guard lock(mutex());
        scriptedPoints_ = std::move(points);
        scriptedPending_ = true;
    }
    kick();
}

void Win7Panel::clearTouchPoints() {
    {
        std::lock_guard lock(mutex());
        scriptedPoints_.reset();
        scriptedPending_ = false;
        pending_.clear();
    }
    kick();
}

void Win7Panel::setReportIntervalMs(int ms) {
    {
        std::lock_guard lock(mutex());
        // With 0, nextSpontaneousMs() could return the present moment instead of a later one.
        reportIntervalMs_ = std::max(ms, 1);
    }
    kick();
}

}  // namespace sim
