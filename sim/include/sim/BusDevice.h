#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// A chip on the simulated board's I2C/SPI bus. The board attaches it by slave address (I2C) or as
// its SPI device and routes transfers, pin and supply changes to it. Every call comes from the
// board with the board's lock held, so calls never overlap; they may come from different threads,
// and a model that a test also scripts from its own thread guards that state itself. Models take
// time from platform::clock().
class BusDevice {
public:
    virtual ~BusDevice() = default;

    // One I2C transaction addressed to this device: write the bytes (possibly none), then read
    // readLength bytes (possibly none). nullopt is a NACK. On success the result holds exactly
    // readLength bytes.
    virtual std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                                 std::size_t readLength) {
        (void)write;
        (void)readLength;
        return std::nullopt;
    }

    // One SPI transaction with chip select held: write, then read readLength bytes. A device that
    // does not drive the data line reads as 0xFF.
    virtual std::vector<std::uint8_t> spiTransfer(std::span<const std::uint8_t> write,
                                                  std::size_t readLength) {
        (void)write;
        return std::vector<std::uint8_t>(readLength, 0xFF);
    }

    // Bytes of a firmware stream, sent with chip-select mode 0 only. False when the device refuses.
    virtual bool spiFirmwareStream(std::span<const std::uint8_t> data) {
        (void)data;
        return false;
    }

    // The three pin bytes the host set (the first is the reset line, low = held in reset).
    virtual void onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        (void)a;
        (void)b;
        (void)c;
    }
    virtual void onPower(bool on) { (void)on; }
    virtual void onVpp(std::uint8_t level) { (void)level; }
    virtual void onCsMode(std::uint8_t mode) { (void)mode; }
    // The board's SPI phase and polarity (0 to 3), when the device is attached as the SPI device
    // and on every change.
    virtual void onSpiMode(std::uint8_t mode) { (void)mode; }
    // The board clocked the debug-mode entry sequence: the pattern bytes, then b, c and d.
    virtual void onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b, std::uint8_t c,
                                  std::uint8_t d) {
        (void)pattern;
        (void)b;
        (void)c;
        (void)d;
    }

    // The chip's interrupt line. In trigger mode the board sends one touch-ready report each time
    // the line becomes asserted.
    virtual bool interruptAsserted() { return false; }

    // When the line may next rise by itself, in milliseconds of platform::clock(); nullopt when
    // only a transfer or a test's scripting can raise it. The board looks again then.
    virtual std::optional<std::int64_t> nextInterruptCheckMs() { return std::nullopt; }
};

}  // namespace sim
