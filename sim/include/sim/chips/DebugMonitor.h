#pragma once

#include "sim/chips/ChipMemory.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The chip's debug monitor once it has taken over (I2C only). Each command is a byte and its
// complement with operands, several register writes may come chained in one write: flash area
// reads and writes (bit 7 of the address's high byte selects
// the information area; chips with word-addressed flash take word addresses and counts), PRAM
// reads and writes, SFR reads and writes, external RAM words, and write-block frames. The
// erase sequences end in a command that erases the main flash (0x14 ...) or the information area
// (0x19 ...). Either system reset (0x0A 0xF5, 0x0B 0xF4) hands the chip back to its application.
// A block that does not fit its area, or whose data do not match its count, is not acknowledged.
// Not thread-safe: its owner serialises the calls.
class DebugMonitor {
public:
    explicit DebugMonitor(ChipMemory& memory);

    void start(bool wordAddressed);

    std::optional<std::vector<std::uint8_t>> i2c(std::span<const std::uint8_t> write, std::size_t readLength,
                                                 bool* leave);

    // Every write-block frame (0x07 0xF8 ...) since the monitor took over.
    const std::vector<std::vector<std::uint8_t>>& blockWrites() const { return blockWrites_; }

private:
    std::optional<std::vector<std::uint8_t>> block(std::span<const std::uint8_t> w, std::size_t n);
    std::optional<std::vector<std::uint8_t>> sequence(std::span<const std::uint8_t> w);
    std::optional<std::vector<std::uint8_t>> registers(std::span<const std::uint8_t> w, std::size_t n);

    ChipMemory& memory_;
    bool words_ = false;
    std::vector<std::vector<std::uint8_t>> blockWrites_;
};

}  // namespace sim
