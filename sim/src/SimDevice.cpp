#include "sim/SimDevice.h"

#include "sim/SimWorld.h"

#include "platform/Clock.h"

#include <algorithm>
#include <thread>

namespace sim {

namespace {

// The shortest sleep of a waiting read that expects a report of the device's own.
constexpr std::int64_t kMinSpontaneousWaitMs = 1;
// Reports a handle holds before the oldest is dropped, as a hidraw file does.
constexpr std::size_t kHandleBuffer = 64;

}  // namespace

SimDevice::SimDevice(std::uint16_t vendorId, std::uint16_t productId)
    : vendorId_(vendorId), productId_(productId) {}

SimDevice::~SimDevice() = default;

std::string SimDevice::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

bool SimDevice::attached() const {
    std::lock_guard lock(mutex_);
    return attached_;
}

bool SimDevice::onRootHubPort() const {
    std::lock_guard lock(mutex_);
    return onRootHubPort_;
}

void SimDevice::setOnRootHubPort(bool onRootPort) {
    std::lock_guard lock(mutex_);
    onRootHubPort_ = onRootPort;
}

ReportLog SimDevice::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void SimDevice::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

std::size_t SimDevice::openCount() const {
    std::lock_guard lock(mutex_);
    return handles_.size();
}

std::size_t SimDevice::readsWaiting() const {
    std::lock_guard lock(mutex_);
    return readsWaiting_;
}

std::size_t SimDevice::readLooks() const {
    std::lock_guard lock(mutex_);
    return readLooks_;
}

void SimDevice::setCancellableReads(bool cancellable) {
    std::lock_guard lock(mutex_);
    cancellableReads_ = cancellable;
}

void SimDevice::holdReads(bool held) {
    {
        std::lock_guard lock(mutex_);
        readsHeld_ = held;
    }
    cv_.notify_all();
}

void SimDevice::setReportLatencyMs(std::int64_t ms) {
    reportLatencyMs_.store(std::max<std::int64_t>(ms, 0), std::memory_order_relaxed);
}

std::int64_t SimDevice::reportLatencyMs() const {
    return reportLatencyMs_.load(std::memory_order_relaxed);
}

void SimDevice::kick() {
    // Taking the lock once makes sure a read is either about to look again or already asleep, so
    // the notification is not lost.
    { std::lock_guard lock(mutex_); }
    cv_.notify_all();
}

void SimDevice::sendInput(const Report& report) {
    {
        std::lock_guard lock(mutex_);
        deliver(report, std::chrono::steady_clock::now());
    }
    cv_.notify_all();
}

void SimDevice::deliver(const Report& report, std::chrono::steady_clock::time_point readyAt,
                        bool afterEmptyRead) {
    for (auto& [id, handle] : handles_) {
        if (handle.incarnation != incarnation_) {
            continue;
        }
        auto& q = handle.input;
        // The device sends in order: nothing overtakes a late report.
        const auto at = !q.empty() && q.back().readyAt > readyAt ? q.back().readyAt : readyAt;
        q.push_back(Queued{report, at, afterEmptyRead});
        if (q.size() > kHandleBuffer) {
            q.pop_front();
        }
    }
}

bool SimDevice::alive(HostId id) const {
    auto it = handles_.find(id);
    return attached_ && it != handles_.end() && it->second.incarnation == incarnation_;
}

std::optional<SimDevice::HostId> SimDevice::hostOpen() {
    std::lock_guard lock(mutex_);
    if (!attached_) {
        return std::nullopt;
    }
    const HostId id = nextHostId_++;
    handles_[id] = Handle{incarnation_, false};
    log_.add(LogEntry::Kind::Opened);
    return id;
}

void SimDevice::hostClose(HostId id) {
    {
        std::lock_guard lock(mutex_);
        if (handles_.erase(id) > 0) {
            log_.add(LogEntry::Kind::Closed);
        }
    }
    cv_.notify_all();
}

void SimDevice::queueInputLocked(const Report& report) {
    deliver(report, std::chrono::steady_clock::now());
}

SimDevice::WriteOutcome SimDevice::hostWriteTimed(HostId id, std::span<const std::uint8_t> bytes,
                                                  std::chrono::milliseconds timeout) {
    Report report;
    report.fill(0xFF);
    const auto written = bytes.first(std::min(bytes.size(), report.size()));
    std::copy(written.begin(), written.end(), report.begin());
    // The write returns once the report's modelled time has passed since it began, whatever the
    // device did meanwhile (outside the lock: other handles go on).
    const ReportTime reportTime(reportLatencyMs());

    enum class Then { Nothing, Unplug, Reenumerate, Stall } then = Then::Nothing;
    std::optional<std::int64_t> backAfterMs;
    std::optional<platform::PendingWork> leaving;
    bool accepted = false;
    {
        std::unique_lock lock(mutex_);
        if (!alive(id)) {
            log_.add(LogEntry::Kind::FailedWrite, report);
        } else if (reenumerationPending_) {
            // The device is on its way off the bus; it takes nothing more.
            log_.add(LogEntry::Kind::FailedWrite, report);
            reenumerationPending_ = false;
            backAfterMs = reenumerationBackAfterMs_;
            leaving = std::move(reenumerationWork_);
            reenumerationWork_.reset();
            then = Then::Reenumerate;
        } else if (!acceptsOutputReport(report[0])) {
            log_.add(LogEntry::Kind::FailedWrite, report);
        } else if (auto fault = faults_.takeWriteFault(report[4])) {
            log_.add(LogEntry::Kind::FailedWrite, report);
            if (fault->kind == Fault::Kind::RemoveMidTransfer) {
                then = Then::Unplug;
            } else if (fault->kind == Fault::Kind::StallWrite) {
                // The host waits for the write the whole time (or until the device leaves).
                const auto deadline = std::chrono::steady_clock::now() + timeout;
                const bool gone = cv_.wait_until(lock, deadline, [&] { return !alive(id); });
                then = gone ? Then::Nothing : Then::Stall;
            }
        } else {
            accepted = true;
            log_.add(LogEntry::Kind::Request, report);
            const auto refusal = faults_.takeRefusal(report[4]);
            const auto replies =
                refusal ? std::vector<Report>{refusal->report} : handleOutput(written, report);
            const auto withFaults = faults_.applyToReplies(report[4], replies);
            if (withFaults.empty() && !replies.empty()) {
                log_.add(LogEntry::Kind::Withheld, replies.front());
            }
            const auto now = std::chrono::steady_clock::now();
            // A late reply comes after the host has given up waiting for it, however late the
            // host's reads run: it waits for its time and then for a read that finds nothing.
            for (const auto& p : withFaults) {
                deliver(p.report, now + p.delay, p.delay.count() > 0);
            }
        }
    }
    cv_.notify_all();
    if (then == Then::Stall) {
        return WriteOutcome::Timeout;
    }
    if (then == Then::Reenumerate) {
        reenumerateNow(backAfterMs);
    } else if (then == Then::Unplug) {
        if (auto w = world_.lock()) {
            w->unplug(shared_from_this());
        }
    }
    return accepted ? WriteOutcome::Ok : WriteOutcome::Error;
}

SimDevice::ReportTime::ReportTime(std::int64_t latencyMs)
    : latencyMs_(latencyMs), started_(std::chrono::steady_clock::now()) {}

SimDevice::ReportTime::~ReportTime() {
    if (latencyMs_ <= 0) {
        return;
    }
    // A virtual clock counts the time as a wait of its own; on the real clock the device's own work
    // runs inside the modelled time.
    if (dynamic_cast<platform::VirtualClock*>(&platform::clock()) != nullptr) {
        platform::delayMs(latencyMs_);
    } else {
        std::this_thread::sleep_until(started_ + std::chrono::milliseconds(latencyMs_));
    }
}

SimDevice::ReadOutcome SimDevice::hostRead(HostId id, std::span<std::uint8_t> buffer,
                                           std::chrono::milliseconds timeout) {
    ReadOutcome out;
    {
        std::unique_lock lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        ++readsWaiting_;
        cv_.notify_all();
        for (;;) {
            ++readLooks_;
            if (!alive(id)) {
                out.status = ReadOutcome::Status::Error;
                break;
            }
            auto& handle = handles_[id];
            if (handle.cancel) {
                handle.cancel = false;
                out.status = ReadOutcome::Status::Timeout;
                break;
            }
            if (readsHeld_) {
                cv_.wait(lock);
                continue;
            }
            auto& input = handle.input;
            const auto now = std::chrono::steady_clock::now();
            std::optional<Report> got;
            const bool spontaneous = input.empty() && !reenumerationPending_;
            if (!input.empty() && input.front().readyAt <= now && !input.front().afterEmptyRead) {
                got = input.front().report;
                input.pop_front();
            } else if (spontaneous) {
                got = spontaneousReport();
            }
            if (got) {
                const std::size_t n = std::min(buffer.size(), got->size());
                std::copy_n(got->begin(), n, buffer.begin());
                log_.add(LogEntry::Kind::Reply, *got);
                out = ReadOutcome{ReadOutcome::Status::Ok, n};
                break;
            }
            if (now >= deadline) {
                // This read found nothing: the late replies that are due may come now.
                for (auto& q : input) {
                    if (q.readyAt > now) {
                        break;
                    }
                    q.afterEmptyRead = false;
                }
                out.status = ReadOutcome::Status::Timeout;
                break;
            }
            auto wake = deadline;
            if (!input.empty() && input.front().readyAt > now) {
                wake = std::min(wake, input.front().readyAt);
            }
            if (spontaneous) {
                if (const auto due = nextSpontaneousMs()) {
                    const std::int64_t ms = std::max(*due - platform::clock().nowMs(), kMinSpontaneousWaitMs);
                    wake = std::min(wake, now + std::chrono::milliseconds(ms));
                }
            }
            cv_.wait_until(lock, wake);
        }
        --readsWaiting_;
    }
    cv_.notify_all();
    finishReenumerationIfDue(id);
    return out;
}

bool SimDevice::hostCancelRead(HostId id) {
    {
        std::lock_guard lock(mutex_);
        if (!cancellableReads_) {
            return false;
        }
        // Sticky, like a signalled eventfd: a read that is only about to start ends at once too.
        auto it = handles_.find(id);
        if (it != handles_.end()) {
            it->second.cancel = true;
        }
    }
    cv_.notify_all();
    return true;
}

std::optional<std::size_t> SimDevice::hostGetFeatureReport(HostId, std::span<std::uint8_t>) {
    return std::nullopt;
}

std::optional<std::size_t> SimDevice::hostGetInputReport(HostId, std::span<std::uint8_t>) {
    return std::nullopt;
}

bool SimDevice::hostSetOutputReport(HostId, std::span<const std::uint8_t>) {
    return false;
}

void SimDevice::setPresence(bool attached) {
    // Released after the lock: settling pending work wakes the clock's waiters.
    std::optional<platform::PendingWork> leaving;
    {
        std::lock_guard lock(mutex_);
        if (attached_ == attached) {
            return;
        }
        attached_ = attached;
        if (attached) {
            ++incarnation_;
        } else {
            for (auto& [id, handle] : handles_) {
                handle.input.clear();
            }
            reenumerationPending_ = false;
            leaving = std::move(reenumerationWork_);
            reenumerationWork_.reset();
        }
        log_.add(attached ? LogEntry::Kind::Arrived : LogEntry::Kind::Removed);
        onAttachChanged(attached);
    }
    cv_.notify_all();
}

void SimDevice::bindToWorld(const std::shared_ptr<SimWorld>& world, std::string path) {
    std::lock_guard lock(mutex_);
    world_ = world;
    path_ = std::move(path);
}

void SimDevice::finishReenumerationIfDue(HostId id) {
    std::optional<std::int64_t> backAfterMs;
    std::optional<platform::PendingWork> leaving;
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(id);
        if (!reenumerationPending_ || !attached_ || (it != handles_.end() && !it->second.input.empty())) {
            return;
        }
        // Claimed here, so one leave-and-return happens however many threads get here.
        reenumerationPending_ = false;
        backAfterMs = reenumerationBackAfterMs_;
        leaving = std::move(reenumerationWork_);
        reenumerationWork_.reset();
    }
    reenumerateNow(backAfterMs);
}

void SimDevice::reenumerateNow(std::optional<std::int64_t> backAfterMs) {
    // The pending work the caller holds ends after this: by then the notices are on their way,
    // each pending work of its own.
    if (auto w = world_.lock()) {
        w->leaveAndReturn(shared_from_this(), backAfterMs);
    }
}

}  // namespace sim
