#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

// The self-capacitance registers (0xF2 writes, 0xF3 reads without the factory bit) of a framed
// chip as it leaves the factory. The two self-capacitance variants keep their settings in
// different registers, and their maps overlap (0x59 is the variant-0 channel-number table but the
// variant-1 VDD5 level, 0x11 + i the variant-0 CF but the variant-1 Ci trims), so the defaults
// depend on the variant. Every setting starts at a value the S-Cap page lists: 18 channels, no
// keys, CF 11, sensitivities 30, K1 and K2 at their first listed numbers, VDD5 7, Ci trims 100 and
// a channel-number table of 0xFF (default numbers).
inline constexpr int kSelfCapDefaultChannels = 18;
inline constexpr std::uint8_t kSelfCapDefaultCf = 11;
inline constexpr std::uint8_t kSelfCapDefaultCi = 100;

std::array<std::uint8_t, 256> selfCapRegisterDefaults(int variant);

// The self-capacitance variant a chip family plays: "KR4x01" 0, "KR4x04" 1 (case does not matter);
// none for the mutual-capacitance families.
std::optional<int> selfCapVariantOfFamily(std::string_view family);

}  // namespace sim
