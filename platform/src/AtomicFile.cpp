#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// How much a large file writes between two starts of the disk's work on it.
constexpr std::uint64_t kWritebackStep = 8u << 20;

struct Resolved {
    FileWriteStatus status;
    fs::path target;
    bool exists = false;
    mode_t mode = 0;
};

// The file a write to destination replaces, with its links followed.
Resolved resolve(const fs::path& destination) {
    Resolved r;
    struct stat st {};
    if (::lstat(destination.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            r.target = destination;
            return r;
        }
        r.status = {FileWriteError::NotRegularFile, errno};
        return r;
    }
    r.target = destination;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        r.target = fs::canonical(destination, ec);
        if (ec || ::stat(r.target.c_str(), &st) != 0) {
            r.status = {FileWriteError::NotRegularFile, ec ? ec.value() : errno};
            return r;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = {FileWriteError::NotRegularFile, 0};
        return r;
    }
    r.exists = true;
    r.mode = st.st_mode & 07777;
    return r;
}

// "<folder>/.<name>.<random>.tmp", created exclusively.
int createTemporary(const fs::path& target, fs::path& temporary) {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t salt = random() ^ counter.fetch_add(1);
        temporary = folder / ("." + target.filename().string() + "." + std::to_string(salt) + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename itself survive a crash; a file system that cannot sync a folder is no failure.
void syncFolderOf(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

AtomicFile::AtomicFile(fs::path destination) : destination_(std::move(destination)) {}

AtomicFile::~AtomicFile() {
    discard();
}

FileWriteStatus AtomicFile::fail(FileWriteError error, int systemError) {
    discard();
    status_ = {error, systemError};
    return status_;
}

FileWriteStatus AtomicFile::open() {
    discard();
    const Resolved r = resolve(destination_);
    if (!r.status.ok()) {
        return fail(r.status.error, r.status.systemError);
    }
    target_ = r.target;
    fd_ = createTemporary(target_, temporary_);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        return fail(FileWriteError::CreateFailed, error);
    }
    if (r.exists && ::fchmod(fd_, r.mode) != 0) {
        return fail(FileWriteError::CreateFailed, errno);
    }
    written_ = writebackFrom_ = 0;
    status_ = {};
    return status_;
}

FileWriteStatus AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (!status_.ok()) {
        return status_;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(FileWriteError::WriteFailed, errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
    if (written_ - writebackFrom_ >= kWritebackStep) {
        // Sets the disk to work on what is written so far, so the flush of commit waits only for
        // the rest. Only a hint: a file system that cannot is no failure.
        ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                          static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }
    return status_;
}

FileWriteStatus AtomicFile::write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FileWriteStatus AtomicFile::commit() {
    if (!status_.ok()) {
        return status_;
    }
    if (::fsync(fd_) != 0) {
        return fail(FileWriteError::SyncFailed, errno);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        return fail(FileWriteError::WriteFailed, errno);
    }
    // The destination may have changed since open; never put a file in place of anything else.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return fail(FileWriteError::NotRegularFile, 0);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return fail(FileWriteError::RenameFailed, errno);
    }
    temporary_.clear();
    syncFolderOf(target_);
    const FileWriteStatus done = status_;
    status_ = {FileWriteError::NotOpen, 0};
    return done;
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    status_ = {FileWriteError::NotOpen, 0};
}

FileWriteStatus writeFileAtomically(const fs::path& destination, std::span<const std::uint8_t> bytes) {
    AtomicFile file(destination);
    if (auto s = file.open(); !s.ok()) {
        return s;
    }
    if (auto s = file.write(bytes); !s.ok()) {
        return s;
    }
    return file.commit();
}

FileWriteStatus writeFileAtomically(const fs::path& destination, std::string_view text) {
    return writeFileAtomically(destination,
                               std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace platform
