#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The firmware image a conversion starts from: a binary image file read as it is, or an Intel HEX
// file converted in a private temporary folder (nothing is written beside it, so an operator's
// binary file of the same base name is never replaced or removed, and nothing is left behind).

struct TriImageFile {
    enum class Status {
        Ok,          // bytes hold the image, unless size says it is too long for any chip
        OpenFailed,  // missing, no regular file, or not readable
        ReadShort,   // fewer bytes arrived than the file system gives as its length
    };
    Status status = Status::OpenFailed;
    std::vector<std::uint8_t> bytes;
    // The file's length. One too long for any chip is not read: bytes is then empty and size is
    // above kTriMaxImage.
    std::uint64_t size = 0;
};

// Reads the binary image file at path (a FIFO or device in its place is refused without blocking).
TriImageFile ReadTriImageFile(const QString& path);

// The image of the Intel HEX file at path; nothing when it cannot be read or does not convert.
std::optional<std::vector<std::uint8_t>> ConvertTriHexSource(const QString& path);
