#include "shell/picture/DibOperations.h"

#include <cmath>
#include <cstring>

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
    // Whether the destination pixel at (u, v) shows a source pixel. Along a row u and v change
    // steadily, so the pixels that do form one run; those before and after it are black.
    const auto inside = [&](std::int64_t u, std::int64_t v) {
        const std::int64_t y = centreRow - (u >> 10);
        const std::int64_t x = centreColumn + (v >> 10);
        return y >= 0 && y < height && x >= 0 && x < width;
    };

    // u and v are the destination pixel's offsets from the centre turned back by the angle, in
    // 10-bit fixed point; they grow by a constant along a row and from row to row.
    std::int64_t rowU = sinFixed * -half + cosFixed * half;
    std::int64_t rowV = cosFixed * -half + sinFixed * -half;
    for (std::int64_t j = 0; j < side; ++j) {
        std::int64_t u = rowU;
        std::int64_t v = rowV;
        std::uint8_t* rowTo = to + static_cast<std::uint64_t>(j) * rotatedStride;
        std::int64_t i = 0;
        while (i < side && !inside(u, v)) {
            u += sinFixed;
            v += cosFixed;
            ++i;
        }
        const std::int64_t runStart = i;
        while (i < side && inside(u, v)) {
            const std::int64_t y = centreRow - (u >> 10);
            const std::int64_t x = centreColumn + (v >> 10);
            std::memcpy(
                rowTo + i * 3,
                from + static_cast<std::uint64_t>(y) * sourceStride + static_cast<std::uint64_t>(x) * 3, 3);
            u += sinFixed;
            v += cosFixed;
            ++i;
        }
        std::memset(rowTo, 0, static_cast<std::size_t>(runStart) * 3);
        std::memset(rowTo + i * 3, 0, static_cast<std::size_t>(side - i) * 3);
        rowU -= cosFixed;
        rowV += sinFixed;
    }
    if (fresh) {
        destination = std::move(fresh);
    }
    return true;
}
