#pragma once

#include "sim/Report.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace sim {

// What passed between the host and a simulated device, in order.
struct LogEntry {
    enum class Kind {
        Request,      // an output report the device accepted
        FailedWrite,  // an output report whose write failed
        Reply,        // an input report the host has read
        Withheld,     // a reply the fault plan dropped
        Opened,       // the host opened the device
        Closed,       // the host closed it
        Removed,      // the device left the bus
        Arrived,      // the device (re)appeared on the bus
    };
    Kind kind;
    Report report{};  // for the report kinds
};

// Keeps the most recent entries only, so a simulated board can run for hours.
class ReportLog {
public:
    static constexpr std::size_t kCapacity = 16384;

    void add(LogEntry::Kind kind, const Report& report = {}) {
        entries_.push_back(LogEntry{kind, report});
        if (entries_.size() > kCapacity) {
            entries_.pop_front();
        }
    }
    void clear() { entries_.clear(); }
    const std::deque<LogEntry>& entries() const { return entries_; }

    std::vector<Report> reports(LogEntry::Kind kind) const {
        std::vector<Report> out;
        for (const auto& e : entries_) {
            if (e.kind == kind) {
                out.push_back(e.report);
            }
        }
        return out;
    }
    std::size_t count(LogEntry::Kind kind) const {
        std::size_t n = 0;
        for (const auto& e : entries_) {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }

private:
    std::deque<LogEntry> entries_;
};

}  // namespace sim
