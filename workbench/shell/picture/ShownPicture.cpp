#include "shell/picture/ShownPicture.h"

#include "shell/picture/DibGeometry.h"
#include "shell/picture/DibOperations.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A 24-bit pixel (blue, green, red) as the drawing code's 32-bit one.
inline std::uint32_t Rgb32(const std::uint8_t* pixel) {
    return 0xFF000000u | static_cast<std::uint32_t>(pixel[2]) << 16 |
           static_cast<std::uint32_t>(pixel[1]) << 8 | pixel[0];
}

constexpr std::uint32_t kBlack = 0xFF000000u;

}  // namespace

std::optional<ShownPicture> ShownPicture::Scaled(std::shared_ptr<const PackedDib> picture, float factor) {
    // Refused exactly where ScaleDib24 refuses: a factor that is no positive number, a picture
    // without 24-bit rows, a size too large for a header field or past the cap.
    if (!picture || !(factor > 0.0f) || !std::isfinite(factor) || !picture->Holds24BitRows()) {
        return std::nullopt;
    }
    const auto size = dibgeometry::ScaleSize(static_cast<std::uint32_t>(picture->Width()),
                                             static_cast<std::uint32_t>(picture->Height()), factor);
    if (!size || !DibImageBytes(size->width, size->height, picture->BitCount())) {
        return std::nullopt;
    }
    ShownPicture shown;
    shown.m_picture = std::move(picture);
    shown.m_factor = factor;
    shown.m_scaledWidth = size->width;
    shown.m_scaledHeight = size->height;
    shown.m_step = dibgeometry::ScaleStep(factor);
    return shown;
}

std::optional<ShownPicture> ShownPicture::Turned(float angle) const {
    // Refused where RotateDib24 refuses the scaled bitmap: an angle that is not finite, a scaled
    // block too short for 24-bit rows (a picture of fewer bits per pixel), a square past the cap.
    if (!std::isfinite(angle)) {
        return std::nullopt;
    }
    const auto w = static_cast<std::uint64_t>(m_scaledWidth);
    const auto h = static_cast<std::uint64_t>(m_scaledHeight);
    const auto rows24 = DibImageBytes(w, h, 24);
    const auto rows = DibImageBytes(w, h, m_picture->BitCount());
    const std::int64_t side = dibgeometry::TurnSide(m_scaledWidth, m_scaledHeight);
    if (!rows24 || !rows || *rows24 > *rows ||
        !DibImageBytes(static_cast<std::uint64_t>(side), static_cast<std::uint64_t>(side),
                       m_picture->BitCount())) {
        return std::nullopt;
    }
    ShownPicture turned = *this;
    turned.m_turned = true;
    turned.m_angle = angle;
    turned.m_side = side;
    return turned;
}

void ShownPicture::FillRgb32(const QRect& part, std::uint32_t* to, std::ptrdiff_t stride) const {
    if (part.isEmpty()) {
        return;
    }
    const PackedDib& picture = *m_picture;
    const auto pictureWidth = static_cast<std::uint64_t>(picture.Width());
    const auto pictureHeight = static_cast<std::uint64_t>(picture.Height());
    const std::uint64_t pictureStride = DibStride(pictureWidth, 24);
    const std::uint8_t* from = picture.Pixels().data();
    // Where the picture pixel that scaled row r or column c shows starts in its block, rows in
    // memory order, as ScaleDib24 picks it.
    const auto rowOffset = [&](std::uint64_t r) {
        return std::min<std::uint64_t>((r * m_step) >> 10, pictureHeight - 1) * pictureStride;
    };
    const auto columnOffset = [&](std::uint64_t c) {
        return std::min<std::uint64_t>((c * m_step) >> 10, pictureWidth - 1) * 3;
    };

    const std::int64_t height = Height();
    const std::int64_t left = part.left();
    const std::int64_t end = left + part.width();
    if (!m_turned) {
        std::vector<std::uint64_t> columns(static_cast<std::size_t>(part.width()));
        for (std::int64_t c = left; c < end; ++c) {
            columns[static_cast<std::size_t>(c - left)] = columnOffset(static_cast<std::uint64_t>(c));
        }
        for (std::int64_t k = 0; k < part.height(); ++k) {
            std::uint32_t* rowTo = to + k * stride;
            // Rows are stored bottom-up: the drawn row part.top() + k is this one in memory.
            const std::uint8_t* rowFrom =
                from + rowOffset(static_cast<std::uint64_t>(height - 1 - (part.top() + k)));
            for (const std::uint64_t column : columns) {
                *rowTo++ = Rgb32(rowFrom + column);
            }
        }
        return;
    }

    // A turned picture's scaled sides are below the side of its square, which the size cap keeps
    // to some thousands of pixels: the offsets of every scaled row and column fit small tables.
    std::vector<std::uint64_t> rows(static_cast<std::size_t>(m_scaledHeight));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r] = rowOffset(r);
    }
    std::vector<std::uint64_t> columns(static_cast<std::size_t>(m_scaledWidth));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        columns[c] = columnOffset(c);
    }
    const dibgeometry::Turn turn(m_scaledWidth, m_scaledHeight, m_angle);
    for (std::int64_t k = 0; k < part.height(); ++k) {
        std::uint32_t* rowTo = to + k * stride;
        const std::int64_t j = height - 1 - (part.top() + k);
        const std::int64_t rowU = turn.RowU(j);
        const std::int64_t rowV = turn.RowV(j);
        const auto run = turn.RowRun(rowU, rowV);
        const std::int64_t runFirst = std::clamp(run.first, left, end);
        const std::int64_t runEnd = std::clamp(run.end, runFirst, end);
        std::fill(rowTo, rowTo + (runFirst - left), kBlack);
        std::int64_t u = rowU + runFirst * turn.Sin();
        std::int64_t v = rowV + runFirst * turn.Cos();
        for (std::int64_t i = runFirst; i < runEnd; ++i) {
            // Inside the run every source row and column lies within the scaled picture.
            rowTo[i - left] = Rgb32(from + rows[static_cast<std::size_t>(turn.SourceRow(u))] +
                                    columns[static_cast<std::size_t>(turn.SourceColumn(v))]);
            u += turn.Sin();
            v += turn.Cos();
        }
        std::fill(rowTo + (runEnd - left), rowTo + (end - left), kBlack);
    }
}

std::unique_ptr<PackedDib> ShownPicture::Whole() const {
    std::unique_ptr<PackedDib> scaled;
    if (!ScaleDib24(*m_picture, scaled, m_factor)) {
        return nullptr;
    }
    if (!m_turned) {
        return scaled;
    }
    std::unique_ptr<PackedDib> turned;
    if (!RotateDib24(*scaled, turned, m_angle)) {
        return nullptr;
    }
    return turned;
}
