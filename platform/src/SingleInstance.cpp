#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

SingleInstance::SingleInstance(const std::string& folder, const std::string& name)
    : path_(folder + "/" + name + ".lock") {
    // Close-on-exec: a program we start must not keep the lock alive after we end.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::Acquired;
        return;
    }
    error_ = errno;
    state_ = error_ == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

SingleInstance::~SingleInstance() {
    // The file stays: removing it would let a third start lock a fresh file while a second one
    // still holds the old one open.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace platform
