#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rawdata {

// The BMP file the chart's "Save Chart" writes: a 14-byte file header, a 40-byte info header, the
// colour table, then the pixel rows bottom-up, each row padded to four bytes.

struct BitmapInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;     // as the picture has it
    int depth = 0;                  // planes x bits per pixel raised to 1, 4, 8, 16, 24 or 32
    std::uint32_t coloursUsed = 0;  // 2^depth below 24 bits, else 0: entries of the colour table
    std::uint32_t imageSize = 0;    // pixel bytes the file carries

    // Bytes of one pixel row as stored (padded to four bytes).
    std::size_t RowBytes() const;
};

// The info of a picture: depth, colours used and an image size of ((width + 7) / 8) x depth x
// height bytes, never less than the rows themselves take.
BitmapInfo MakeBitmapInfo(std::int32_t width, std::int32_t height, std::uint16_t planes,
                          std::uint16_t bitsPerPixel);

// The file's bytes: the headers, coloursUsed entries of colour table (four bytes each; entries not
// given are zero), then imageSize bytes of pixels, the rows given bottom-up and zeros after them.
std::vector<std::uint8_t> BmpFileBytes(const BitmapInfo& info, std::span<const std::uint8_t> colourTable,
                                       std::span<const std::uint8_t> pixelRows);

}  // namespace rawdata
