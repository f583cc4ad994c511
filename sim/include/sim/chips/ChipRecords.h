#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// One touch point of a report, as a chip encodes it.
struct ChipPoint {
    std::uint8_t id = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t event = 2;  // 0 down, 1 up, 2 contact
    std::uint8_t extra = 0;  // four further bits (Velmar)
    std::uint8_t area = 0;   // sixth-byte fields of the six-byte layouts
    std::uint8_t weight = 0;
};

// One transfer a chip saw, in order with the board's chip-select changes.
struct BusFrame {
    enum class Bus {
        I2c,
        Spi,
        SpiStream,   // a firmware stream (written), answered when the chip took it
        ChipSelect,  // the board's chip-select mode became written[0]
        FlashMode,   // an I2C transfer to the chip's flash-mode address
    };
    Bus bus = Bus::I2c;
    std::vector<std::uint8_t> written;
    std::vector<std::uint8_t> read;  // what the chip answered (empty when it did not)
    bool answered = true;            // false: NACK on I2C, a floating line on SPI
    std::int64_t atMs = 0;           // when the chip saw it, in milliseconds of platform::clock()
};

}  // namespace sim
