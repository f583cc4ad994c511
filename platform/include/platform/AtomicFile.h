#pragma once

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
    FileWriteStatus fail(FileWriteError error, int systemError);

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

}  // namespace platform
