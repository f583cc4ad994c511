/*
 * Keeps a simulated USB panel's feature and input reports in maps keyed by their first byte, and a
 * log of what the host wrote. A host read names a report id in its buffer and gets the stored
 * bytes back. Writes on either channel pass through received(), which logs them and pads the
 * replies of onOutputReport() to full input reports. received() and the lookups take no lock; the
 * host calls here run them with mutex() held.
 */
#include "sim/SimUsbPanel.h"

#include <algorithm>

namespace sim {

// Zero-fills up to the Report size: 3 bytes in give those 3 followed by zeros, and input longer
// than a Report loses its tail.
Report padInputReport(std::span<const std::uint8_t> report) {
    Report r{};
    std::copy_n(report.begin(), std::min(report.size(), r.size()), r.begin());
    return r;
}

SimUsbPanel::SimUsbPanel(const PanelConfig& config) : SimDevice(config.vendorId, config.productId) {
    if (config.maxPoints) {
        features_[kMaxPointsReport] = {kMaxPointsReport, *config.maxPoints};
    }
}

void SimUsbPanel::setFeatureReport(std::vector<std::uint8_t> report) {
    std::lock_guard lock(mutex());
    setFeatureReportLocked(std::move(report));
}

void SimUsbPanel::removeFeatureReport(std::uint8_t id) {
    std::lock_guard lock(mutex());
    features_.erase(id);
}

// Takes no lock itself, because both branches call a method that does.
void SimUsbPanel::setMaxPoints(std::optional<std::uint8_t> points) {
    if (points) {
        setFeatureReport({kMaxPointsReport, *points});
    } else {
        removeFeatureReport(kMaxPointsReport);
    }
}

void SimUsbPanel::setInputReport(std::vector<std::uint8_t> report) {
    std::lock_guard lock(mutex());
    setInputReportLocked(std::move(report));
}

void SimUsbPanel::removeInputReport(std::uint8_t id) {
    std::lock_guard lock(mutex());
    inputs_.erase(id);
}

void SimUsbPanel::setInputReportLocked(std::vector<std::uint8_t> report) {
    if (!report.empty()) {
        // The id is the key and also stays in the stored vector, so a host read gets it back as
        // byte 0. A second report with the same id replaces the first.
        const std::uint8_t id = report[0];
        inputs_[id] = std::move(report);
    }
}

void SimUsbPanel::setFeatureReportLocked(std::vector<std::uint8_t> report) {
    if (!report.empty()) {
        const std::uint8_t id = report[0];
        features_[id] = std::move(report);
    }
}

void SimUsbPanel::queueInput(std::span<const std::uint8_t> report) {
    sendInput(padInputReport(report));
}

std::vector<SimUsbPanel::Output> SimUsbPanel::outputs() const {
    std::lock_guard lock(mutex());
    return outputs_;
}

void SimUsbPanel::clearOutputs() {
    std::lock_guard lock(mutex());
    outputs_.clear();
}

// Answers nothing, so a write is only logged. On the control path this runs with mutex() held, so
// code here must store reports through the Locked setters.
std::vector<std::vector<std::uint8_t>> SimUsbPanel::onOutputReport(Channel, std::span<const std::uint8_t>) {
    return {};
}

std::optional<std::vector<std::uint8_t>> SimUsbPanel::inputReport(std::uint8_t id) {
    auto it = inputs_.find(id);
    return it == inputs_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::vector<std::uint8_t>> SimUsbPanel::featureReport(std::uint8_t id) {
    auto it = features_.find(id);
    return it == features_.end() ? std::nullopt : std::optional(it->second);
}

std::vector<Report> SimUsbPanel::received(Channel channel, std::span<const std::uint8_t> report) {
    // Logged at the length given, before any reply is worked out.
    outputs_.push_back(Output{channel, std::vector<std::uint8_t>(report.begin(), report.end())});
    std::vector<Report> out;
    for (const auto& r : onOutputReport(channel, report)) {
        out.push_back(padInputReport(r));
    }
    return out;
}

std::vector<Report> SimUsbPanel::handleOutputReport(const Report& report) {
    return received(Channel::Interrupt, report);
}

std::vector<Report> SimUsbPanel::handleOutput(std::span<const std::uint8_t> written, const Report&) {
    return received(Channel::Interrupt, written);
}

namespace {

// Copies a stored report into the caller's buffer; the count of bytes transferred.
std::optional<std::size_t> answer(const std::optional<std::vector<std::uint8_t>>& report,
                                  std::span<std::uint8_t> buffer) {
    if (!report) {
        return std::nullopt;
    }
    // A 2-byte buffer for a 5-byte report gets 2 bytes and returns 2; in a longer buffer the bytes
    // past the report stay untouched.
    const std::size_t n = std::min(buffer.size(), report->size());
    std::copy_n(report->begin(), n, buffer.begin());
    return n;
}

}  // namespace

std::optional<std::size_t> SimUsbPanel::hostGetFeatureReport(HostId id, std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex());
    // buffer[0] carries the wanted id in, so an empty buffer cannot be served.
    if (!alive(id) || buffer.empty()) {
        return std::nullopt;
    }
    return answer(featureReport(buffer[0]), buffer);
}

std::optional<std::size_t> SimUsbPanel::hostGetInputReport(HostId id, std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex());
    if (!alive(id) || buffer.empty()) {
        return std::nullopt;
    }
    return answer(inputReport(buffer[0]), buffer);
}

bool SimUsbPanel::hostSetOutputReport(HostId id, std::span<const std::uint8_t> report) {
    {
        std::lock_guard lock(mutex());
        if (!alive(id) || report.empty() || !acceptsOutputReport(report[0])) {
            return false;
        }
        for (const auto& r : received(Channel::Control, report)) {
            queueInputLocked(r);
        }
    }
    // Kicked after the lock is released, with all replies already queued.
    kick();
    return true;
}

}  // namespace sim
