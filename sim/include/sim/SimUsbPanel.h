#pragma once

#include "sim/SimDevice.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace sim {

struct PanelConfig {
    std::uint16_t vendorId = 0x2F17;
    std::uint16_t productId = 0x0A01;
    // Carried by feature report 2; none: the panel has no such report.
    std::optional<std::uint8_t> maxPoints = 10;
};

// A touch panel that is a USB HID device itself. Out of the box it only keeps and answers what a
// test gives it: feature reports and input reports by report id for the control-pipe calls, input
// reports queued on the interrupt pipe, and a record of every output report it received. A protocol
// model derives from it and answers through the hooks below. Reports carry their id in byte 0;
// interrupt input reports travel zero-padded to 64 bytes.
class SimUsbPanel : public SimDevice {
public:
    static constexpr std::uint8_t kMaxPointsReport = 2;

    explicit SimUsbPanel(const PanelConfig& config = {});

    // Replaces the feature report with the id in report[0].
    void setFeatureReport(std::vector<std::uint8_t> report);
    void removeFeatureReport(std::uint8_t id);
    void setMaxPoints(std::optional<std::uint8_t> points);
    // The answer to a get-input-report call for the id in report[0].
    void setInputReport(std::vector<std::uint8_t> report);
    void removeInputReport(std::uint8_t id);
    // An input report on the interrupt pipe.
    void queueInput(std::span<const std::uint8_t> report);

    enum class Channel {
        Interrupt,  // written on the interrupt pipe
        Control,    // set as an output report on the control pipe
    };
    struct Output {
        Channel channel = Channel::Interrupt;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Output&) const = default;
    };
    // Every output report received, in order, with the bytes as the host sent them.
    std::vector<Output> outputs() const;
    void clearOutputs();

    std::optional<std::size_t> hostGetFeatureReport(HostId id, std::span<std::uint8_t> buffer) override;
    std::optional<std::size_t> hostGetInputReport(HostId id, std::span<std::uint8_t> buffer) override;
    bool hostSetOutputReport(HostId id, std::span<const std::uint8_t> report) override;

protected:
    // Hooks for a protocol model, called with mutex() held.
    // An output report arrived; the result goes out as interrupt input reports.
    virtual std::vector<std::vector<std::uint8_t>> onOutputReport(Channel channel,
                                                                  std::span<const std::uint8_t> report);
    // The report for a get-input-report or get-feature-report call; nullopt fails the call.
    virtual std::optional<std::vector<std::uint8_t>> inputReport(std::uint8_t id);
    virtual std::optional<std::vector<std::uint8_t>> featureReport(std::uint8_t id);

    // The stored reports, for a model that keeps them up to date (mutex() held).
    void setInputReportLocked(std::vector<std::uint8_t> report);
    void setFeatureReportLocked(std::vector<std::uint8_t> report);

    std::vector<Report> handleOutputReport(const Report& report) override;
    std::vector<Report> handleOutput(std::span<const std::uint8_t> written, const Report& padded) override;

private:
    std::vector<Report> received(Channel channel, std::span<const std::uint8_t> report);

    std::map<std::uint8_t, std::vector<std::uint8_t>> features_;
    std::map<std::uint8_t, std::vector<std::uint8_t>> inputs_;
    std::vector<Output> outputs_;
};

// An input report zero-padded to 64 bytes, as it travels on the interrupt pipe.
Report padInputReport(std::span<const std::uint8_t> report);

}  // namespace sim
