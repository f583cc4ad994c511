/*
 * Checks, creates, copies, reads and writes files by path, and reports failure through return
 * values. Paths pass through QFile::encodeName before they reach a system call or the platform
 * layer, so Qt and the kernel mean the same file. File contents come in through ReadRegularFile,
 * which takes a size cap, and the copy and picture helpers build on it. Whole files go out through
 * SaveFileAtomically, while OpenRegularFileForLines empties a file and lets the caller write in
 * place, so an interrupted write there leaves a partial file.
 */
#include "shell/FileUtils.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileRead.h"
#include "shell/ShellLog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

bool FolderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// QFileInfo::exists follows links, so a dangling link counts as missing.
bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool CreateFolder(const QString& path) {
    // One mkdir: never creates missing parents, and fails on a folder that exists.
    return !path.isEmpty() && ::mkdir(QFile::encodeName(path).constData(), 0777) == 0;
}

bool CopyFileTo(const QString& source, const QString& destination) {
    // The whole source is in memory before the destination is touched. Only its bytes are handed
    // on, not its mode or times. The test below is on the optional, not the length, so an empty
    // array that was read is still saved.
    const std::optional<QByteArray> bytes = ReadRegularFile(source, kMaxCopyBytes);
    return bytes && SaveFileAtomically(destination, *bytes) == FileSaveResult::Saved;
}

namespace {

// Whether a destination may be written: missing (a new file), or a regular file, also at the end
// of symbolic links. A dangling link is refused: the new file would replace the link.
bool WritableKind(const QByteArray& path) {
    // stat follows links, lstat does not. For a link whose target is gone, stat fails and lstat
    // succeeds, which gives false; for an unused name both fail, which gives true. A folder that
    // may not be searched also gives true, and the open that follows then reports the error.
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        return S_ISREG(info.st_mode);
    }
    return ::lstat(path.constData(), &info) != 0;
}

void NoteNotSaved(const QString& path, const QString& why) {
    qCWarning(lcShell).noquote() << path << "not saved:" << why;
}

}  // namespace

FileSaveResult SaveFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    // A file that may not be written is left alone, as writing it in place would.
    if (::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0) {
        // Replacing by rename needs write permission on the folder, not on the file, so without
        // this test a read-only file would be replaced. errno comes from the W_OK check, as F_OK
        // had succeeded.
        NoteNotSaved(path, QString::fromLocal8Bit(std::strerror(errno)));
        return FileSaveResult::CreateFailed;
    }
    const platform::FileWriteStatus status = platform::writeFileAtomically(
        std::filesystem::path(name.toStdString()),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (status.ok()) {
        return FileSaveResult::Saved;
    }
    if (status.error == platform::FileWriteError::NotRegularFile) {
        NoteNotSaved(path, QStringLiteral("not a regular file"));
        return FileSaveResult::NotRegularFile;
    }
    NoteNotSaved(path, QString::fromLocal8Bit(std::strerror(status.systemError)));
    return status.error == platform::FileWriteError::CreateFailed ? FileSaveResult::CreateFailed
                                                                  : FileSaveResult::WriteFailed;
}

bool OpenRegularFileForLines(const QString& path, QFile& file) {
    const QByteArray name = QFile::encodeName(path);
    // This has to precede the open: O_CREAT through a dangling link would create the link's
    // target.
    if (!WritableKind(name)) {
        NoteNotSaved(path, QStringLiteral("not a regular file"));
        return false;
    }
    // Not emptied yet: what was opened is checked first, in case the name changed in between.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    // With O_NONBLOCK, a FIFO without a reader fails to open and ends here instead of waiting for
    // one.
    if (fd < 0) {
        NoteNotSaved(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info {};
    // fstat asks about the opened file itself, whatever the name means by now. The truncation
    // comes after the type check, and O_NONBLOCK is cleared last so that later writes behave
    // normally.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        NoteNotSaved(path, QStringLiteral("not a regular file"));
        return false;
    }
    // The name is set first because Qt does not rename an open file. Once open succeeds,
    // AutoCloseHandle makes file the owner of fd; until then each exit closes it by hand.
    file.setFileName(path);
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, std::size_t cap) {
    const platform::RegularFileRead read =
        platform::readRegularFile(QFile::encodeName(path).toStdString(), cap);
    if (!read.ok()) {
        if (read.status != platform::RegularFileRead::Status::Missing) {
            qCWarning(lcShell).noquote()
                << path << "not read:" << QString::fromStdString(platform::describe(read, cap));
        }
        return std::nullopt;
    }
    // This constructor makes a deep copy, so the result outlives read.
    return QByteArray(reinterpret_cast<const char*>(read.bytes.data()),
                      static_cast<qsizetype>(read.bytes.size()));
}

QImage ReadImageFile(const QString& path, QSize scaledSize) {
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxPictureFileBytes);
    return bytes ? DecodeImage(*bytes, scaledSize) : QImage();
}

QImage DecodeImage(const QByteArray& bytes, QSize scaledSize) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A default QSize is -1 x -1, hence invalid, and keeps the picture's own size. Otherwise
    // proportions are not kept: 100 x 50 asked for at 72 x 72 becomes 72 x 72.
    if (scaledSize.isValid()) {
        reader.setScaledSize(scaledSize);
    }
    return reader.read();
}

QString GetAppShortDir() {
    // The kernel keeps this link to the running executable, so the answer does not depend on the
    // working directory. absolutePath then drops the file name: /opt/x/app gives /opt/x.
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFileInfo(executable).absolutePath();
}
