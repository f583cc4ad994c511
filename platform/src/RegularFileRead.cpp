/*
 * Reads a regular file into memory, up to a cap of bytes. readRegularFile() checks the type by
 * path and again on the opened descriptor, then reads until the end of the file or the limit, and
 * returns a status, with the errno value where a call failed. describe() turns that result into
 * text for a message.
 */
#include "platform/RegularFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

RegularFileRead failed(RegularFileRead::Status status, int error = 0) {
    RegularFileRead result;
    result.status = status;
    result.error = error;
    return result;
}

}  // namespace

RegularFileRead readRegularFile(const std::string& path, std::size_t cap, ReadExtent extent) {
    // Looked at before opening, since opening some devices already does something; checked again
    // on what was opened, in case the name changed in between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return failed(errno == ENOENT ? RegularFileRead::Status::Missing : RegularFileRead::Status::Failed,
                      errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return failed(RegularFileRead::Status::NotRegularFile);
    }
    // O_NONBLOCK keeps the open from hanging if the name now leads to a FIFO, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return failed(errno == ENOENT ? RegularFileRead::Status::Missing : RegularFileRead::Status::Failed,
                      errno);
    }
    if (::fstat(fd.get(), &info) != 0) {
        return failed(RegularFileRead::Status::Failed, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return failed(RegularFileRead::Status::NotRegularFile);
    }

    // One byte more than the cap tells a file that is too large from one that just fits, whatever
    // its announced size (a file may grow while it is read).
    const std::size_t wanted = extent == ReadExtent::WholeFile ? cap + 1 : cap;
    RegularFileRead result;
    const auto announced = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
    // The extra byte lets the read that finds the end fit without growing: 100 announced bytes get
    // a buffer of 101, if the limit allows. Files such as those in /proc may announce 0 and start
    // at 4096.
    result.bytes.resize(std::min(wanted, announced > 0 ? announced + 1 : std::size_t{4096}));
    std::size_t done = 0;
    while (done < wanted) {
        // A read into no space would return 0 and look like the end of the file, so a full buffer
        // grows first.
        if (done == result.bytes.size()) {
            result.bytes.resize(std::min(wanted, result.bytes.size() * 2));
        }
        const ssize_t n = ::read(fd.get(), result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed(RegularFileRead::Status::Failed, errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    result.bytes.resize(done);
    // Reached only for WholeFile: with cap 10, wanted is 11, and an 11th byte means too large,
    // though the first 10 are kept. Otherwise a longer file is cut at the cap and counts as Ok.
    if (done > cap) {
        result.bytes.resize(cap);
        result.status = RegularFileRead::Status::TooLarge;
        return result;
    }
    result.status = RegularFileRead::Status::Ok;
    return result;
}

// The result does not carry its cap, so the caller passes the one it read with.
std::string describe(const RegularFileRead& read, std::size_t cap) {
    switch (read.status) {
        case RegularFileRead::Status::Ok:
            return "read";
        case RegularFileRead::Status::Missing:
            return "no such file";
        case RegularFileRead::Status::NotRegularFile:
            return "not a regular file";
        case RegularFileRead::Status::TooLarge:
            return "larger than " + std::to_string(cap) + " bytes";
        case RegularFileRead::Status::Failed:
            break;
    }
    return std::strerror(read.error);
}

}  // namespace platform
