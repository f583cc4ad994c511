/*
 * Derives value limits and the chip class from the chip type. ApplyChipType sets the limits and
 * then fits gain and voltage to them, whereas ApplyStartupLimits changes limits alone and leaves
 * the current values untouched. ChipClassOfTab gives the same class per type as the table here, so
 * a new type needs an entry in both.
 */
#include "rawdata/model/ChipConfig.h"

#include <algorithm>

namespace rawdata {

std::uint32_t ApplyChipType(ChipConfig& config, std::uint8_t chipType) {
    struct Limits {
        std::uint8_t cap, offset, gain, voltage;
        std::uint32_t chipClass;
    };
    // Indexed by chip type, so the order of the rows matters.
    static constexpr Limits kTypes[] = {
        {63, 15, 15, 3, 0},   // 0
        {127, 15, 31, 3, 0},  // 1
        {63, 15, 15, 3, 0},   // 2
        {127, 15, 31, 3, 0},  // 3
        {255, 15, 31, 7, 0},  // 4
        {255, 63, 31, 7, 2},  // 5
        {255, 63, 31, 7, 3},  // 6
    };
    config.chipType = chipType;
    std::uint32_t chipClass = 0;
    if (chipType < std::size(kTypes)) {
        const Limits& l = kTypes[chipType];
        config.capMax = l.cap;
        config.offsetMax = l.offset;
        config.gainMax = l.gain;
        config.voltageMax = l.voltage;
        chipClass = l.chipClass;
    }
    // Only the low bits are compared and replaced: with a maximum of 15, a register of 0x5F holds
    // gain 31 and becomes 0x4F. This also runs for unknown types, against the limits already held.
    const std::uint8_t gainValue = config.gain & kGainValueBits;
    if (gainValue > config.gainMax) {
        config.gain = static_cast<std::uint8_t>((config.gain & ~kGainValueBits) | config.gainMax);
    }
    config.voltage = std::min(config.voltage, config.voltageMax);
    return chipClass;
}

void ApplyStartupLimits(ChipConfig& config) {
    switch (config.chipType) {
        case 0:
        case 2:
            config.capMax = 63;
            config.gainMax = 15;
            config.voltageMax = 3;
            break;
        case 1:
        case 3:
            config.capMax = 127;
            config.gainMax = 15;
            config.voltageMax = 3;
            break;
        default:
            config.capMax = 255;
            config.gainMax = 31;
            config.voltageMax = 7;
            break;
    }
}

std::optional<std::uint32_t> ChipClassOfTab(int item, std::uint8_t chipType) {
    switch (item) {
        case 0:
        case 1:
            return chipType == 5 ? 2u : chipType == 6 ? 3u : 0u;
        case 2:
            return 1u;
        default:
            return std::nullopt;
    }
}

}  // namespace rawdata
