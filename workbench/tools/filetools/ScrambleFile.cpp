/*
 * Scrambles a firmware file into a new file and offers two uses of it. ScrambleFirmwareFile does
 * the read, scramble and write; ScrambledImageOf returns the result as bytes, and
 * EncryptBinaryFile lets the operator save it. Both callers pass a temporary folder and read the
 * file back before that folder is deleted, so only bytes in memory outlive it.
 */
#include "tools/filetools/ScrambleFile.h"

#include "platform/RegularFileRead.h"
#include "shell/FileUtils.h"
#include "tools/ToolText.h"
#include "tools/filetools/FirmwareScrambler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <span>

namespace {

QString privateFolderTemplate() {
    return QDir::tempPath() + QStringLiteral("/tools-scramble-XXXXXX");
}

}  // namespace

std::optional<QString> ScrambleFirmwareFile(const QString& inputPath, const QString& outputFolder,
                                            std::uint32_t seed, const FileToolPrompts& prompts) {
    platform::RegularFileRead read =
        platform::readRegularFile(QFile::encodeName(inputPath).toStdString(), kMaxScrambledImage);
    if (read.status == platform::RegularFileRead::Status::TooLarge) {
        prompts.Error("The file size is too large!");
        return std::nullopt;
    }
    // No message here: the caller sees only nullopt and decides what to say.
    if (!read.ok() || read.bytes.empty()) {
        return std::nullopt;
    }
    ScrambleImage(std::span(read.bytes), seed);

    // Plain concatenation, hence the need for a trailing separator: "/tmp/x/" and "fw.bin" give
    // "/tmp/x/Newfw.bin".
    const QString output = outputFolder + QStringLiteral("New") + SplitAtLastSeparator(inputPath).name;
    const QByteArray bytes(reinterpret_cast<const char*>(read.bytes.data()),
                           static_cast<qsizetype>(read.bytes.size()));
    if (SaveFileAtomically(output, bytes) != FileSaveResult::Saved) {
        return std::nullopt;
    }
    return output;
}

std::optional<QByteArray> ScrambledImageOf(const QString& binaryPath, std::uint32_t seed,
                                           const FileToolPrompts& prompts) {
    QTemporaryDir work(privateFolderTemplate());
    if (!work.isValid()) {
        return std::nullopt;
    }
    const std::optional<QString> scrambled =
        ScrambleFirmwareFile(binaryPath, work.path() + QLatin1Char('/'), seed, prompts);
    if (!scrambled) {
        return std::nullopt;
    }
    // The bytes are read before work is destroyed at the end of this function, which deletes the
    // file.
    return ReadRegularFile(*scrambled, kMaxScrambledImage);
}

void EncryptBinaryFile(const QString& binPath, std::uint32_t seed, const FileToolPrompts& prompts) {
    if (binPath.isEmpty()) {
        prompts.Error("File does not exist!");
        return;
    }
    // The scrambled file lives only in this folder, which goes with everything in it on every way
    // out: a No or a Cancel leaves no scrambled file anywhere.
    QTemporaryDir work(privateFolderTemplate());
    const std::optional<QString> scrambled =
        work.isValid() ? ScrambleFirmwareFile(binPath, work.path() + QLatin1Char('/'), seed, prompts)
                       : std::nullopt;
    // An oversized input has already had its own box by now, so the operator sees that one first
    // and then this general one.
    if (!scrambled) {
        prompts.Error("File Encryption failed!");
        return;
    }
    const std::optional<QByteArray> bytes = ReadRegularFile(*scrambled, kMaxScrambledImage);
    // The contents are in memory from here on, so no scrambled file waits on disk while the
    // questions below are open.
    QFile::remove(*scrambled);
    if (!bytes) {
        prompts.Error("Open file failed!");
        return;
    }

    // A missing askYesNo counts as No, just as a missing chooseSaveFile below counts as Cancel.
    if (!prompts.askYesNo ||
        !prompts.askYesNo(QStringLiteral("Completed, to save data?"), QStringLiteral("Information"))) {
        return;
    }
    const std::optional<QString> target = prompts.chooseSaveFile
                                              ? prompts.chooseSaveFile(QString::fromLatin1(kBinarySaveFilter),
                                                                       QString::fromLatin1(kBinaryExtension))
                                              : std::nullopt;
    if (!target) {
        return;
    }
    if (SaveFileAtomically(*target, *bytes) != FileSaveResult::Saved) {
        prompts.Error("Create file failed!");
    }
}
