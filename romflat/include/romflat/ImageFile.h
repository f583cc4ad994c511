#pragma once

#include <cstdint>
#include <span>

namespace romflat {

struct ImageWriteResult {
    enum class Status {
        Written,
        NotRegularFile,  // the destination exists and is a folder, a device, a FIFO ...
        NotWritable,     // the destination may not be written (error holds EACCES)
        Failed,          // creating, writing or renaming failed; error holds why
    };
    Status status = Status::Written;
    int error = 0;  // the errno value for NotWritable and Failed
    bool ok() const { return status == Status::Written; }
};

// Writes bytes to path through a temporary file beside it that is renamed over path once all
// bytes are written. On failure the temporary file is removed and an existing file at path is
// left as it was. A new file gets the usual permissions (0666 less the umask); an existing one
// keeps its permissions, is replaced through a symbolic link at its target, and is refused when
// it is not a regular file or may not be written.
ImageWriteResult writeImageFile(const char* path, std::span<const std::uint8_t> bytes);

}  // namespace romflat
