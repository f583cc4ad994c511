/*
 * Loads an image from a binary or an Intel HEX file. The binary path compares the length the file
 * system gives with the bytes that arrived and sorts the result into a status; the HEX path leaves
 * the conversion to HexToImage and copies its bytes into a vector.
 */
#include "fwbuild/tri/TriSourceImage.h"

#include "fwbuild/vectors/TriConvert.h"
#include "platform/RegularFileRead.h"
#include "shell/HexToBin.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>

TriImageFile ReadTriImageFile(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    struct stat info {};
    // Taken before the read, so a file that shrinks in between counts as short. A failed stat
    // gives 0, which never leads to ReadShort.
    const std::uint64_t announced =
        ::stat(name.c_str(), &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;

    platform::RegularFileRead read = platform::readRegularFile(name, kTriMaxImage);
    TriImageFile image;
    switch (read.status) {
        case platform::RegularFileRead::Status::Ok:
            if (read.bytes.size() < announced) {
                image.status = TriImageFile::Status::ReadShort;
                return image;
            }
            image.status = TriImageFile::Status::Ok;
            image.size = read.bytes.size();
            image.bytes = std::move(read.bytes);
            return image;
        case platform::RegularFileRead::Status::TooLarge:
            image.status = TriImageFile::Status::Ok;
            // Stays Ok so that the caller can refuse by size, which it must check before using the
            // empty bytes. The maximum keeps size above the limit even if stat gave less: 0
            // becomes 65537, while 70000 stays.
            image.size = std::max<std::uint64_t>(announced, kTriMaxImage + 1);
            return image;
        case platform::RegularFileRead::Status::Missing:
        case platform::RegularFileRead::Status::NotRegularFile:
        case platform::RegularFileRead::Status::Failed:
            break;
    }
    return image;
}

std::optional<std::vector<std::uint8_t>> ConvertTriHexSource(const QString& path) {
    const std::optional<QByteArray> bytes = HexToImage(path);
    if (!bytes) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}
