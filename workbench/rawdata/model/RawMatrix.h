#pragma once

#include <array>
#include <cstdint>

namespace rawdata {

// The fixed sizes of the raw-data window: every matrix holds 80 Tx rows of 80 Rx columns (row = Tx
// channel, column = Rx channel), whatever the panel uses; a self-capacitance frame holds up to 64
// values (channels, then keys).

inline constexpr int kMaxChannels = 80;
inline constexpr int kMaxSCapValues = 64;

template <typename T>
using ChannelMatrix = std::array<std::array<T, kMaxChannels>, kMaxChannels>;

using RawMatrix = ChannelMatrix<std::int32_t>;
using NoiseMatrix = ChannelMatrix<float>;
using SCapValues = std::array<std::int32_t, kMaxSCapValues>;
using SCapNoise = std::array<float, kMaxSCapValues>;

// A used channel count: 1 to 80.
constexpr bool IsValidChannelCount(std::uint32_t count) {
    return count >= 1 && count <= kMaxChannels;
}

template <typename T>
void ClearMatrix(ChannelMatrix<T>& m) {
    for (auto& row : m) {
        row.fill(T{});
    }
}

}  // namespace rawdata
