#include "romflat/ImageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace romflat {

namespace {

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The umask can only be read by setting it; romflat is single-threaded, so the moment in between
// is harmless.
mode_t defaultFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ImageWriteResult writeImageFile(const char* path, std::span<const std::uint8_t> bytes) {
    using Status = ImageWriteResult::Status;
    if (path == nullptr || *path == '\0') {
        return {Status::Failed, ENOENT};
    }
    // An existing image is replaced as if written in place: through a symbolic link to its target,
    // keeping its permissions, and not at all when it may not be written.
    std::string target = path;
    mode_t mode = 0;
    struct stat existing {};
    if (::stat(path, &existing) != 0) {
        mode = defaultFileMode();
    } else {
        if (!S_ISREG(existing.st_mode)) {
            return {Status::NotRegularFile, 0};
        }
        if (::access(path, W_OK) != 0) {
            return {Status::NotWritable, errno};
        }
        if (char* resolved = ::realpath(path, nullptr)) {
            target = resolved;
            std::free(resolved);
        }
        mode = existing.st_mode & 07777;
    }

    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return {Status::Failed, errno};
    }
    int error = 0;
    if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return {Status::Failed, error};
    }
    return {};
}

}  // namespace romflat
