#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hidbridge::backend {

// One HID interface seen during enumeration.
struct DeviceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

enum class IoStatus {
    Ok,
    Timeout,  // nothing completed within the wait; nothing is left pending
    Error,    // the device failed or is gone
};

struct ReadResult {
    IoStatus status = IoStatus::Error;
    std::size_t length = 0;  // bytes stored when status is Ok
};

// An open HID interface. Reports carry their report id in byte 0. Calls may come from several
// threads at once (the library's reader reads while a client thread writes); an implementation
// makes that safe. Destruction waits for nothing: the owner makes sure no call is in progress.
class HidDevice {
public:
    virtual ~HidDevice() = default;

    // Writes one output report on the interrupt pipe. Timeout: it did not complete within the
    // wait and was given up (a transport whose writes the system bounds itself may ignore it).
    virtual IoStatus write(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) = 0;

    // Reads one input report from the interrupt pipe into buffer.
    virtual ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;

    // Control-pipe report calls; the caller puts the report id in byte 0. A result is the number of
    // bytes the call transferred; nullopt when the call failed or is not supported.
    virtual std::optional<std::size_t> getFeatureReport(std::span<std::uint8_t> buffer) = 0;
    virtual std::optional<std::size_t> getInputReport(std::span<std::uint8_t> buffer) = 0;
    virtual bool setOutputReport(std::span<const std::uint8_t> report) = 0;

    // Makes a read in progress on another thread return soon. Returns false when the transport
    // cannot cut a read short (the read then ends at its own timeout).
    virtual bool cancelRead() = 0;
};

// The HID transport: finds interfaces and opens them.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    // Every present HID interface, in the transport's enumeration order.
    virtual std::vector<DeviceInfo> enumerate() = 0;

    // nullptr when the path cannot be opened for reading and writing.
    virtual std::unique_ptr<HidDevice> open(const std::string& path) = 0;
};

}  // namespace hidbridge::backend
