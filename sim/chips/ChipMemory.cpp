/*
 * Copies bytes into and out of the chip's memory areas with bounds checks and keeps scripted stuck
 * cells at their values. A range that does not fit whole is refused and nothing is changed. The
 * copying functions know nothing of stuck cells, so code that changes memory has to call
 * holdStuckCells afterwards.
 */
#include "sim/chips/ChipMemory.h"

#include <algorithm>

namespace sim {

std::vector<std::uint8_t>& ChipMemory::area(Area a) {
    switch (a) {
        case Area::Info:
            return info;
        case Area::Otp:
            return otp;
        case Area::Pram:
            return pram;
        case Area::Flash:
            break;
    }
    return flash;
}

// Cells outside their area are skipped. If an address is listed twice, the later entry wins.
void ChipMemory::holdStuckCells() {
    for (const StuckCell& cell : stuck) {
        auto& bytes = area(cell.area);
        if (cell.address < bytes.size()) {
            bytes[cell.address] = cell.value;
        }
    }
}

bool ChipMemory::write(std::vector<std::uint8_t>& area, std::size_t address,
                       std::span<const std::uint8_t> bytes) {
    // Subtracting after the first test cannot wrap, while address + size could. In an area of
    // 0x100 bytes, address 0xF0 takes at most 16.
    if (address > area.size() || bytes.size() > area.size() - address) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), area.begin() + static_cast<std::ptrdiff_t>(address));
    return true;
}

bool ChipMemory::read(const std::vector<std::uint8_t>& area, std::size_t address, std::size_t n,
                      std::vector<std::uint8_t>* out) {
    if (address > area.size() || n > area.size() - address) {
        return false;
    }
    const auto from = area.begin() + static_cast<std::ptrdiff_t>(address);
    out->assign(from, from + static_cast<std::ptrdiff_t>(n));
    return true;
}

// Programming can only clear bits, as in flash: 0xF0 onto 0x3C leaves 0x30. Only an erased 0xFF
// cell takes on the new byte as it is.
bool ChipMemory::program(std::vector<std::uint8_t>& area, std::size_t address,
                         std::span<const std::uint8_t> bytes) {
    if (address > area.size() || bytes.size() > area.size() - address) {
        return false;
    }
    auto cell = area.begin() + static_cast<std::ptrdiff_t>(address);
    for (std::uint8_t b : bytes) {
        *cell = static_cast<std::uint8_t>(*cell & b);
        ++cell;
    }
    return true;
}

}  // namespace sim
