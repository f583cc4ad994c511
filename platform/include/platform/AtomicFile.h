#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Why writing a file failed.
enum class FileWriteError {
    None,
    NotRegularFile,  // the destination exists and is no regular file (a folder, a device, a pipe, a
                     // socket), or is a link that leads to none
    CreateFailed,    // the temporary file beside the destination could not be made
    WriteFailed,     // a write (or the close) of the temporary file failed
    SyncFailed,      // the data could not be flushed to the disk
    RenameFailed,    // the temporary file could not take the destination's place
    NotOpen,         // write or commit without a successful open
};

struct FileWriteStatus {
    FileWriteError error = FileWriteError::None;
    int systemError = 0;  // errno of the call that failed, 0 when there is none

    bool ok() const { return error == FileWriteError::None; }
};

// Writes a file so that its readers see either the old content or the whole new one: the bytes go
// to a temporary file beside the destination, are flushed to the disk, and the temporary file is
// renamed over the destination. On any failure the destination stays as it was and the temporary
// file is removed.
//
// What a large file writes goes on its way to the disk while the rest is written, so commit's flush
// waits for little more than the last part.
//
// A destination that is a symbolic link is followed: the file it leads to is replaced and the link
// stays. A destination that exists and is not a regular file, or a link that leads to none, is
// refused before anything is written, and looked at again just before the rename. A new file gets
// the usual permissions (0666 less the umask), a replaced one keeps its own.
class AtomicFile;

// How putting several files in place together ended: the first failure and the file it concerns
// (its index in the list given).
struct FilesCommitStatus {
    FileWriteStatus status;
    std::size_t failed = 0;

    bool ok() const { return status.ok(); }
};

// Puts several files in place together: either each takes its destination's place or none does.
// Every file is flushed and its destination looked at before the first rename; the files are then
// renamed one after the other, each destination's old content kept aside meanwhile (a hard link
// beside it, or the old file itself moved aside where the file system has no hard links). When a
// rename fails, the files already renamed get their old content back (a file that was new is
// removed again) and the rest are discarded. Every writer is done afterwards, whatever the result.
//
// What no rename can make whole: between two renames a reader may see the new first file beside the
// old second one, and a crash there leaves them so, with the first one's old content beside it as
// ".<name>.<number>.bak". A restore that fails (the disk went away) leaves the same; the backup is
// then kept.
FilesCommitStatus commitTogether(std::span<AtomicFile* const> files);

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path destination);
    // Discards what was not committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the destination and creates the temporary file.
    FileWriteStatus open();
    // Appends to the temporary file. After a failure every later call fails the same way.
    FileWriteStatus write(std::span<const std::uint8_t> bytes);
    FileWriteStatus write(std::string_view text);
    // Flushes and puts the new file in place. The writer is done afterwards, whatever the result.
    FileWriteStatus commit();
    // Removes the temporary file; the destination stays as it was.
    void discard();

    // The file that commit replaces: the destination with its links followed (known after open).
    const std::filesystem::path& target() const { return target_; }

private:
    friend FilesCommitStatus commitTogether(std::span<AtomicFile* const> files);

    FileWriteStatus fail(FileWriteError error, int systemError);
    // Flushes and closes the temporary file and looks at the destination once more: what comes
    // before the rename.
    FileWriteStatus finish();
    // The writer is done: nothing to discard.
    void done();

    std::filesystem::path destination_;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::uint64_t written_ = 0;        // bytes written to the temporary file
    std::uint64_t writebackFrom_ = 0;  // the disk was set to work on what came before
    FileWriteStatus status_{FileWriteError::NotOpen, 0};
};

// The whole content at once, through an AtomicFile.
FileWriteStatus writeFileAtomically(const std::filesystem::path& destination,
                                    std::span<const std::uint8_t> bytes);
FileWriteStatus writeFileAtomically(const std::filesystem::path& destination, std::string_view text);

namespace test_hooks {
// Makes every rename that would put a file in place of `target` fail with the system error `error`,
// until called with an empty path. For tests of what a writer does when its last step fails, which
// no file system does on demand.
void failRenameOnto(const std::filesystem::path& target, int error);
}  // namespace test_hooks

}  // namespace platform
