#pragma once

// The chip's transfer log in a form a test can write down: each transfer (I2C, SPI, firmware
// stream) and each chip-select change, in order, with the bytes written.

#include "sim/chips/FramedChip.h"

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <vector>

namespace prototest {

struct Seen {
    sim::BusFrame::Bus bus = sim::BusFrame::Bus::I2c;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Seen&) const = default;
};

inline Seen onI2c(std::vector<std::uint8_t> bytes) {
    return {sim::BusFrame::Bus::I2c, std::move(bytes)};
}
inline Seen onSpi(std::vector<std::uint8_t> bytes) {
    return {sim::BusFrame::Bus::Spi, std::move(bytes)};
}
inline Seen streamed(std::vector<std::uint8_t> bytes) {
    return {sim::BusFrame::Bus::SpiStream, std::move(bytes)};
}
inline Seen chipSelect(std::uint8_t mode) {
    return {sim::BusFrame::Bus::ChipSelect, {mode}};
}

inline std::vector<Seen> seen(const sim::FramedChip& chip) {
    std::vector<Seen> out;
    for (const auto& f : chip.frames()) {
        out.push_back({f.bus, f.written});
    }
    return out;
}

inline void PrintTo(const Seen& s, std::ostream* os) {
    static const char* const kNames[] = {"i2c", "spi", "stream", "cs", "flash-mode"};
    *os << kNames[static_cast<int>(s.bus)] << "{" << std::hex << std::uppercase;
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
        *os << (i ? " " : "") << std::setw(2) << std::setfill('0') << int(s.bytes[i]);
    }
    *os << std::dec << "}";
}

// The bytes a frame head is followed by.
inline std::vector<std::uint8_t> cat(std::vector<std::uint8_t> head, const std::vector<std::uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// n bytes that differ from their neighbours, starting at seed.
inline std::vector<std::uint8_t> sample(std::size_t n, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    }
    return out;
}

}  // namespace prototest
