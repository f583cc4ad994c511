/*
 * Builds a BMP file in memory. MakeBitmapInfo derives the colour count and image size from the
 * picture's dimensions, and BmpFileBytes relies on those two for every offset and length it
 * writes. The table and pixels are cut or zero-filled to the sizes the headers announce.
 */
#include "rawdata/record/BmpFile.h"

#include <algorithm>

namespace rawdata {

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

// 5 bits give 8 and 25 give 32. A depth of 0 gives 1.
int RaisedDepth(int bits) {
    for (int d : {1, 4, 8, 16, 24}) {
        if (bits <= d) {
            return d;
        }
    }
    return 32;
}

// Writes the low byte first, as BMP requires, whatever the byte order of the machine. Bits above
// the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::size_t BitmapInfo::RowBytes() const {
    // Rounds the row's bits up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 +
    // 31) / 32 = 8 units, so 32 bytes.
    return (static_cast<std::size_t>(std::max(width, 0)) * bitCount * planes + 31) / 32 * 4;
}

BitmapInfo MakeBitmapInfo(std::int32_t width, std::int32_t height, std::uint16_t planes,
                          std::uint16_t bitsPerPixel) {
    BitmapInfo info;
    info.width = std::max(width, 0);
    info.height = std::max(height, 0);
    info.planes = planes;
    info.bitCount = bitsPerPixel;
    info.depth = RaisedDepth(planes * bitsPerPixel);
    info.coloursUsed = info.depth < 24 ? (std::uint32_t{1} << info.depth) : 0;
    // For width 10 at 24 bits this gives 2 x 24 = 48 bytes a row against the 32 stored, so the
    // file ends in zeros. At 1 bit it gives 2 against 4, and the row size wins.
    const std::size_t given = static_cast<std::size_t>((info.width + 7) / 8) * info.depth * info.height;
    // The rows of a one- or four-bit picture take more than the formula gives: the file carries them whole.
    info.imageSize = static_cast<std::uint32_t>(std::max(given, info.RowBytes() * info.height));
    return info;
}

std::vector<std::uint8_t> BmpFileBytes(const BitmapInfo& info, std::span<const std::uint8_t> colourTable,
                                       std::span<const std::uint8_t> pixelRows) {
    const std::uint32_t tableBytes = 4 * info.coloursUsed;
    // With 256 colours the pixels start at 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes + tableBytes;
    std::vector<std::uint8_t> out;
    out.reserve(offset + info.imageSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + info.imageSize);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, offset);

    Put32(out, kInfoHeaderBytes);
    Put32(out, static_cast<std::uint32_t>(info.width));
    // A positive height tells readers that the rows run bottom-up.
    Put32(out, static_cast<std::uint32_t>(info.height));
    Put16(out, info.planes);
    Put16(out, info.bitCount);
    Put32(out, 0);  // no compression
    Put32(out, info.imageSize);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, info.coloursUsed);
    Put32(out, 0);

    // Surplus table bytes are dropped and absent ones zeroed, so the pixels start exactly at the
    // offset written above.
    const std::size_t table = std::min<std::size_t>(colourTable.size(), tableBytes);
    out.insert(out.end(), colourTable.begin(), colourTable.begin() + static_cast<std::ptrdiff_t>(table));
    out.resize(out.size() + (tableBytes - table), 0);
    const std::size_t pixels = std::min<std::size_t>(pixelRows.size(), info.imageSize);
    out.insert(out.end(), pixelRows.begin(), pixelRows.begin() + static_cast<std::ptrdiff_t>(pixels));
    out.resize(offset + info.imageSize, 0);
    return out;
}

}  // namespace rawdata
