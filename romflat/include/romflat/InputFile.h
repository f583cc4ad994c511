#pragma once

#include <cstdio>

namespace romflat {

struct InputOpenResult {
    enum class Status {
        Opened,
        NotRegularFile,  // a folder, a FIFO, a device, a socket ...
        Failed,          // missing, not readable ...; error holds errno
    };
    Status status = Status::Failed;
    int error = 0;
    std::FILE* file = nullptr;  // open for binary reading when Opened; the caller closes it
    bool ok() const { return status == Status::Opened; }
};

// Opens the HEX file for reading only when it is a regular file (a symbolic link to one is
// followed). Anything else is refused at once: a FIFO would make the open wait for a writer and
// the reads wait for ever, a device would be read without end or act on being opened.
InputOpenResult openInputFile(const char* path);

}  // namespace romflat
