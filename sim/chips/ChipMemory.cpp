#include "sim/chips/ChipMemory.h"

#include <algorithm>

namespace sim {

bool ChipMemory::write(std::vector<std::uint8_t>& area, std::size_t address,
                       std::span<const std::uint8_t> bytes) {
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

}  // namespace sim
