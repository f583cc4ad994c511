#pragma once

#include "sim/chips/ChipMemory.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The chip's ROM loader once it has taken over. On I2C it erases, writes and reads the main flash
// (its first 32 KB) and the information flash (its first 1 KB) by address and end address, each
// command followed by its complement; a block that does not fit, or whose data do not match its
// addresses, is not acknowledged. A write programs by AND, like any flash: only an erase brings
// bits back to 1. The same command set answers in flash mode (flashCommand).
//
// On I2C and SPI it receives an XMODEM-CRC download into the main flash: a read with nothing
// written gives its answer byte ('C' until the first block arrives, then ACK or NAK for the last
// block). A block is taken only with the expected number (1 follows 255), its complement and a good
// CRC; the previous block sent again is acknowledged and not stored. EOT ends the download and
// starts the application. Not thread-safe: its owner serialises the calls.
class RomLoader {
public:
    explicit RomLoader(ChipMemory& memory);

    void start();

    std::optional<std::vector<std::uint8_t>> i2c(std::span<const std::uint8_t> write, std::size_t readLength,
                                                 bool* leave);
    std::optional<std::vector<std::uint8_t>> spi(std::span<const std::uint8_t> write, std::size_t readLength,
                                                 bool* leave);

    // The erase, write and read commands of both flash areas alone (no XMODEM), as the chip answers
    // them in flash mode.
    std::optional<std::vector<std::uint8_t>> flashCommand(std::span<const std::uint8_t> w, std::size_t n);

    int blocksAccepted() const { return accepted_; }
    int blocksRejected() const { return rejected_; }
    bool downloadComplete() const { return complete_; }

private:
    std::optional<std::vector<std::uint8_t>> xmodem(std::span<const std::uint8_t> w, std::size_t n,
                                                    bool* leave);
    std::uint8_t takeBlock(std::span<const std::uint8_t> frame);

    ChipMemory& memory_;
    std::uint8_t answer_ = 0;  // the byte the next read gives; 0 when there is none
    bool waitingFirst_ = true;
    std::uint8_t expected_ = 1;
    int accepted_ = 0;
    int rejected_ = 0;
    bool complete_ = false;
};

}  // namespace sim
