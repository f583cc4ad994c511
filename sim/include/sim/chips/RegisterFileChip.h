#pragma once

#include "sim/BusDevice.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// A plain chip with 256 byte registers, for exercising the board's bus. The first byte a transfer
// writes sets the register pointer, the following bytes are stored from there on; a read returns
// the registers from the pointer on. The pointer advances with each byte and wraps at 256. Over SPI
// it behaves the same and keeps every firmware stream it receives.
//
// It acknowledges its address while it is powered and out of reset; it starts that way and follows
// the board's power switch and reset pin (the first pin byte, low = held in reset) from then on.
// Tests read what it received and set or read its registers from their own thread.
class RegisterFileChip : public BusDevice {
public:
    static constexpr std::size_t kRegisters = 256;

    enum class Bus { I2c, Spi };
    // One transfer the chip took part in (NACKed ones are not kept).
    struct Transfer {
        Bus bus = Bus::I2c;
        std::vector<std::uint8_t> written;
        std::size_t readLength = 0;
        std::vector<std::uint8_t> returned;  // the readLength bytes the chip sent back
    };

    RegisterFileChip();

    std::array<std::uint8_t, kRegisters> registers() const;
    void setRegisters(const std::array<std::uint8_t, kRegisters>& values);
    std::vector<Transfer> transfers() const;
    // Every firmware stream, in order.
    std::vector<std::vector<std::uint8_t>> firmwareStreams() const;
    void clearRecords();

    // When set, firmware streams are refused.
    void setRefusesStreams(bool refuses);
    bool powered() const;
    bool inReset() const;

    std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                         std::size_t readLength) override;
    std::vector<std::uint8_t> spiTransfer(std::span<const std::uint8_t> write,
                                          std::size_t readLength) override;
    bool spiFirmwareStream(std::span<const std::uint8_t> data) override;
    void onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) override;
    void onPower(bool on) override;

private:
    // Stores the write and reads back (mutex_ held).
    std::vector<std::uint8_t> exchange(Bus bus, std::span<const std::uint8_t> write, std::size_t readLength);

    mutable std::mutex mutex_;
    std::array<std::uint8_t, kRegisters> registers_{};
    std::uint8_t pointer_ = 0;
    bool powered_ = true;
    bool inReset_ = false;
    bool refusesStreams_ = false;
    std::vector<Transfer> transfers_;
    std::vector<std::vector<std::uint8_t>> streams_;
};

}  // namespace sim
