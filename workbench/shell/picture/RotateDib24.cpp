/*
 * Turns a 24-bit bitmap by an angle into a square block, walking the destination and fetching the
 * source pixel for each place in it. A Turn gives the side, the scaled sine and cosine and, per
 * row, the run of columns that fall inside the source. The caller's pointer is replaced only after
 * the last row, so a refusal leaves it as it was.
 */
#include "shell/picture/DibGeometry.h"
#include "shell/picture/DibOperations.h"

#include <cmath>
#include <cstring>

bool RotateDib24(const PackedDib& source, std::unique_ptr<PackedDib>& destination, float angle) {
    if (!std::isfinite(angle) || !source.Holds24BitRows()) {
        return false;
    }
    const std::int64_t width = source.Width();
    const std::int64_t height = source.Height();
    const dibgeometry::Turn turn(width, height, angle);
    const std::int64_t side = turn.Side();
    // A turn of the picture shown before at the same zoom has the same size: its block is written
    // over (every pixel of it is written below) rather than a new one made for every step of a
    // turning gesture.
    std::unique_ptr<PackedDib> fresh;
    PackedDib* rotated = destination.get();
    // The source is refused as destination too, because rows written early would destroy pixels
    // still to be read.
    if (rotated == nullptr || rotated == &source || rotated->Width() != side || rotated->Height() != side ||
        rotated->BitCount() != 24 || !rotated->Holds24BitRows()) {
        fresh = PackedDib::CreateLikeForOverwrite(source, side, side);
        if (!fresh) {
            return false;
        }
        rotated = fresh.get();
    }

    const std::int64_t sinFixed = turn.Sin();
    const std::int64_t cosFixed = turn.Cos();
    const std::uint64_t sourceStride = DibStride(static_cast<std::uint64_t>(width), 24);
    const std::uint64_t rotatedStride = DibStride(static_cast<std::uint64_t>(side), 24);
    const std::uint8_t* from = source.Pixels().data();
    std::uint8_t* to = rotated->Pixels().data();
    std::int64_t rowU = turn.RowU(0);
    std::int64_t rowV = turn.RowV(0);
    for (std::int64_t j = 0; j < side; ++j) {
        std::uint8_t* rowTo = to + static_cast<std::uint64_t>(j) * rotatedStride;
        const auto [runStart, runEnd] = turn.RowRun(rowU, rowV);
        // u and v grow by one sine and one cosine per column, so a run starting at column 5 starts
        // 5 steps on.
        std::int64_t u = rowU + runStart * sinFixed;
        std::int64_t v = rowV + runStart * cosFixed;
        for (std::int64_t i = runStart; i < runEnd; ++i) {
            const std::int64_t y = turn.SourceRow(u);
            const std::int64_t x = turn.SourceColumn(v);
            std::memcpy(
                rowTo + i * 3,
                from + static_cast<std::uint64_t>(y) * sourceStride + static_cast<std::uint64_t>(x) * 3, 3);
            u += sinFixed;
            v += cosFixed;
        }
        // Whatever lies outside the run becomes black: with side 10 and a run from 2 to 7, 6 bytes
        // are cleared before it and 9 after it.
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
