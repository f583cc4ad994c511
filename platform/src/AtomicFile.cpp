#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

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

fs::path folderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// "<folder>/.<name>.<random>.<ending>": a name beside target that nobody else picks.
fs::path besideName(const fs::path& target, const char* ending) {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::uint64_t salt = random() ^ counter.fetch_add(1);
    return folderOf(target) / ("." + target.filename().string() + "." + std::to_string(salt) + ending);
}

// "<folder>/.<name>.<random>.tmp", created exclusively.
int createTemporary(const fs::path& target, fs::path& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = besideName(target, ".tmp");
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
    const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct RenameFault {
    std::mutex mutex;
    fs::path target;
    int error = 0;
};

RenameFault& renameFault() {
    static RenameFault fault;
    return fault;
}

// The rename that puts a finished file in place (the one a test may make fail).
int placeFile(const fs::path& temporary, const fs::path& target) {
    {
        RenameFault& fault = renameFault();
        std::lock_guard lock(fault.mutex);
        if (!fault.target.empty() && fault.target == target) {
            errno = fault.error;
            return -1;
        }
    }
    return ::rename(temporary.c_str(), target.c_str());
}

// A destination's old content while a group of files is put in place.
struct KeptAside {
    bool existed = false;     // there was an old file
    bool movedAside = false;  // the old file itself was moved to backup (no hard links here)
    fs::path backup;          // empty once given back or removed
};

bool noHardLinks(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == EXDEV;
}

// Keeps the old content of target under a name beside it: a hard link, so target itself never goes
// missing; where the file system has none, the file is moved aside just before its replacement
// comes. 0, or the errno of the call that failed.
int keepAside(const fs::path& target, KeptAside& kept) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    kept.existed = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path backup = besideName(target, ".bak");
        if (::link(target.c_str(), backup.c_str()) == 0) {
            kept.backup = backup;
            return 0;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (!noHardLinks(errno)) {
            return errno;
        }
        if (::lstat(backup.c_str(), &st) == 0) {
            continue;
        }
        if (::rename(target.c_str(), backup.c_str()) != 0) {
            return errno;
        }
        kept.movedAside = true;
        kept.backup = backup;
        return 0;
    }
    return EEXIST;
}

// Puts the old content back over target (or removes target when there was none). A backup that
// cannot be given back stays.
void giveBack(const fs::path& target, KeptAside& kept) {
    if (!kept.existed) {
        ::unlink(target.c_str());
        return;
    }
    if (!kept.backup.empty() && ::rename(kept.backup.c_str(), target.c_str()) == 0) {
        kept.backup.clear();
    }
}

}  // namespace

namespace test_hooks {

void failRenameOnto(const fs::path& target, int error) {
    RenameFault& fault = renameFault();
    std::lock_guard lock(fault.mutex);
    fault.target = target;
    fault.error = error;
}

}  // namespace test_hooks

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

FileWriteStatus AtomicFile::finish() {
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
    return status_;
}

void AtomicFile::done() {
    temporary_.clear();
    status_ = {FileWriteError::NotOpen, 0};
}

FileWriteStatus AtomicFile::commit() {
    if (const FileWriteStatus s = finish(); !s.ok()) {
        return s;
    }
    if (placeFile(temporary_, target_) != 0) {
        return fail(FileWriteError::RenameFailed, errno);
    }
    syncFolderOf(target_);
    done();
    return {};
}

FilesCommitStatus commitTogether(std::span<AtomicFile* const> files) {
    const auto discardAll = [files] {
        for (AtomicFile* f : files) {
            f->discard();
        }
    };
    // Every file whole and on the disk before any takes its place.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (const FileWriteStatus s = files[i]->finish(); !s.ok()) {
            discardAll();
            return {s, i};
        }
    }
    std::vector<KeptAside> kept(files.size());
    const auto undo = [&](std::size_t placed) {
        for (std::size_t j = placed; j-- > 0;) {
            giveBack(files[j]->target_, kept[j]);
        }
        discardAll();
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        AtomicFile& f = *files[i];
        if (const int error = keepAside(f.target_, kept[i]); error != 0) {
            undo(i);
            return {{FileWriteError::RenameFailed, error}, i};
        }
        if (placeFile(f.temporary_, f.target_) != 0) {
            const int error = errno;
            if (kept[i].movedAside) {
                giveBack(f.target_, kept[i]);
            } else if (!kept[i].backup.empty()) {
                ::unlink(kept[i].backup.c_str());
            }
            undo(i);
            return {{FileWriteError::RenameFailed, error}, i};
        }
        f.temporary_.clear();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!kept[i].backup.empty()) {
            ::unlink(kept[i].backup.c_str());
        }
        syncFolderOf(files[i]->target_);
        files[i]->done();
    }
    return {};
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
