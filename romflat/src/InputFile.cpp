#include "romflat/InputFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace romflat {

namespace {

InputOpenResult failed(InputOpenResult::Status status, int error = 0) {
    InputOpenResult result;
    result.status = status;
    result.error = error;
    return result;
}

}  // namespace

InputOpenResult openInputFile(const char* path) {
    using Status = InputOpenResult::Status;
    if (path == nullptr || *path == '\0') {
        return failed(Status::Failed, ENOENT);
    }
    // Looked at before opening, since opening a device may already do something; looked at again
    // on what was opened, in case another file took the name in between. The open itself never
    // waits: without a writer a FIFO would hold it.
    struct stat info {};
    if (::stat(path, &info) != 0) {
        return failed(Status::Failed, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return failed(Status::NotRegularFile);
    }
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return failed(Status::Failed, errno);
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(Status::Failed, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(Status::NotRegularFile);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(Status::Failed, error);
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return failed(Status::Failed, error);
    }
    InputOpenResult result;
    result.status = Status::Opened;
    result.file = file;
    return result;
}

}  // namespace romflat
