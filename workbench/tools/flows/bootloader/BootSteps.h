#pragma once

#include "tools/runtime/FlowContext.h"
#include "tools/runtime/LinkSession.h"

#include <cstdint>
#include <optional>
#include <span>

// Small steps the boot-loader flows share. Every bridge call is made only while the flow's pinned
// protocol object holds a device handle.
namespace bootloader {

// The exclusive-or of the bytes, from 0.
std::uint8_t XorOf(std::span<const std::uint8_t> bytes);

// The panel supply off, offMs, and on again. False when the flow was told to stop meanwhile (the
// supply is switched on all the same).
bool PowerCycle(FlowContext& ctx, std::int64_t offMs);

// The bridge's I2C byte delay.
void SetByteDelay(LinkSession& link, std::uint8_t delay);
// The chip's three control pins.
void SetPins(LinkSession& link, std::uint8_t a, std::uint8_t b, std::uint8_t c);
// The board's three status LEDs.
void SetLeds(LinkSession& link, std::uint8_t a, std::uint8_t b, std::uint8_t c);

// The boot loader's reset command written straight on the bus by the pinned object's interface:
// [0xFA, 0xFA, 0x07] on I2C ([0x07] when not prefixed), [0x07] on SPI. Its result is not looked at.
void SendBootReset(LinkSession& link, bool prefixedOnI2c);

// One byte read from the chip with nothing written, by the pinned object's interface; nullopt when
// none could be read (no device, an interface other than I2C or SPI, a failed read).
std::optional<std::uint8_t> ReadOneByte(LinkSession& link);

// The boot loader's prefixed read of out.size() bytes from offset over I2C:
// [0xFA, 0xFA, read, 0, offset high, offset low]. False with no device or a failed transfer.
bool ReadBootBlock(LinkSession& link, std::uint32_t offset, std::span<std::uint8_t> out);

}  // namespace bootloader
