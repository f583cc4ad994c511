#pragma once

#include "rawdata/model/RawMatrix.h"

#include <array>
#include <cstdint>
#include <span>

namespace rawdata {

// The touch-position series of the window's chart: up to three touches, each the differ values of
// a peak node and its 3 x 3 neighbourhood (the node itself included, only values above 80).
struct TouchSeries {
    static constexpr int kMaxSeries = 3;
    static constexpr int kMaxValues = 9;

    int count = 0;
    std::array<int, kMaxSeries> lengths{};
    std::array<std::array<std::int32_t, kMaxValues>, kMaxSeries> values{};
    // Signal to noise per series; 0.0 = unknown. Kept from tick to tick until a finished noise test
    // gives new ones.
    std::array<float, kMaxSeries> snr{};

    std::span<const std::int32_t> Values(int series) const {
        return std::span(values[static_cast<std::size_t>(series)].data(),
                         static_cast<std::size_t>(lengths[static_cast<std::size_t>(series)]));
    }
};

// Neighbour values at or below this take no part in a series.
inline constexpr std::int32_t kSeriesFloor = 80;

// The touch threshold from the stored "TouchMax" setting.
constexpr std::int32_t TouchThreshold(int touchMax) {
    return (touchMax + 2) * 50;
}

// Finds the first three peaks in row-major order: a node whose differ is above threshold and no
// neighbour's is greater. noise, when a noise test has finished, gives each kept series its
// signal to noise (peak over the node's noise, 0.0 where that noise is 0.0); without it the values
// of the series stay as they were.
void FindTouchPeaks(const RawMatrix& differ, std::uint32_t tx, std::uint32_t rx, std::int32_t threshold,
                    const NoiseMatrix* noise, TouchSeries& series);

// Bell order: smallest values at both edges, largest in the middle. The values are taken smallest
// first (the earlier of equal values first) and placed alternately from the left and from the right,
// starting at the left. Fills out (the same size as values).
void BellOrder(std::span<const std::int32_t> values, std::span<std::int32_t> out);

}  // namespace rawdata
