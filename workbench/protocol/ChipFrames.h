#pragma once

#include "protocol/CComm.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Plumbing shared by the boot-loader, ROM-loader and debug-mode operations of CComm.
namespace chipframe {

// One I2C transfer with the object's device handle, whatever its interface; nothing is read when
// read is empty.
CommStatus i2c(const CComm& comm, std::span<const std::uint8_t> write, std::span<std::uint8_t> read = {});
// The same over SPI.
CommStatus spi(const CComm& comm, std::span<const std::uint8_t> write, std::span<std::uint8_t> read = {});

// The gate of the I2C-only operations: 9 without a device, 12 on any other interface, else 0.
CommStatus i2cLink(const CComm& comm);

// A zeroed buffer of n bytes, or nullopt when the memory cannot be had.
std::optional<std::vector<std::uint8_t>> buffer(std::size_t n);

// The last byte address of a block; computed wide, so no 16-bit wrap hides an overlong block.
constexpr std::uint32_t lastAddress(std::uint16_t address, std::uint16_t length) {
    return static_cast<std::uint32_t>(address) + length - 1;
}

constexpr std::uint8_t high(std::uint32_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}
constexpr std::uint8_t low(std::uint32_t v) {
    return static_cast<std::uint8_t>(v);
}

}  // namespace chipframe
