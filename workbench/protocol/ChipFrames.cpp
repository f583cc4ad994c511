/*
 * Wraps the bridge's I2C and SPI transfers behind spans and CommStatus, with one length check and
 * one rule for empty reads. Neither i2c nor spi tests the handle or the interface, so operations
 * that need that gate call i2cLink first.
 */
#include "protocol/ChipFrames.h"

#include "hidbridge.h"

#include <new>

using namespace comm_status;

namespace chipframe {

namespace {

// The data pointer of an empty span need not be null, so a write-only transfer gets an explicit
// nullptr.
std::uint8_t* readPointer(std::span<std::uint8_t> read) {
    return read.empty() ? nullptr : read.data();
}

// The bridge takes 16-bit lengths: a longer frame must be refused, not sent cut short.
bool fits(std::span<const std::uint8_t> write, std::span<std::uint8_t> read) {
    // 65535 bytes still pass; 65536 would become 0 in the casts of the callers.
    return write.size() <= 0xFFFF && read.size() <= 0xFFFF;
}

}  // namespace

CommStatus i2c(const CComm& comm, std::span<const std::uint8_t> write, std::span<std::uint8_t> read) {
    if (!fits(write, read)) {
        return kInvalidParameter;
    }
    return static_cast<CommStatus>(KV_IIC_IO(comm.m_hDevice, write.data(),
                                             static_cast<std::uint16_t>(write.size()), readPointer(read),
                                             static_cast<std::uint16_t>(read.size())));
}

CommStatus spi(const CComm& comm, std::span<const std::uint8_t> write, std::span<std::uint8_t> read) {
    if (!fits(write, read)) {
        return kInvalidParameter;
    }
    return static_cast<CommStatus>(KV_SPI_IO(comm.m_hDevice, write.data(),
                                             static_cast<std::uint16_t>(write.size()), readPointer(read),
                                             static_cast<std::uint16_t>(read.size())));
}

CommStatus i2cLink(const CComm& comm) {
    // The device is tested first, so an object without one reports kNoDevice whatever its
    // interface.
    if (comm.m_hDevice == 0) {
        return kNoDevice;
    }
    return comm.m_nInterface == kInterfaceI2c ? kOk : kCommError;
}

std::optional<std::vector<std::uint8_t>> buffer(std::size_t n) {
    try {
        return std::vector<std::uint8_t>(n, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace chipframe
