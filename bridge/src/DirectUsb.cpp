// Talking to a touch panel that is a USB HID device itself: short reports on the handle the
// caller gives, outside the board's transactions.

#include "Exports.h"

#include "Timings.h"

#include <algorithm>
#include <array>

using namespace hidbridge;

namespace {

constexpr uint8_t kMaxPointsReport = 2;
constexpr std::size_t kMaxReport = 64;
constexpr std::size_t kInterruptWrite = 8;
// How long an interrupt write may take before it is given up.
constexpr std::chrono::milliseconds kInterruptWriteWait{5};

enum Mode { kControl = 0, kInterrupt = 1 };

// The open device the handle names, or nullptr.
std::shared_ptr<backend::HidDevice> deviceFor(uint32_t handle) {
    auto rt = acquireRuntime();
    return rt ? rt->deviceFor(handle) : nullptr;
}

}  // namespace

extern "C" {

uint8_t KV_Win7_Setting(uint8_t pause) {
    if (auto rt = acquireRuntime()) {
        rt->setReaderPaused(pause != 0);
    }
    return pause;
}

int KV_USB_GetMaxPoints(uint32_t handle, uint32_t* points) {
    if (!points) {
        return comm_status::kInvalidParameter;
    }
    auto dev = deviceFor(handle);
    if (!dev) {
        return comm_status::kWriteUsbError;
    }
    std::array<uint8_t, 2> report = {kMaxPointsReport, 0};
    const auto n = dev->getFeatureReport(report);
    // A report without its value byte is no answer.
    if (!n || *n < report.size()) {
        return comm_status::kWriteUsbError;
    }
    *points = report[1];
    return comm_status::kOk;
}

int KV_USB_Read(uint32_t handle, uint8_t* buffer, uint16_t len, uint32_t* got, int mode) {
    if (len > kMaxReport) {
        return comm_status::kInvalidParameter;
    }
    if (mode != kControl && mode != kInterrupt) {
        return comm_status::kOk;
    }
    // Mode 0 sends the report id from the buffer; mode 1 fills bytes 0 to len-2.
    const std::size_t needed = mode == kControl ? len : (len > 1 ? len - 1u : 0u);
    if (needed > 0 && !buffer) {
        return comm_status::kInvalidParameter;
    }
    auto dev = deviceFor(handle);
    if (!dev) {
        return comm_status::kWriteUsbError;
    }
    std::array<uint8_t, kMaxReport> report{};
    if (mode == kControl) {
        if (len == 0) {
            return comm_status::kWriteUsbError;  // a report needs at least its id
        }
        report[0] = buffer[0];
        const auto n = dev->getInputReport(std::span(report).first(len));
        if (!n) {
            return comm_status::kWriteUsbError;
        }
        // Whatever the device sent, the caller gets exactly len bytes (zeros after a short report).
        std::copy_n(report.begin(), len, buffer);
        if (got) {
            *got = static_cast<uint32_t>(std::min<std::size_t>(*n, len));
        }
        return comm_status::kOk;
    }
    const auto r = dev->read(report, timings().readWait);
    switch (r.status) {
        case backend::IoStatus::Ok:
            // The report without its id; bytes the device did not send read as zero.
            std::copy_n(report.begin() + 1, needed, buffer);
            if (got) {
                *got = static_cast<uint32_t>(std::min(r.length, kMaxReport));
            }
            return comm_status::kOk;
        case backend::IoStatus::Timeout:
            return comm_status::kUsbTimeout;
        case backend::IoStatus::Error:
            break;
    }
    return comm_status::kWriteUsbError;
}

int KV_USB_Write(uint32_t handle, const uint8_t* buffer, uint16_t len, int mode) {
    if (mode != kControl && mode != kInterrupt) {
        return comm_status::kOk;
    }
    if (len > 0 && !buffer) {
        return comm_status::kInvalidParameter;
    }
    auto dev = deviceFor(handle);
    if (!dev) {
        return comm_status::kWriteUsbError;
    }
    if (mode == kControl) {
        if (len == 0 || !dev->setOutputReport(std::span(buffer, len))) {
            return comm_status::kWriteUsbError;
        }
        return comm_status::kOk;
    }
    // Always eight bytes on the pipe: the caller's bytes, zeros after a shorter buffer.
    std::array<uint8_t, kInterruptWrite> report{};
    std::copy_n(buffer, std::min<std::size_t>(len, report.size()), report.begin());
    switch (dev->write(report, kInterruptWriteWait)) {
        case backend::IoStatus::Ok:
            return comm_status::kOk;
        case backend::IoStatus::Timeout:
            return comm_status::kUsbTimeout;
        case backend::IoStatus::Error:
            break;
    }
    return comm_status::kWriteUsbError;
}

}  // extern "C"
