#pragma once

#include "shell/picture/PackedDib.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>

// What the picture page draws: its picture scaled by a factor and, once turned, turned by an
// angle - the bitmap ScaleDib24 and then RotateDib24 (or CopyDib when not turned) make of it -
// held as that recipe instead of as the bitmap. A zoom or turn of a gesture then costs the same
// however far the picture is zoomed, and a repaint works out only the pixels the drawing area
// shows, each from the picture itself with the very rules of the two operations.
class ShownPicture {
public:
    // The picture scaled by factor, not turned. Nothing where ScaleDib24 would refuse it.
    static std::optional<ShownPicture> Scaled(std::shared_ptr<const PackedDib> picture, float factor);
    // The same scaled picture turned by angle (radians), as RotateDib24 turns the scaled bitmap.
    // Nothing where RotateDib24 would refuse it.
    std::optional<ShownPicture> Turned(float angle) const;

    std::int64_t Width() const { return m_turned ? m_side : m_scaledWidth; }
    std::int64_t Height() const { return m_turned ? m_side : m_scaledHeight; }

    // Writes the pixels of part, in the picture's coordinates as it is drawn (its top row 0), as
    // 0xFFRRGGBB: row r of part goes to to + r x stride. The part must lie within the picture.
    void FillRgb32(const QRect& part, std::uint32_t* to, std::ptrdiff_t stride) const;

    // The whole bitmap, as the two operations make it; null when memory runs out.
    std::unique_ptr<PackedDib> Whole() const;

private:
    ShownPicture() = default;

    std::shared_ptr<const PackedDib> m_picture;
    float m_factor = 1.0f;
    std::int64_t m_scaledWidth = 0;
    std::int64_t m_scaledHeight = 0;
    std::uint64_t m_step = 1024;
    bool m_turned = false;
    float m_angle = 0.0f;
    std::int64_t m_side = 0;
};
