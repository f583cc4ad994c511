/*
 * Takes a firmware file through up to three steps into a fixed 64 KB image: conversion from HEX,
 * scrambling, then the copy into the buffer. binaryPath carries the outcome of the conversion to
 * the next step, which is either the scramble hook or a direct read. A failed conversion or
 * scramble leaves the earlier image in place, while a failed read or an oversized file clears it.
 */
#include "tools/FileStage.h"

#include "platform/RegularFileRead.h"
#include "shell/FileUtils.h"
#include "shell/HexToBin.h"
#include "tools/ToolText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

namespace {

void say(const FileStageHooks& hooks, const char* text, const char* caption, QMessageBox::Icon icon) {
    if (hooks.message) {
        hooks.message(QString::fromLatin1(text), QString::fromLatin1(caption), icon);
    }
}

// Sets image to bytes (at most a full image) with a zeroed tail.
void fill(ImageBuffer& image, const std::uint8_t* bytes, std::size_t count) {
    // Clearing the whole array first keeps a longer earlier image out of the tail: 100 bytes
    // loaded after 300 leave offsets 100 to 299 at zero.
    image.data.fill(0);
    const std::size_t n = std::min<std::size_t>(count, kImageCapacity);
    // An empty source may come with a null pointer, which memcpy does not accept even for zero
    // bytes.
    if (n > 0) {
        std::memcpy(image.data.data(), bytes, n);
    }
    image.length = static_cast<std::uint32_t>(n);
}

void empty(ImageBuffer& image) {
    image.data.fill(0);
    image.length = 0;
}

}  // namespace

FileStageResult LoadImageFile(const FileStageRequest& request, ImageBuffer& image,
                              const FileStageHooks& hooks) {
    if (request.path.isEmpty()) {
        if (hooks.message) {
            hooks.message(request.emptyPathText, QStringLiteral("Warning"), QMessageBox::Warning);
        }
        return FileStageResult::Stopped;
    }
    const SplitPath split = SplitAtLastSeparator(request.path);

    // The converter writes its image beside the HEX file it is given: give it a copy in a folder
    // of our own, so an operator's file named like the image is never replaced or removed.
    std::optional<QTemporaryDir> work;
    // work is declared outside the branch below because its destructor removes the folder, and the
    // converted file is still read from there later in the function.
    QString binaryPath = request.path;
    if (NameEndsInHex(split.name)) {
        work.emplace(QDir::tempPath() + QStringLiteral("/tools-image-XXXXXX"));
        const QString hexName = QStringLiteral("image.hex");
        QString converted;
        // The conditions run in order and stop at the first failure: no copy without a folder, no
        // conversion without the copy.
        if (!work->isValid() || !CopyFileTo(request.path, work->filePath(hexName)) ||
            !HexToBin(work->path() + QLatin1Char('/'), hexName, converted)) {
            say(hooks, "hex to bin Error!", "Error", QMessageBox::Critical);
            return FileStageResult::Stopped;
        }
        binaryPath = converted;
    }

    if (request.encrypt) {
        const std::optional<QByteArray> scrambled =
            hooks.scramble ? hooks.scramble(binaryPath) : std::nullopt;
        if (!scrambled) {
            say(hooks, "Encrypted file failed.", "Error", QMessageBox::Critical);
            return FileStageResult::Stopped;
        }
        // Tested before fill, which would cut the bytes to the capacity without a word. A result
        // of 65,536 bytes still fits; 65,537 empties the image.
        if (scrambled->size() > static_cast<qsizetype>(kImageCapacity)) {
            empty(image);
            say(hooks, "The max file size is 64K!", "error", QMessageBox::Critical);
            return FileStageResult::Done;
        }
        fill(image, reinterpret_cast<const std::uint8_t*>(scrambled->constData()),
             static_cast<std::size_t>(scrambled->size()));
        return FileStageResult::Done;
    }

    const platform::RegularFileRead read =
        platform::readRegularFile(QFile::encodeName(binaryPath).toStdString(), kImageCapacity);
    switch (read.status) {
        case platform::RegularFileRead::Status::Ok:
            fill(image, read.bytes.data(), read.bytes.size());
            return FileStageResult::Done;
        case platform::RegularFileRead::Status::TooLarge:
            empty(image);
            say(hooks, "The max file size is 64K!", "error", QMessageBox::Critical);
            return FileStageResult::Done;
        case platform::RegularFileRead::Status::Missing:
        case platform::RegularFileRead::Status::NotRegularFile:
        case platform::RegularFileRead::Status::Failed:
            break;
    }
    empty(image);
    say(hooks, "Open file failed!", "error", QMessageBox::Critical);
    return FileStageResult::Stopped;
}
