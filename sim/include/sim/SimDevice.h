#pragma once

#include "platform/Clock.h"
#include "sim/FaultPlan.h"
#include "sim/Report.h"
#include "sim/ReportLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace sim {

class SimWorld;

// A simulated USB HID device on the simulated bus: its ids, its presence, its input report queue,
// its fault plan and its log. Concrete devices (the bridge board, the USB touch panel) answer
// output reports. The host side (the bridge library's simulated transport) calls the host*
// functions from any thread.
class SimDevice : public std::enable_shared_from_this<SimDevice> {
public:
    SimDevice(std::uint16_t vendorId, std::uint16_t productId);
    virtual ~SimDevice();
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    std::uint16_t vendorId() const { return vendorId_; }
    std::uint16_t productId() const { return productId_; }
    // Unique in the world, given when the device is added.
    std::string path() const;

    bool attached() const;
    bool onRootHubPort() const;
    void setOnRootHubPort(bool onRootPort);

    FaultPlan& faults() { return faults_; }

    ReportLog log() const;
    void clearLog();

    // Handles the host holds open now.
    std::size_t openCount() const;
    // Host reads that are waiting inside hostRead right now.
    std::size_t readsWaiting() const;
    // How often host reads have looked for input since the device was made. A read sleeps while
    // nothing is due, so it looks once, and again only when woken.
    std::size_t readLooks() const;

    // When false, a waiting read ignores cancellation and runs to its timeout, as a hidraw read does.
    void setCancellableReads(bool cancellable);

    // While held, the host's reads take nothing and wait past their timeout, as a host thread does
    // that a busy machine does not run for a while; a cancel, or the device leaving, still ends them.
    void holdReads(bool held);

    // Modelled bus time: every output report the host writes takes this long (milliseconds of
    // platform::clock()): the write returns that long after it began, the device's own work inside
    // that time. 0, the default, takes no time. A flow's time is then its own waits plus the output
    // reports it wrote (log().count(LogEntry::Kind::Request) counts those the device took) times
    // this. On a virtual clock each report's time is one wait of its own.
    void setReportLatencyMs(std::int64_t ms);
    std::int64_t reportLatencyMs() const;

    // Queues an input report as if the device had sent it on its own.
    void sendInput(const Report& report);

    // Wakes waiting reads so they look again for spontaneous reports (a chip changed its lines).
    // Call without holding the device's lock.
    void kick();

    // ---- host side ----
    using HostId = std::uint64_t;
    struct ReadOutcome {
        enum class Status { Ok, Timeout, Error } status = Status::Error;
        std::size_t length = 0;
    };
    enum class WriteOutcome { Ok, Timeout, Error };

    // nullopt when the device is not on the bus.
    std::optional<HostId> hostOpen();
    void hostClose(HostId id);
    // One output report on the interrupt pipe (report id first, at most 64 bytes). A write that
    // stalls (a scripted fault) takes the whole timeout and then gives up.
    WriteOutcome hostWriteTimed(HostId id, std::span<const std::uint8_t> report,
                                std::chrono::milliseconds timeout);
    // The same without a wait: false when the write fails or stalls.
    bool hostWrite(HostId id, std::span<const std::uint8_t> report) {
        return hostWriteTimed(id, report, std::chrono::milliseconds(0)) == WriteOutcome::Ok;
    }
    ReadOutcome hostRead(HostId id, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);
    // False when reads of this device cannot be cut short.
    bool hostCancelRead(HostId id);
    virtual std::optional<std::size_t> hostGetFeatureReport(HostId id, std::span<std::uint8_t> buffer);
    virtual std::optional<std::size_t> hostGetInputReport(HostId id, std::span<std::uint8_t> buffer);
    virtual bool hostSetOutputReport(HostId id, std::span<const std::uint8_t> report);

protected:
    // The replies to one accepted output report. Called with mutex() held.
    virtual std::vector<Report> handleOutputReport(const Report& report) = 0;
    // The same with the bytes as the host wrote them (at most 64); `padded` holds them filled up
    // to 64 bytes with 0xFF. A device whose reports are shorter than 64 bytes overrides this one.
    virtual std::vector<Report> handleOutput(std::span<const std::uint8_t> written, const Report& padded) {
        (void)written;
        return handleOutputReport(padded);
    }
    // Queues an input report for every open handle (mutex() held); kick() after unlocking wakes
    // the readers.
    void queueInputLocked(const Report& report);
    // False for an output report the device does not have: its write fails at once, as a device
    // stalls a report id its descriptor does not declare (mutex() held).
    virtual bool acceptsOutputReport(std::uint8_t /*reportId*/) const { return true; }
    // A report the device sends on its own while the host waits for input (mutex() held).
    virtual std::optional<Report> spontaneousReport() { return std::nullopt; }
    // The time (milliseconds of platform::clock()) at which spontaneousReport may next have a
    // report with nothing else happening; nullopt when only a host write or a kick can bring one.
    // A waiting read sleeps until then (mutex() held).
    virtual std::optional<std::int64_t> nextSpontaneousMs() { return std::nullopt; }
    // The device leaves the bus once the host has read the replies queued so far and comes back
    // after backAfterMs of platform::clock() (at once for 0; never for nullopt, until a test plugs
    // it in again). Until it has left, that is pending work (platform::PendingWork): a flow waiting
    // on the virtual clock for its return sees it leave before time moves on (mutex() held).
    void requestReenumeration(std::optional<std::int64_t> backAfterMs = 0) {
        reenumerationPending_ = true;
        reenumerationBackAfterMs_ = backAfterMs;
        if (!reenumerationWork_) {
            reenumerationWork_.emplace();
        }
    }
    // Called with mutex() held when the device leaves the bus and when it comes back.
    virtual void onAttachChanged(bool /*attached*/) {}

    std::mutex& mutex() const { return mutex_; }
    // True when the host id is open on the present incarnation of the device (mutex() held).
    bool alive(HostId id) const;

private:
    friend class SimWorld;

    // The modelled time of one output report, taken when it goes out of scope.
    class ReportTime {
    public:
        explicit ReportTime(std::int64_t latencyMs);
        ~ReportTime();
        ReportTime(const ReportTime&) = delete;
        ReportTime& operator=(const ReportTime&) = delete;

    private:
        const std::int64_t latencyMs_;
        const std::chrono::steady_clock::time_point started_;
    };

    struct Queued {
        Report report;
        std::chrono::steady_clock::time_point readyAt;
        // Held back, once due, until a read of the host has found nothing (a late reply).
        bool afterEmptyRead = false;
    };
    // Like a hidraw file, every open handle gets its own copy of each input report.
    struct Handle {
        std::uint64_t incarnation = 0;
        bool cancel = false;
        std::deque<Queued> input;
    };

    // World side.
    void setPresence(bool attached);
    void bindToWorld(const std::shared_ptr<SimWorld>& world, std::string path);
    void finishReenumerationIfDue(HostId id);
    // Leaves the bus and comes back as the claimed re-enumeration asks (mutex_ not held).
    void reenumerateNow(std::optional<std::int64_t> backAfterMs);
    // Hands a report to every open handle (mutex_ held).
    void deliver(const Report& report, std::chrono::steady_clock::time_point readyAt,
                 bool afterEmptyRead = false);

    const std::uint16_t vendorId_;
    const std::uint16_t productId_;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::weak_ptr<SimWorld> world_;
    std::string path_;
    bool attached_ = false;
    bool onRootHubPort_ = true;
    bool cancellableReads_ = true;
    bool readsHeld_ = false;
    bool reenumerationPending_ = false;
    std::optional<std::int64_t> reenumerationBackAfterMs_ = 0;
    std::optional<platform::PendingWork> reenumerationWork_;
    std::atomic<std::int64_t> reportLatencyMs_{0};
    std::uint64_t incarnation_ = 0;
    HostId nextHostId_ = 1;
    std::map<HostId, Handle> handles_;
    std::size_t readsWaiting_ = 0;
    std::size_t readLooks_ = 0;
    ReportLog log_;
    FaultPlan faults_;
};

}  // namespace sim
