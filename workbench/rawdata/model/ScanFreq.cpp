/*
 * Converts between list index and register value through one offset table, so both directions stay
 * inverse for the chip types 0 to 6 it knows.
 */
#include "rawdata/model/ScanFreq.h"

namespace rawdata {

namespace {

std::optional<std::uint8_t> ScanFreqOffset(std::uint8_t chipType) {
    switch (chipType) {
        case 0:
        case 1:
        case 2:
        case 3:
            return 1;
        case 4:
            return 3;
        case 5:
            return 9;
        case 6:
            return 0;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint8_t> ScanFreqRegister(std::uint8_t chipType, std::uint8_t index) {
    const auto offset = ScanFreqOffset(chipType);
    if (!offset) {
        return std::nullopt;
    }
    // Type 5 with index 2 gives 2 + 9 = 11.
    return static_cast<std::uint8_t>(index + *offset);
}

std::uint8_t ScanFreqIndex(std::uint8_t chipType, std::uint8_t registerValue) {
    const auto offset = ScanFreqOffset(chipType);
    // Type 4 with register value 1 gives 1 - 3 = -2, kept as 254.
    return offset ? static_cast<std::uint8_t>(registerValue - *offset) : std::uint8_t{0};
}

}  // namespace rawdata
