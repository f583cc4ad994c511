#pragma once

#include "protocol/CComm.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Frames of the plain register map over I2C: a register number, the length byte when the panel
// record asks for it (bLengthByte), then data; no command and no check byte. Callers have checked
// the device and the interface; every function is one bridge transfer and returns its status.
namespace plainframe {

// [reg, value], or [reg, 1, value] with the length byte.
CommStatus write(const CComm& comm, std::uint8_t reg, std::uint8_t value);
// [reg, data...], or [reg, n, data...] with the length byte (n the low byte of the count).
CommStatus writeBlock(const CComm& comm, std::uint8_t reg, std::span<const std::uint8_t> data);
// The address frame [reg] or [reg, length] alone, for a read that follows in its own transfer.
CommStatus writeAddress(const CComm& comm, std::uint8_t reg, std::uint8_t length);
// A read of the bytes the chip's register pointer names, without writing anything first.
CommStatus readOnly(const CComm& comm, std::span<std::uint8_t> out);
// The address frame (length byte: the low byte of out.size(), or `lengthByte` when given), then
// out.size() bytes, in one transfer.
CommStatus readBlock(const CComm& comm, std::uint8_t reg, std::span<std::uint8_t> out);
CommStatus readBlockWithLength(const CComm& comm, std::uint8_t reg, std::uint8_t lengthByte,
                               std::span<std::uint8_t> out);
// Bytes written as they are, nothing read.
CommStatus writeRaw(const CComm& comm, std::span<const std::uint8_t> bytes);

}  // namespace plainframe
