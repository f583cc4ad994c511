/*
 * Picks touch peaks out of the differ frame and arranges values for a bell-shaped curve.
 * FindTouchPeaks scans the used nodes, writes each candidate's neighbourhood straight into the
 * next free series and keeps it only if no neighbour is greater. BellOrder works on plain spans
 * and shares no state with the search.
 */
#include "rawdata/model/TouchPeaks.h"

#include <algorithm>
#include <numeric>

namespace rawdata {

void FindTouchPeaks(const RawMatrix& differ, std::uint32_t tx, std::uint32_t rx, std::int32_t threshold,
                    const NoiseMatrix* noise, TouchSeries& series) {
    series.count = 0;
    // The snr values are left alone here, as they must outlive ticks that pass no noise.
    series.lengths.fill(0);
    const int nTx = static_cast<int>(std::min<std::uint32_t>(tx, kMaxChannels));
    const int nRx = static_cast<int>(std::min<std::uint32_t>(rx, kMaxChannels));
    for (int t = 0; t < nTx && series.count < TouchSeries::kMaxSeries; ++t) {
        for (int r = 0; r < nRx && series.count < TouchSeries::kMaxSeries; ++r) {
            const std::int32_t c = differ[t][r];
            if (c <= threshold) {
                continue;
            }
            const auto s = static_cast<std::size_t>(series.count);
            int length = 0;
            bool peak = true;
            for (int nt = t - 1; nt <= t + 1 && peak; ++nt) {
                for (int nr = r - 1; nr <= r + 1; ++nr) {
                    if (nt < 0 || nt >= nTx || nr < 0 || nr >= nRx) {
                        continue;
                    }
                    const std::int32_t v = differ[nt][nr];
                    // Only a greater neighbour rejects the node, so two adjacent nodes of equal
                    // height can each become a series.
                    if (v > c) {
                        peak = false;
                        break;
                    }
                    if (v > kSeriesFloor) {
                        series.values[s][static_cast<std::size_t>(length++)] = v;
                    }
                }
            }
            if (!peak) {
                // Values already written for a rejected node are harmless: count has not moved, so
                // the next candidate overwrites them and lengths still says 0.
                continue;
            }
            series.lengths[s] = length;
            if (noise != nullptr) {
                const float n = (*noise)[t][r];
                series.snr[s] = n == 0.0f ? 0.0f : static_cast<float>(c) / n;
            }
            ++series.count;
        }
    }
}

void BellOrder(std::span<const std::int32_t> values, std::span<std::int32_t> out) {
    std::array<std::size_t, TouchSeries::kMaxValues> order{};
    const std::size_t n = std::min(values.size(), order.size());
    std::iota(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), std::size_t{0});
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n),
                     [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::size_t left = 0;
    std::size_t right = n;
    for (std::size_t k = 0; k < n; ++k) {
        // Values 5, 1, 4, 2, 3 come out as 1, 3, 5, 4, 2.
        out[k % 2 == 0 ? left++ : --right] = values[order[k]];
    }
}

}  // namespace rawdata
