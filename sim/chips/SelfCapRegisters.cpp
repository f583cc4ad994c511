/*
 * Supplies the power-up register image for two register layouts and maps a chip family name to its
 * layout number. Variant 1 has a layout of its own, and any other number gets the second one.
 * Registers not set here stay 0.
 */
#include "sim/chips/SelfCapRegisters.h"

#include <algorithm>
#include <cctype>

namespace sim {

std::array<std::uint8_t, 256> selfCapRegisterDefaults(int variant) {
    std::array<std::uint8_t, 256> r{};
    const auto set = [&](int reg, std::uint8_t value) { r[static_cast<std::size_t>(reg)] = value; };
    constexpr int n = kSelfCapDefaultChannels;
    if (variant == 1) {
        // This fill runs from 0x35 to 0x74 and so covers 0x59 and 0x5A, which is why those two
        // have to be set after it.
        for (int i = 0; i < 64; ++i) {
            set(0x35 + i, 0xFF);  // channel-number table (read only)
        }
        for (int i = 0; i < n; ++i) {
            set(0x11 + i, kSelfCapDefaultCi);
        }
        set(0x0A, n);
        set(0x0B, 0);   // keys
        set(0x0C, 0);   // scan times "8"
        set(0x0D, 30);  // Cs for channels
        set(0x0E, 30);  // Cs for keys
        set(0x0F, 7);   // K1
        set(0x10, 9);   // K2
        set(0x59, 7);   // VDD5
        set(0x5A, kSelfCapDefaultCf);
        return r;
    }
    for (int i = 0; i < 64; ++i) {
        set(0x59 + i, 0xFF);  // channel-number table (read only)
    }
    for (int i = 0; i < n; ++i) {
        set(0x35 + i, kSelfCapDefaultCi);
    }
    // This layout holds one Cf for every two channels, where variant 1 has a single one.
    for (int i = 0; i < n / 2; ++i) {
        set(0x11 + i, kSelfCapDefaultCf);
    }
    set(0x0A, n);
    set(0x0D, 7);   // VDD5
    set(0x0E, 30);  // Cs (channels and keys)
    set(0xAA, 22);  // K2
    set(0xAB, 21);  // K1
    set(0xAC, 0);   // scan times "8"
    return r;
}

std::optional<int> selfCapVariantOfFamily(std::string_view family) {
    const auto is = [&](std::string_view name) {
        // Lengths must match too, so a longer or shorter name is no match. The casts are needed
        // because tolower is undefined for negative char values.
        return std::equal(family.begin(), family.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    if (is("KR4x01")) {
        return 0;
    }
    if (is("KR4x04")) {
        return 1;
    }
    return std::nullopt;
}

}  // namespace sim
