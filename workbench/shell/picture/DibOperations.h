#pragma once

#include "shell/picture/PackedDib.h"

#include <memory>

// The picture viewer's bitmap operations. Scaling and rotation treat every bitmap as 24 bits per
// pixel (3 bytes copied as a unit, rows at the 24-bit stride) and work in fixed point with 10
// fractional bits, so the pixel loops stay integer-only. Each writes a new block into destination
// and drops the one it held (a turn writes over destination's block instead when that is another
// block of the very size it makes); when it fails, destination is left as it was.

// A copy of source scaled by factor, nearest neighbour: the new size is each side times factor,
// truncated; destination pixel (r, c) takes source pixel ((r x step) >> 10, (c x step) >> 10) with
// step = 1024 / factor, truncated, rows and columns counted in memory order. False when the
// factor is not a positive number, source does not hold 24-bit rows, or the result would pass
// the size cap or find no memory.
bool ScaleDib24(const PackedDib& source, std::unique_ptr<PackedDib>& destination, float factor);

// A square bitmap of side D = sqrt(W x W + H x H) (truncated) holding source rotated by angle
// (radians) about its centre, the rest black, so every rotation of the picture fits. False when
// the angle is not finite, source does not hold 24-bit rows, or the result would pass the size
// cap or find no memory.
bool RotateDib24(const PackedDib& source, std::unique_ptr<PackedDib>& destination, float angle);

// Replaces destination with an exact copy of source; when memory runs out destination is left
// empty.
void CopyDib(const PackedDib& source, std::unique_ptr<PackedDib>& destination);
