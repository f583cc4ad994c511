#include "shell/picture/DibGeometry.h"
#include "shell/picture/DibOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool ScaleDib24(const PackedDib& source, std::unique_ptr<PackedDib>& destination, float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor) || !source.Holds24BitRows()) {
        return false;
    }
    const auto width = static_cast<std::uint32_t>(source.Width());
    const auto height = static_cast<std::uint32_t>(source.Height());

    // The new size, truncated; anything too large for a header field is refused here, before it
    // could be converted.
    const auto size = dibgeometry::ScaleSize(width, height, factor);
    if (!size) {
        return false;
    }
    const std::uint32_t newWidth = size->width;
    const std::uint32_t newHeight = size->height;
    // Every pixel is written below.
    auto scaled = PackedDib::CreateLikeForOverwrite(source, newWidth, newHeight);
    if (!scaled) {
        return false;
    }

    const std::uint64_t step = dibgeometry::ScaleStep(factor);

    const std::uint64_t sourceStride = DibStride(width, 24);
    const std::uint64_t scaledStride = DibStride(newWidth, 24);
    const std::uint8_t* from = source.Pixels().data();
    std::uint8_t* to = scaled->Pixels().data();
    // The truncations keep every index below the source's size; the clamps only guard against a
    // last-bit rounding of the floating-point sizes. Rows that take the same source row (an
    // enlarged picture repeats rows) are copies of the row before.
    const std::size_t rowBytes = static_cast<std::size_t>(newWidth) * 3;
    std::uint64_t previousRow = height;  // none yet
    for (std::uint64_t r = 0; r < newHeight; ++r) {
        const std::uint64_t sourceRow = std::min<std::uint64_t>((r * step) >> 10, height - 1);
        std::uint8_t* rowTo = to + r * scaledStride;
        if (sourceRow == previousRow) {
            std::memcpy(rowTo, rowTo - scaledStride, rowBytes);
            continue;
        }
        previousRow = sourceRow;
        const std::uint8_t* rowFrom = from + sourceRow * sourceStride;
        std::uint64_t at = 0;  // c x step
        for (std::uint64_t c = 0; c < newWidth; ++c, at += step) {
            std::memcpy(rowTo + c * 3, rowFrom + std::min<std::uint64_t>(at >> 10, width - 1) * 3, 3);
        }
    }
    destination = std::move(scaled);
    return true;
}
