#include "fwbuild/vectors/TriTemplates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>

namespace {

class ReadOnlyFile {
public:
    // Without blocking: a FIFO put in a template's place would otherwise hold the open until a
    // writer comes. (Reads of a regular file do not care.)
    explicit ReadOnlyFile(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::filesystem::path TriTemplateFolder(const std::filesystem::path& startFolder) {
    return startFolder / "res" / "TRI";
}

std::filesystem::path TriTemplatePath(const std::filesystem::path& templateFolder, TriChip chip,
                                      std::string_view name) {
    return templateFolder / TriChipName(chip) / name;
}

TriTemplateCopy CheckTriTemplateSize(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > kTriMaxTemplateBytes) {
        return TriTemplateCopy::TooLarge;
    }
    return TriTemplateCopy::Copied;
}

TriTemplateCopy CopyTriTemplate(const std::filesystem::path& path, TriVectorFile& file,
                                const std::function<bool()>& stopRequested) {
    struct stat status {};
    // Only a regular file holds a template; anything else (a folder, FIFO, device) is never opened,
    // since opening some devices already does something. Looked at again on what was opened, in
    // case the name changed in between.
    if (::stat(path.c_str(), &status) != 0) {
        return TriTemplateCopy::OpenFailed;
    }
    if (!S_ISREG(status.st_mode)) {
        return TriTemplateCopy::ReadFailed;
    }
    const ReadOnlyFile in(path);
    if (in.fd() < 0) {
        return TriTemplateCopy::OpenFailed;
    }
    if (::fstat(in.fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return TriTemplateCopy::ReadFailed;
    }
    auto left = static_cast<std::uint64_t>(status.st_size);
    if (left > kTriMaxTemplateBytes) {
        return TriTemplateCopy::TooLarge;
    }
    std::array<char, kTriTemplatePiece> piece;
    while (left > 0) {
        if (stopRequested && stopRequested()) {
            return TriTemplateCopy::Stopped;
        }
        const std::size_t want = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
        const ssize_t n = ::read(in.fd(), piece.data(), want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return TriTemplateCopy::ReadFailed;
        }
        file.Copy(std::span<const char>(piece.data(), static_cast<std::size_t>(n)));
        if (file.Failed()) {
            return TriTemplateCopy::WriteFailed;
        }
        left -= static_cast<std::uint64_t>(n);
    }
    return TriTemplateCopy::Copied;
}
