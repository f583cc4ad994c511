#include "shell/picture/DibOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Division rounding down and up, for any signs.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) == (b < 0))) ? q + 1 : q;
}

// The steps i of a row (first to last, inclusive) kept so far.
struct Steps {
    std::int64_t first;
    std::int64_t last;

    // Keeps only the steps where start + i * step lies within [low, high].
    void Keep(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high) {
        if (step == 0) {
            if (start < low || start > high) {
                last = first - 1;
            }
            return;
        }
        const std::int64_t a = step > 0 ? CeilDiv(low - start, step) : CeilDiv(high - start, step);
        const std::int64_t b = step > 0 ? FloorDiv(high - start, step) : FloorDiv(low - start, step);
        first = std::max(first, a);
        last = std::min(last, b);
    }
};

}  // namespace

bool RotateDib24(const PackedDib& source, std::unique_ptr<PackedDib>& destination, float angle) {
    if (!std::isfinite(angle) || !source.Holds24BitRows()) {
        return false;
    }
    const std::int64_t width = source.Width();
    const std::int64_t height = source.Height();
    // The diagonal in 64 bits: a picture some tens of thousands of pixels wide would overflow a
    // 32-bit sum of squares.
    const auto squares = static_cast<std::uint64_t>(width * width + height * height);
    const auto side = static_cast<std::int64_t>(std::sqrt(static_cast<float>(squares)));
    // A turn of the picture shown before at the same zoom has the same size: its block is written
    // over (every pixel of it is written below) rather than a new one made for every step of a
    // turning gesture.
    std::unique_ptr<PackedDib> fresh;
    PackedDib* rotated = destination.get();
    if (rotated == nullptr || rotated == &source || rotated->Width() != side || rotated->Height() != side ||
        rotated->BitCount() != 24 || !rotated->Holds24BitRows()) {
        fresh = PackedDib::CreateLikeForOverwrite(source, side, side);
        if (!fresh) {
            return false;
        }
        rotated = fresh.get();
    }

    const auto sinFixed = static_cast<std::int64_t>(std::sin(angle) * 1024.0f);
    const auto cosFixed = static_cast<std::int64_t>(std::cos(angle) * 1024.0f);

    const std::uint64_t sourceStride = DibStride(static_cast<std::uint64_t>(width), 24);
    const std::uint64_t rotatedStride = DibStride(static_cast<std::uint64_t>(side), 24);
    const std::uint8_t* from = source.Pixels().data();
    std::uint8_t* to = rotated->Pixels().data();
    const std::int64_t half = side >> 1;
    const std::int64_t centreRow = height >> 1;
    const std::int64_t centreColumn = width >> 1;
    // Whether the destination pixel at (u, v) shows a source pixel.
    const auto inside = [&](std::int64_t u, std::int64_t v) {
        const std::int64_t y = centreRow - (u >> 10);
        const std::int64_t x = centreColumn + (v >> 10);
        return y >= 0 && y < height && x >= 0 && x < width;
    };
    // u and v are the destination pixel's offsets from the centre turned back by the angle, in
    // 10-bit fixed point; they grow by a constant along a row and from row to row. So along a row
    // the source row and column each move one way only, and the pixels that show the picture form
    // one run, those before and after it black. The run's ends come from the picture's four edges
    // (the source column (v >> 10) + centreColumn within [0, width) is v within
    // [-centreColumn * 1024, (width - centreColumn) * 1024), and the same for the row with u),
    // checked against inside() and moved where they are off.
    const std::int64_t uLow = (centreRow - height + 1) * 1024;
    const std::int64_t uHigh = (centreRow + 1) * 1024 - 1;
    const std::int64_t vLow = -centreColumn * 1024;
    const std::int64_t vHigh = (width - centreColumn) * 1024 - 1;
    std::int64_t rowU = sinFixed * -half + cosFixed * half;
    std::int64_t rowV = cosFixed * -half + sinFixed * -half;
    for (std::int64_t j = 0; j < side; ++j) {
        std::uint8_t* rowTo = to + static_cast<std::uint64_t>(j) * rotatedStride;
        Steps run{0, side - 1};
        run.Keep(rowU, sinFixed, uLow, uHigh);
        run.Keep(rowV, cosFixed, vLow, vHigh);
        std::int64_t runStart = std::clamp<std::int64_t>(run.first, 0, side);
        std::int64_t runEnd = std::clamp<std::int64_t>(run.last + 1, runStart, side);
        const auto at = [&](std::int64_t i) { return inside(rowU + i * sinFixed, rowV + i * cosFixed); };
        while (runStart > 0 && at(runStart - 1)) {
            --runStart;
        }
        while (runStart < runEnd && !at(runStart)) {
            ++runStart;
        }
        if (runStart == runEnd) {
            // No pixel of the row shows the picture, or the edges were off: the first one that
            // does, if any, is looked for pixel by pixel.
            runStart = 0;
            while (runStart < side && !at(runStart)) {
                ++runStart;
            }
            runEnd = runStart;
        }
        while (runEnd < side && at(runEnd)) {
            ++runEnd;
        }
        while (runEnd > runStart && !at(runEnd - 1)) {
            --runEnd;
        }
        std::int64_t u = rowU + runStart * sinFixed;
        std::int64_t v = rowV + runStart * cosFixed;
        for (std::int64_t i = runStart; i < runEnd; ++i) {
            const std::int64_t y = centreRow - (u >> 10);
            const std::int64_t x = centreColumn + (v >> 10);
            std::memcpy(
                rowTo + i * 3,
                from + static_cast<std::uint64_t>(y) * sourceStride + static_cast<std::uint64_t>(x) * 3, 3);
            u += sinFixed;
            v += cosFixed;
        }
        std::memset(rowTo, 0, static_cast<std::size_t>(runStart) * 3);
        std::memset(rowTo + runEnd * 3, 0, static_cast<std::size_t>(side - runEnd) * 3);
        rowU -= cosFixed;
        rowV += sinFixed;
    }
    if (fresh) {
        destination = std::move(fresh);
    }
    return true;
}
