#pragma once

#include <cstdint>
#include <span>

// The firmware scrambler: the first bytes of an image (offsets 0 to 8,190) XORed with the low byte
// of a 17-bit shift register, started from seed for every image and stepped once per byte; the
// rest of the image stays as it is. Scrambling a scrambled image gives the image back.

// Scrambles image in place.
void ScrambleImage(std::span<std::uint8_t> image, std::uint32_t seed);
