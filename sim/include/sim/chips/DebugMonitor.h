#pragma once

#include "sim/chips/ChipMemory.h"
#include "sim/chips/FlashLock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The chip's debug monitor once it has taken over (I2C only). Each command is a byte and its
// complement with operands, several register writes may come chained in one write: flash area
// reads and writes (bit 7 of the address's high byte selects the information area; chips with
// word-addressed flash take word addresses and counts), PRAM reads and writes, SFR reads and
// writes, external RAM words, and write-block frames. Either system reset (0x0A 0xF5, 0x0B 0xF4)
// hands the chip back to its application. A block that does not fit its area, or whose data do not
// match its count, is not acknowledged.
//
// The flash behaves like flash: it is erased by the preparation sequences (ending in 0x14 ... for
// the main flash, 0x19 ... for the information area) or by writing SFR F6 (0x31 the main flash,
// 0x71 the information area), and a block write programs by AND, so a block written without an
// erase before it keeps the zeros already there. Both wait for the family's unlock (FlashLock):
// before it, erases and block writes are acknowledged and change nothing. PRAM is plain RAM.
// Not thread-safe: its owner serialises the calls.
class DebugMonitor {
public:
    explicit DebugMonitor(ChipMemory& memory);

    void start(bool wordAddressed, FlashUnlock unlock);
    bool flashOpen() const { return lock_.open(); }

    std::optional<std::vector<std::uint8_t>> i2c(std::span<const std::uint8_t> write, std::size_t readLength,
                                                 bool* leave);

    // Every write-block frame (0x07 0xF8 ...) since the monitor took over.
    const std::vector<std::vector<std::uint8_t>>& blockWrites() const { return blockWrites_; }

private:
    std::optional<std::vector<std::uint8_t>> block(std::span<const std::uint8_t> w, std::size_t n);
    std::optional<std::vector<std::uint8_t>> sequence(std::span<const std::uint8_t> w);
    std::optional<std::vector<std::uint8_t>> registers(std::span<const std::uint8_t> w, std::size_t n);
    void sfrWritten(std::uint8_t reg, std::uint8_t value);
    void erase(std::vector<std::uint8_t>& area, std::size_t size);

    ChipMemory& memory_;
    FlashLock lock_;
    bool words_ = false;
    std::vector<std::vector<std::uint8_t>> blockWrites_;
};

}  // namespace sim
