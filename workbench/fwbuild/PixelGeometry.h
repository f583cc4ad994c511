#pragma once

// Points, rectangles and colours in window pixels for the build window's drawn parts, without Qt,
// so their layouts are plain code the tests can check.

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// Left and top inside, right and bottom just outside, as a drawing fills it.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Left and top edges count, right and bottom do not.
    bool Contains(PixelPoint p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    // No edge counts.
    bool StrictlyContains(PixelPoint p) const {
        return left < p.x && p.x < right && top < p.y && p.y < bottom;
    }
    PixelRect Deflated(int by) const { return {left + by, top + by, right - by, bottom - by}; }
    bool operator==(const PixelRect&) const = default;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};
