/*
 * Maps the S-Cap page's settings and fields to chip registers and back, without touching the chip.
 * RangeOf gives the numbers a list offers and PlacesOf the register and operation pair.
 * SCapSettingWrites combines the two into writes, and SCapListIndexOfRead turns a register value
 * back into a list index with the same ranges. The tables are constant and nothing is kept between
 * calls, so the functions can be called in any order.
 */
#include "rawdata/scap/SCapRegisters.h"

#include <array>

namespace rawdata {

namespace {

// A list of consecutive numbers.
struct Range {
    // The defaults make an empty range: the list loop runs zero times, and even index 0 is refused
    // because it exceeds last - first = -1.
    int first = 0;
    int last = -1;
    int start = 0;  // index
};

Range RangeOf(int variant, SCapSetting setting) {
    const bool b = variant == 1;
    switch (setting) {
        case SCapSetting::ScanTimes:
            return {0, b ? 5 : 3, 0};  // indexes of "8" .. "64" ("256")
        case SCapSetting::K1:
            return {b ? 7 : 21, 127, 0};
        case SCapSetting::K2:
            // Variant 0 starts at index 1, which shows 22; variant 1 starts at index 0, which
            // shows 9.
            return b ? Range{9, 127, 0} : Range{21, 32, 1};
        case SCapSetting::Vdd5:
            return {0, b ? 15 : 7, 7};
        case SCapSetting::CsChannel:
        case SCapSetting::CsKeys:
            return {0, 64, 30};
        case SCapSetting::Cf:
            return {0, 15, 11};
        case SCapSetting::GlobalOffset:
        case SCapSetting::Vdd5Second:
            return {};
    }
    return {};
}

// Register and pair of each setting: {variant 0, variant 1}.
struct Place {
    std::uint8_t reg;
    bool second;
};
std::array<Place, 2> PlacesOf(SCapSetting setting) {
    switch (setting) {
        case SCapSetting::ScanTimes:
            return {{{0xAC, false}, {0x0C, true}}};
        case SCapSetting::K1:
            return {{{0xAB, false}, {0x0F, true}}};
        case SCapSetting::K2:
            return {{{0xAA, false}, {0x10, true}}};
        case SCapSetting::Vdd5:
            return {{{0x0D, false}, {0x59, true}}};
        case SCapSetting::CsChannel:
            return {{{0x0E, false}, {0x0D, true}}};
        case SCapSetting::CsKeys:
            // In variant 0 this shares the number 0x0E with CsChannel, and only the operation pair
            // tells the two apart.
            return {{{0x0E, true}, {0x0E, true}}};
        case SCapSetting::Cf:
            return {{{0x11, false}, {0x5A, true}}};
        case SCapSetting::GlobalOffset:
            return {{{0xA9, false}, {0xA9, false}}};
        case SCapSetting::Vdd5Second:
            return {{{0x59, true}, {0x59, true}}};
    }
    return {};
}

// These registers repeat those of PlacesOf and have to change together with them. An entry names
// no operation pair: variant 0 is read through the first pair and variant 1 through the second.
constexpr SCapFieldRead kReads0[] = {
    {SCapField::Channels, 0x0A}, {SCapField::Vdd5, 0x0D}, {SCapField::ScanTimes, 0xAC},
    {SCapField::K2, 0xAA},       {SCapField::K1, 0xAB},   {SCapField::CsChannel, 0x0E},
    {SCapField::Cf, 0x11},
};
constexpr SCapFieldRead kReads1[] = {
    {SCapField::Channels, 0x0A},  {SCapField::Keys, 0x0B},   {SCapField::Vdd5, 0x59},
    {SCapField::ScanTimes, 0x0C}, {SCapField::K2, 0x10},     {SCapField::K1, 0x0F},
    {SCapField::CsChannel, 0x0D}, {SCapField::CsKeys, 0x0E}, {SCapField::Cf, 0x5A},
};

// Channels and Keys have no setting, since their lists are plain counts; the caller handles them
// apart.
std::optional<SCapSetting> SettingOf(SCapField field) {
    switch (field) {
        case SCapField::Vdd5:
            return SCapSetting::Vdd5;
        case SCapField::ScanTimes:
            return SCapSetting::ScanTimes;
        case SCapField::K2:
            return SCapSetting::K2;
        case SCapField::K1:
            return SCapSetting::K1;
        case SCapField::CsChannel:
            return SCapSetting::CsChannel;
        case SCapField::CsKeys:
            return SCapSetting::CsKeys;
        case SCapField::Cf:
            return SCapSetting::Cf;
        case SCapField::Channels:
        case SCapField::Keys:
            return std::nullopt;
    }
    return std::nullopt;
}

// Every number but 1 counts as variant 0, which keeps the result a valid index into the pairs of
// PlacesOf.
int Variant(int variant) {
    return variant == 1 ? 1 : 0;
}

}  // namespace

std::vector<std::string> SCapListEntries(int variant, SCapSetting setting) {
    const Range r = RangeOf(Variant(variant), setting);
    std::vector<std::string> out;
    for (int i = r.first; i <= r.last; ++i) {
        // Scan times double from entry to entry: index 0 shows 8 and index 3 shows 64. The
        // register still gets the index.
        out.push_back(std::to_string(setting == SCapSetting::ScanTimes ? 8 << i : i));
    }
    return out;
}

int SCapListStart(int variant, SCapSetting setting) {
    return RangeOf(Variant(variant), setting).start;
}

// The other ranges start at 0, so their index is written as it is.
int SCapListFirstNumber(int variant, SCapSetting setting) {
    return setting == SCapSetting::K1 || setting == SCapSetting::K2 ? RangeOf(Variant(variant), setting).first
                                                                    : 0;
}

std::vector<std::string> SCapCountEntries() {
    std::vector<std::string> out;
    // Gives 65 entries, each at the index equal to its number, so a count read from the chip
    // serves directly as a list index.
    for (int i = 0; i <= kSCapMaxChannels; ++i) {
        out.push_back(std::to_string(i));
    }
    return out;
}

std::vector<SCapRegWrite> SCapSettingWrites(int variant, SCapSetting setting, int index, int channels) {
    const int v = Variant(variant);
    const Range r = RangeOf(v, setting);
    if (index < 0 || index > r.last - r.first) {
        return {};
    }
    const Place place = PlacesOf(setting)[static_cast<std::size_t>(v)];
    // "K1:" of variant 0 starts at 21, so index 0 writes 21 and the last index, 106, writes 127.
    // Scan times index 2, shown as 32, writes 2.
    const auto value = static_cast<std::uint8_t>(index + SCapListFirstNumber(v, setting));
    if (setting == SCapSetting::Cf && v == 0) {
        std::vector<SCapRegWrite> out;
        // The division rounds down: 9 channels write 0x11 to 0x14, and 0 or 1 channel writes
        // nothing.
        for (int i = 0; i < channels / 2; ++i) {
            out.push_back({static_cast<std::uint8_t>(place.reg + i), place.second, value});
        }
        return out;
    }
    return {{place.reg, place.second, value}};
}

std::span<const SCapFieldRead> SCapFwConfigReads(int variant) {
    if (Variant(variant) == 1) {
        return kReads1;
    }
    return kReads0;
}

// The reverse of the value SCapSettingWrites makes. In variant 1 a K2 register holding 9 gives
// index 0, while 8 gives -1 and so none.
std::optional<int> SCapListIndexOfRead(int variant, SCapField field, std::uint8_t value) {
    const auto setting = SettingOf(field);
    if (!setting) {
        return value <= kSCapMaxChannels ? std::optional<int>(value) : std::nullopt;
    }
    const Range r = RangeOf(Variant(variant), *setting);
    const int index = value - SCapListFirstNumber(variant, *setting);
    if (index < 0 || index > r.last - r.first) {
        return std::nullopt;
    }
    return index;
}

// Entry 63, the last of 64, is at 0x74 in variant 1 and at 0x98 in variant 0.
std::uint8_t SCapChannelNumberRegister(int variant, int i) {
    return static_cast<std::uint8_t>((Variant(variant) == 1 ? 0x35 : 0x59) + i);
}

std::uint8_t SCapCiRegister(int variant, int i) {
    return static_cast<std::uint8_t>((Variant(variant) == 1 ? 0x11 : 0x35) + i);
}

// In variant 0 the set starts one register above the first set, so j = 62 ends at 0x74, where i =
// 63 of the first set ends too.
std::uint8_t SCapCiSecondRegister(int variant, int j) {
    return static_cast<std::uint8_t>((Variant(variant) == 1 ? 0x11 : 0x36) + j);
}

SCapRegWrite SCapCiWrite(int variant, int i, std::uint8_t value) {
    if (Variant(variant) == 1) {
        return {static_cast<std::uint8_t>(0x11 + i), true, value};
    }
    return {static_cast<std::uint8_t>(0x35 + i), false, value};
}

// Only the register and the pair matter here; the value is a filler 0.
SCapRegWrite SCapCfRead(int variant) {
    return Variant(variant) == 1 ? SCapRegWrite{0x5A, true, 0} : SCapRegWrite{0x11, false, 0};
}

}  // namespace rawdata
