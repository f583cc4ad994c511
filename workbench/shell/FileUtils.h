#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <optional>

// File and folder helpers shared by the whole workbench. None of them throws or shows a message;
// failure shows only in the result.

// True when path names an existing folder (a symbolic link to one counts).
bool FolderExists(const QString& path);

// True when a file or a folder of that name exists.
bool FileExists(const QString& path);

// Creates that one folder with the default permissions; false when it exists already or its
// parent is missing.
bool CreateFolder(const QString& path);

// Copies source to destination, replacing a destination that exists. The copy is written to a
// temporary file beside the destination and renamed over it, so a failed copy leaves an existing
// destination as it was. A source that is not a regular file, or larger than kMaxCopyBytes, is
// refused.
bool CopyFileTo(const QString& source, const QString& destination);
inline constexpr std::size_t kMaxCopyBytes = 64 * 1024 * 1024;

// The bytes of a file, read only when it is a regular file (never opened otherwise, so a FIFO or
// device cannot block the caller) and at most cap bytes long; nullopt otherwise, with a note on
// standard error for anything but a missing file.
std::optional<QByteArray> ReadRegularFile(const QString& path, std::size_t cap);

// A picture file decoded through ReadRegularFile (at most kMaxPictureFileBytes), scaled while
// decoding to scaledSize when that is valid; a null image when it cannot be read or decoded.
QImage ReadImageFile(const QString& path, QSize scaledSize = {});
// The same for a picture file's bytes read before.
QImage DecodeImage(const QByteArray& bytes, QSize scaledSize = {});
// Qt's own readers refuse pictures that decode to more than 128 MiB; no file beyond that is read.
inline constexpr std::size_t kMaxPictureFileBytes = 128 * 1024 * 1024;

enum class FileSaveResult {
    Saved,
    NotRegularFile,  // the destination is a folder, FIFO, device, socket or a dangling link: refused
    CreateFailed,    // the new file could not be made (its folder is missing, say)
    WriteFailed,     // writing or putting it in place failed; the old file stays
};

// Every file the workbench writes goes through here: the bytes go to a new file beside path that
// replaces it only once complete, so a failure leaves an existing file as it was. A symbolic link
// to a regular file is followed (the file it leads to is replaced, the link stays); a destination
// that is not a regular file is never written or replaced. Any failure is noted on standard error.
FileSaveResult SaveFileAtomically(const QString& path, const QByteArray& bytes);

// Opens path for writing line by line (emptied; created when missing) into file, only when it is a
// regular file or missing and without blocking (a FIFO or device in its place is refused, noted on
// standard error). False when it cannot be opened.
bool OpenRegularFileForLines(const QString& path, QFile& file);

// The folder of the program's own executable, without a trailing separator. (Linux has no short
// form of a path; this is the full path.)
QString GetAppShortDir();
