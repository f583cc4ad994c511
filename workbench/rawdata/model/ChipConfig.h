#pragma once

#include "rawdata/model/RawMatrix.h"

#include <array>
#include <cstdint>
#include <optional>

namespace rawdata {

// The chip's configuration as the raw-data window knows it: type, voltage, gain, start Rx, the
// per-channel capacitance and offset trims, the Tx scan order and the value limits of the type.
struct ChipConfig {
    std::uint8_t chipType = 4;  // index into the chip list of the configuration page
    std::uint8_t voltage = 0;
    std::uint8_t gain = 7;  // the whole gain register: the chosen gain in the low 5 bits
    std::uint8_t startRx = 1;
    std::array<std::uint8_t, kMaxChannels> txCap{};
    std::array<std::uint8_t, kMaxChannels> rxCap{};
    std::array<std::uint8_t, kMaxChannels> txOffset{};
    std::array<std::uint8_t, kMaxChannels> rxOffset{};
    std::array<std::uint8_t, kMaxChannels> txOrder = FilledOrder();  // 0xFF: not set
    std::uint8_t capMax = 255;
    std::uint8_t offsetMax = 15;
    std::uint8_t gainMax = 31;
    std::uint8_t voltageMax = 7;
    std::array<std::uint8_t, 14> reserved{};  // carried through the configuration file unchanged

    static constexpr std::array<std::uint8_t, kMaxChannels> FilledOrder() {
        std::array<std::uint8_t, kMaxChannels> order{};
        order.fill(0xFF);
        return order;
    }
};

// The gain bits a chip type's gain maximum bounds; the high bits belong to the register's other
// settings and are never changed by a new type.
inline constexpr std::uint8_t kGainValueBits = 0x1F;

// A new chip type: its value limits from the table of types (unknown types keep them), and the gain
// and voltage lowered to the new maxima where they exceed them (the gain's high bits kept).
// Returns the chip class the type belongs to (0 for unknown types). Nothing goes to the chip.
std::uint32_t ApplyChipType(ChipConfig& config, std::uint8_t chipType);

// The limits the window sets once more after reading its profile at start-up: these differ from
// ApplyChipType's for types 1 and 3 (gain maximum 15) and for unknown types (255, 31, 7). The
// offset maximum stays as it was.
void ApplyStartupLimits(ChipConfig& config);

// The chip class a selection of the configuration tab control puts the window in: the two
// mutual-capacitance pages (items 0 and 1) the class of the chip type (2 for type 5, 3 for type 6,
// 0 otherwise), the self-capacitance page (item 2) class 1; none for no selection or another item.
std::optional<std::uint32_t> ChipClassOfTab(int item, std::uint8_t chipType);

}  // namespace rawdata
