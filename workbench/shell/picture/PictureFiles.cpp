#include "shell/picture/PictureFiles.h"

#include "shell/FileUtils.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

#include <array>
#include <cstring>

QString PictureFolderPath() {
    return GetAppShortDir() + QStringLiteral("/pic/");
}

int ScanPictureFolder(QStringList& pictures) {
    return ScanPictureFolder(PictureFolderPath(), pictures);
}

int ScanPictureFolder(const QString& folder, QStringList& pictures) {
    pictures.clear();
    const QDir dir(folder);
    if (!dir.exists()) {
        return 0;
    }
    static const std::array<QString, 4> kPatterns = {QStringLiteral("*.jpg"), QStringLiteral("*.png"),
                                                     QStringLiteral("*.bmp"), QStringLiteral("*.gif")};
    constexpr QDir::Filters kEntries =
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QString& pattern : kPatterns) {
        const QStringList names = dir.entryList({pattern}, kEntries, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            if (pictures.size() >= kMaxPictures) {
                return static_cast<int>(pictures.size());
            }
            pictures.append(dir.filePath(name));
        }
    }
    return static_cast<int>(pictures.size());
}

namespace {

bool HasPictureEnding(const QString& path) {
    const QString ending = path.right(3);
    for (const char* known : {"bmp", "jpg", "gif", "png"}) {
        if (ending.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool FitsBlock(const QSize& size) {
    return size.width() >= 0 && size.height() >= 0 &&
           DibImageBytes(static_cast<std::uint64_t>(size.width()), static_cast<std::uint64_t>(size.height()),
                         24)
               .has_value();
}

}  // namespace

QImage ReadPicture(const QString& path) {
    if (!HasPictureEnding(path)) {
        return {};
    }
    // Read only from a regular file: a FIFO or device named like a picture is never opened.
    std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxPictureFileBytes);
    if (!bytes) {
        return {};
    }
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size the file announces is checked before anything is decoded, so a huge picture costs
    // nothing; the decoded size is checked again, since not every format announces one.
    const QSize announced = reader.size();
    if (announced.isValid() && !FitsBlock(announced)) {
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull() || !FitsBlock(image.size())) {
        return {};
    }
    // Indexed, grey, 16-bit and alpha pictures all become plain 24-bit pixels, blue first as a
    // bitmap block stores them, before any row is read as 3-byte pixels.
    return image.convertToFormat(QImage::Format_BGR888);
}

std::unique_ptr<PackedDib> PictureDib(const QImage& image) {
    auto dib = PackedDib::Create(image.width(), image.height(), 24);
    if (!dib) {
        return nullptr;
    }
    const std::size_t stride =
        static_cast<std::size_t>(DibStride(static_cast<std::uint64_t>(image.width()), 24));
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 3;
    std::uint8_t* pixels = dib->Pixels().data();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        // The picture's bottom row comes first in the block.
        std::memcpy(pixels + static_cast<std::size_t>(height - 1 - y) * stride, image.constScanLine(y),
                    rowBytes);
    }
    return dib;
}

bool LoadPictureDib(const QString& path, std::unique_ptr<PackedDib>& bitmap) {
    const QImage image = ReadPicture(path);
    if (image.isNull()) {
        return false;
    }
    auto dib = PictureDib(image);
    if (!dib) {
        return false;
    }
    bitmap = std::move(dib);
    return true;
}
