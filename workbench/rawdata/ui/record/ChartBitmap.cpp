/*
 * Turns a picture into BMP file bytes: it picks a pixel format for the screen depth, copies the
 * rows into a buffer laid out for that format and joins it with the header.
 */
#include "rawdata/ui/record/ChartBitmap.h"

#include "rawdata/record/BmpFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

QByteArray ChartBitmapFile(const QImage& picture, int screenDepth) {
    QImage::Format format = QImage::Format_RGB32;
    std::uint16_t bits = 32;
    if (screenDepth == 16) {
        format = QImage::Format_RGB555;
        bits = 16;
    } else if (screenDepth == 24) {
        // BMP keeps 24-bit pixels blue first, hence BGR and not RGB.
        format = QImage::Format_BGR888;
        bits = 24;
    }
    const QImage image = picture.convertToFormat(format);
    const rawdata::BitmapInfo info = rawdata::MakeBitmapInfo(image.width(), image.height(), 1, bits);
    const std::size_t rowBytes = info.RowBytes();
    std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(image.height()), 0);
    // QImage and the BMP layout may pad rows differently; the smaller length keeps each copy
    // inside both buffers.
    const std::size_t copied = std::min(rowBytes, static_cast<std::size_t>(image.bytesPerLine()));
    // With a height of 3, row 0 goes to place 2 and row 2 to place 0.
    for (int y = 0; y < image.height(); ++y) {
        // The rows go bottom-up.
        std::memcpy(rows.data() + static_cast<std::size_t>(image.height() - 1 - y) * rowBytes,
                    image.constScanLine(y), copied);
    }
    const std::vector<std::uint8_t> file = rawdata::BmpFileBytes(info, {}, rows);
    return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}
