#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// XMODEM-CRC as the chips' ROM loader receives it: 128-byte blocks framed by SOH, the block number
// and its complement, and a CRC-16 of the data, high byte first. The receiver answers 'C' while it
// waits for the first block, then ACK or NAK for each one.
namespace chip::xmodem {

inline constexpr std::uint8_t kSoh = 0x01;
inline constexpr std::uint8_t kEot = 0x04;
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kCrcRequest = 0x43;  // 'C'
inline constexpr std::size_t kBlockData = 128;
inline constexpr std::size_t kFrameLength = 3 + kBlockData + 2;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final exclusive-or.
constexpr std::uint16_t crc16(std::span<const std::uint8_t> data) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : data) {
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

// The block number after n: 1 follows 255, so 0 is never sent.
constexpr std::uint8_t nextBlock(std::uint8_t n) {
    return n == 0xFF ? 1 : static_cast<std::uint8_t>(n + 1);
}

}  // namespace chip::xmodem
