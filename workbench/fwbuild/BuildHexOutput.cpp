/*
 * Accepts the HEX file found after a build if it belongs to that build, and copies it to the
 * chosen destination. MarkBuildStart records the file's state and the time before the run;
 * afterwards TakeBuiltHexFile compares that mark with a fresh look at the file, then reads, checks
 * and saves it. The content is read once into memory, so the bytes checked and the bytes saved are
 * the same even if the file on disk changes in between.
 */
#include "fwbuild/BuildHexOutput.h"

#include "platform/RegularFileRead.h"
#include "romflat/HexCheck.h"
#include "shell/FileUtils.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Nanoseconds matter only within the same second: 5 s 900 ns is before 6 s 100 ns.
bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// False when the file was missing at the mark, so a newly made file counts as changed. The inode
// tells a file replaced under the same name from one left alone, and the change time shows a
// rewrite whose modification time was set back.
bool Unchanged(const HexFileState& before, const HexFileState& now) {
    return before.exists && now.exists && before.device == now.device && before.inode == now.inode &&
           before.size == now.size && Same(before.modified, now.modified) &&
           Same(before.changed, now.changed);
}

QString SaveFailureText(FileSaveResult result) {
    switch (result) {
        case FileSaveResult::NotRegularFile:
            return QStringLiteral("it is not a regular file");
        case FileSaveResult::CreateFailed:
            return QStringLiteral("the file cannot be made there");
        case FileSaveResult::WriteFailed:
            return QStringLiteral("writing it failed");
        case FileSaveResult::Saved:
            break;
    }
    return {};
}

}  // namespace

// A failing stat, whatever its cause, gives the default state with exists false.
HexFileState ReadHexFileState(const QString& path) {
    HexFileState state;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return state;
    }
    state.exists = true;
    state.modified = info.st_mtim;
    state.changed = info.st_ctim;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    return state;
}

BuildStartMark MarkBuildStart(const QString& hexFile) {
    BuildStartMark mark;
    mark.before = ReadHexFileState(hexFile);
    // Files are stamped from the coarse clock: a file written after this moment is never stamped
    // earlier than it, which the finer clock would not promise.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &mark.start);
    return mark;
}

BuildHexOutcome TakeBuiltHexFile(const QString& hexFile, const BuildStartMark& mark,
                                 const QString& destination) {
    const HexFileState now = ReadHexFileState(hexFile);
    if (!now.exists) {
        return {BuildHexResult::NoHexFile};
    }
    // Both tests are needed: an old file moved into place differs from the mark but keeps its
    // earlier modification time. The comparison is strict, so a file stamped in the same clock
    // tick as the start is accepted.
    if (Unchanged(mark.before, now) || Before(now.modified, mark.start)) {
        return {BuildHexResult::StaleHexFile};
    }
    const platform::RegularFileRead read =
        platform::readRegularFile(QFile::encodeName(hexFile).toStdString(), kMaxCopyBytes);
    // The file may have gone since the stat above, so this ends like a file that was not there.
    if (read.status == platform::RegularFileRead::Status::Missing) {
        return {BuildHexResult::NoHexFile};
    }
    if (!read.ok()) {
        return {BuildHexResult::UnreadableHexFile, 0, 0,
                QString::fromStdString(platform::describe(read, kMaxCopyBytes))};
    }
    const QByteArray bytes(reinterpret_cast<const char*>(read.bytes.data()),
                           static_cast<qsizetype>(read.bytes.size()));
    const romflat::HexCheckResult check = romflat::CheckHexText({bytes.constData(), read.bytes.size()});
    if (!check.ok()) {
        return {BuildHexResult::InvalidHexFile, 0, check.line,
                QString::fromLatin1(romflat::HexProblemText(check.problem))};
    }
    if (const FileSaveResult saved = SaveFileAtomically(destination, bytes); saved != FileSaveResult::Saved) {
        return {BuildHexResult::SaveFailed, 0, 0, SaveFailureText(saved)};
    }
    return {BuildHexResult::Saved};
}
