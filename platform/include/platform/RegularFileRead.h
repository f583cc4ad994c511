#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reading a stored file safely: it is opened only when it is a regular file (a symbolic link to
// one is followed), without blocking, so a FIFO, a device or a socket put in its place is refused
// before a byte is read and never freezes the caller; and no more than a cap is ever read, so a
// huge or endless file costs no more than the cap.

struct RegularFileRead {
    enum class Status {
        Ok,
        Missing,         // no file of that name
        NotRegularFile,  // a folder, FIFO, device, socket ...
        TooLarge,        // more bytes than the cap (only when the whole file was asked for)
        Failed,          // opening or reading failed; error holds errno
    };
    Status status = Status::Failed;
    int error = 0;
    std::vector<std::uint8_t> bytes;  // what was read (also when too large: the first cap bytes)
    bool ok() const { return status == Status::Ok; }
};

enum class ReadExtent {
    WholeFile,  // a file longer than the cap is TooLarge
    Prefix,     // only the first cap bytes are wanted; a longer file is fine
};

RegularFileRead readRegularFile(const std::string& path, std::size_t cap,
                                ReadExtent extent = ReadExtent::WholeFile);

// What a status means, for messages ("not a regular file", "larger than 4096 bytes", strerror).
std::string describe(const RegularFileRead& read, std::size_t cap);

}  // namespace platform
