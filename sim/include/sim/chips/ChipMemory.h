#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

// What a simulated chip keeps besides its registers: the flash the boot loader, the ROM loader and
// the debug monitor all write, the information area, the one-time-programmable area, the program
// RAM, the special function registers and the external RAM. Erased flash and OTP read 0xFF.
struct ChipMemory {
    static constexpr std::size_t kPramSize = 0x8000;
    static constexpr std::size_t kOtpSize = 0x10000;
    static constexpr std::size_t kXramSize = 0x10000;

    std::vector<std::uint8_t> flash;
    std::vector<std::uint8_t> info;
    std::vector<std::uint8_t> otp = std::vector<std::uint8_t>(kOtpSize, 0xFF);
    std::vector<std::uint8_t> pram = std::vector<std::uint8_t>(kPramSize, 0x00);
    std::array<std::uint8_t, 256> sfr{};
    std::vector<std::uint8_t> xram = std::vector<std::uint8_t>(kXramSize, 0x00);

    // True when [address, address + n) lies inside area; then the bytes are copied in or out.
    static bool write(std::vector<std::uint8_t>& area, std::size_t address,
                      std::span<const std::uint8_t> bytes);
    static bool read(const std::vector<std::uint8_t>& area, std::size_t address, std::size_t n,
                     std::vector<std::uint8_t>* out);
};

}  // namespace sim
