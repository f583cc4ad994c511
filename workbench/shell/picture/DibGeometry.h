#pragma once

// The fixed-point geometry the scaling and the turning share with the picture page's drawing,
// which works out only the pixels it shows from the very same rules (see ShownPicture).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace dibgeometry {

// A picture's size scaled by factor, each side truncated; nothing when a side is too large for a
// header field (or not a number).
struct ScaledSize {
    std::uint32_t width;
    std::uint32_t height;
};

inline std::optional<ScaledSize> ScaleSize(std::uint32_t width, std::uint32_t height, float factor) {
    const float scaledWidth = static_cast<float>(width) * factor;
    const float scaledHeight = static_cast<float>(height) * factor;
    constexpr float kLimit = 2147483648.0f;
    if (!(scaledWidth < kLimit) || !(scaledHeight < kLimit)) {
        return std::nullopt;
    }
    return ScaledSize{static_cast<std::uint32_t>(scaledWidth), static_cast<std::uint32_t>(scaledHeight)};
}

// The source step per scaled pixel, 1024 / factor truncated. A step too large for 32 bits only
// comes with a factor so small that nothing is drawn.
inline std::uint64_t ScaleStep(float factor) {
    const float stepFloat = 1024.0f / factor;
    return stepFloat < 4294967296.0f ? static_cast<std::uint32_t>(stepFloat) : 0;
}

// The side of the square a turn of a width x height picture makes: the diagonal, truncated. The
// sum of squares is taken in 64 bits: a picture some tens of thousands of pixels wide would
// overflow 32.
inline std::int64_t TurnSide(std::int64_t width, std::int64_t height) {
    const auto squares = static_cast<std::uint64_t>(width * width + height * height);
    return static_cast<std::int64_t>(std::sqrt(static_cast<float>(squares)));
}

// A turn by an angle of a width x height picture into a square of side TurnSide. Destination
// pixel (j, i) shows source row centreRow - (u >> 10) and column centreColumn + (v >> 10), u and v
// being its offsets from the centre turned back by the angle in 10-bit fixed point; they grow by a
// constant along a row and from row to row. So along a row the source row and column each move
// one way only, and the pixels that show the picture form one run, those before and after it
// black.
class Turn {
public:
    Turn(std::int64_t width, std::int64_t height, float angle)
        : m_width(width),
          m_height(height),
          m_side(TurnSide(width, height)),
          m_sin(static_cast<std::int64_t>(std::sin(angle) * 1024.0f)),
          m_cos(static_cast<std::int64_t>(std::cos(angle) * 1024.0f)),
          m_half(m_side >> 1),
          m_centreRow(height >> 1),
          m_centreColumn(width >> 1) {}

    std::int64_t Side() const { return m_side; }
    std::int64_t Sin() const { return m_sin; }
    std::int64_t Cos() const { return m_cos; }

    // u and v of the first pixel of destination row j.
    std::int64_t RowU(std::int64_t j) const { return m_sin * -m_half + m_cos * m_half - j * m_cos; }
    std::int64_t RowV(std::int64_t j) const { return m_cos * -m_half + m_sin * -m_half + j * m_sin; }

    std::int64_t SourceRow(std::int64_t u) const { return m_centreRow - (u >> 10); }
    std::int64_t SourceColumn(std::int64_t v) const { return m_centreColumn + (v >> 10); }

    // The pixels [first, end) of the row starting at (rowU, rowV) that show the picture. The run's
    // ends come from the picture's four edges (the source column (v >> 10) + centreColumn within
    // [0, width) is v within [-centreColumn * 1024, (width - centreColumn) * 1024), and the same for
    // the row with u), checked pixel by pixel and moved where they are off.
    struct Run {
        std::int64_t first;
        std::int64_t end;
    };
    Run RowRun(std::int64_t rowU, std::int64_t rowV) const {
        Steps run{0, m_side - 1};
        run.Keep(rowU, m_sin, (m_centreRow - m_height + 1) * 1024, (m_centreRow + 1) * 1024 - 1);
        run.Keep(rowV, m_cos, -m_centreColumn * 1024, (m_width - m_centreColumn) * 1024 - 1);
        std::int64_t runStart = std::clamp<std::int64_t>(run.first, 0, m_side);
        std::int64_t runEnd = std::clamp<std::int64_t>(run.last + 1, runStart, m_side);
        const auto at = [&](std::int64_t i) { return Inside(rowU + i * m_sin, rowV + i * m_cos); };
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
            while (runStart < m_side && !at(runStart)) {
                ++runStart;
            }
            runEnd = runStart;
        }
        while (runEnd < m_side && at(runEnd)) {
            ++runEnd;
        }
        while (runEnd > runStart && !at(runEnd - 1)) {
            --runEnd;
        }
        return {runStart, runEnd};
    }

private:
    // Division rounding down and up, for any signs.
    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
        const std::int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
    static std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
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

    // Whether the destination pixel at (u, v) shows a source pixel.
    bool Inside(std::int64_t u, std::int64_t v) const {
        const std::int64_t y = SourceRow(u);
        const std::int64_t x = SourceColumn(v);
        return y >= 0 && y < m_height && x >= 0 && x < m_width;
    }

    std::int64_t m_width;
    std::int64_t m_height;
    std::int64_t m_side;
    std::int64_t m_sin;
    std::int64_t m_cos;
    std::int64_t m_half;
    std::int64_t m_centreRow;
    std::int64_t m_centreColumn;
};

}  // namespace dibgeometry
