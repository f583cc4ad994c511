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

    enum class Area { Flash, Info, Otp, Pram };

    // A cell that keeps its value whatever is written to it or erased: a worn-out flash byte.
    struct StuckCell {
        Area area = Area::Flash;
        std::size_t address = 0;
        std::uint8_t value = 0;
    };

    std::vector<std::uint8_t> flash;
    std::vector<std::uint8_t> info;
    std::vector<std::uint8_t> otp = std::vector<std::uint8_t>(kOtpSize, 0xFF);
    std::vector<std::uint8_t> pram = std::vector<std::uint8_t>(kPramSize, 0x00);
    std::array<std::uint8_t, 256> sfr{};
    std::vector<std::uint8_t> xram = std::vector<std::uint8_t>(kXramSize, 0x00);
    std::vector<StuckCell> stuck;

    std::vector<std::uint8_t>& area(Area a);

    // Puts every stuck cell back to its value; called after anything that writes or erases.
    void holdStuckCells();

    // True when [address, address + n) lies inside area; then the bytes are copied in or out.
    static bool write(std::vector<std::uint8_t>& area, std::size_t address,
                      std::span<const std::uint8_t> bytes);
    static bool read(const std::vector<std::uint8_t>& area, std::size_t address, std::size_t n,
                     std::vector<std::uint8_t>* out);
    // As write, but the way flash cells are programmed: a bit can only go from 1 to 0, so a byte
    // becomes the old value AND the new one. Only an erase brings bits back to 1.
    static bool program(std::vector<std::uint8_t>& area, std::size_t address,
                        std::span<const std::uint8_t> bytes);
};

}  // namespace sim
