/*
 * Simulates a chip with a plain register file that is reachable over I2C and SPI alike. Both
 * transfer calls check power and reset, then hand over to exchange(), which moves one shared
 * register pointer and records the transfer. Firmware streams are only stored, without touching
 * the registers. Every method takes mutex_, because a test may script the chip while the board
 * drives it, and the getters return copies for the same reason.
 */
#include "sim/chips/RegisterFileChip.h"

namespace sim {

RegisterFileChip::RegisterFileChip() = default;

std::array<std::uint8_t, RegisterFileChip::kRegisters> RegisterFileChip::registers() const {
    std::lock_guard lock(mutex_);
    return registers_;
}

void RegisterFileChip::setRegisters(const std::array<std::uint8_t, kRegisters>& values) {
    std::lock_guard lock(mutex_);
    registers_ = values;
}

std::vector<RegisterFileChip::Transfer> RegisterFileChip::transfers() const {
    std::lock_guard lock(mutex_);
    return transfers_;
}

std::vector<std::vector<std::uint8_t>> RegisterFileChip::firmwareStreams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}

void RegisterFileChip::clearRecords() {
    std::lock_guard lock(mutex_);
    transfers_.clear();
    streams_.clear();
}

void RegisterFileChip::setRefusesStreams(bool refuses) {
    std::lock_guard lock(mutex_);
    refusesStreams_ = refuses;
}

bool RegisterFileChip::powered() const {
    std::lock_guard lock(mutex_);
    return powered_;
}

bool RegisterFileChip::inReset() const {
    std::lock_guard lock(mutex_);
    return inReset_;
}

// Takes no lock itself, so the caller must hold mutex_. The first written byte sets the pointer
// and the rest are stored from there on. Writing 0x10, 0xAA, 0xBB fills registers 0x10 and 0x11,
// and a read in the same call starts at 0x12. With nothing written, the read goes on where the
// last transfer stopped, on whichever bus that was.
std::vector<std::uint8_t> RegisterFileChip::exchange(Bus bus, std::span<const std::uint8_t> write,
                                                     std::size_t readLength) {
    if (!write.empty()) {
        pointer_ = write[0];
        for (std::size_t i = 1; i < write.size(); ++i) {
            registers_[pointer_++] = write[i];
        }
    }
    std::vector<std::uint8_t> out(readLength);
    for (auto& b : out) {
        b = registers_[pointer_++];
    }
    transfers_.push_back(
        Transfer{bus, std::vector<std::uint8_t>(write.begin(), write.end()), readLength, out});
    return out;
}

std::optional<std::vector<std::uint8_t>> RegisterFileChip::i2cTransfer(std::span<const std::uint8_t> write,
                                                                       std::size_t readLength) {
    std::lock_guard lock(mutex_);
    if (!powered_ || inReset_) {
        return std::nullopt;
    }
    return exchange(Bus::I2c, write, readLength);
}

std::vector<std::uint8_t> RegisterFileChip::spiTransfer(std::span<const std::uint8_t> write,
                                                        std::size_t readLength) {
    std::lock_guard lock(mutex_);
    if (!powered_ || inReset_) {
        // SPI has no acknowledge, so a dead chip shows as an undriven line. The attempt is not
        // recorded.
        return std::vector<std::uint8_t>(readLength, 0xFF);
    }
    return exchange(Bus::Spi, write, readLength);
}

bool RegisterFileChip::spiFirmwareStream(std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    if (refusesStreams_ || !powered_ || inReset_) {
        return false;
    }
    streams_.emplace_back(data.begin(), data.end());
    return true;
}

void RegisterFileChip::onPins(std::uint8_t a, std::uint8_t, std::uint8_t) {
    std::lock_guard lock(mutex_);
    // Only the flag changes: register contents and the pointer survive a reset, and a power cycle
    // too.
    inReset_ = a == 0;
}

void RegisterFileChip::onPower(bool on) {
    std::lock_guard lock(mutex_);
    powered_ = on;
}

}  // namespace sim
