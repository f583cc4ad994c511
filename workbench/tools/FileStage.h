#pragma once

#include "tools/ImageBuffer.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

// The tools page's file stage: the firmware file named in the page's "File:" edit into the page's
// image, converted from Intel HEX when its name ends in "hex", scrambled when "Encryption" is
// ticked. The operator's file and its folder are never changed: the conversion runs in a private
// temporary folder and the scrambling in memory.

struct FileStageRequest {
    QString path;           // the "File:" edit
    bool encrypt = false;   // "Encryption" ticked
    QString emptyPathText;  // the warning for an empty edit (Start and Checksum word it apart)
};

struct FileStageHooks {
    // Shows a message box of the page and returns when it is closed.
    std::function<void(const QString& text, const QString& caption, QMessageBox::Icon icon)> message;
    // The scrambled bytes of the binary image at the path; nullopt when scrambling failed, after
    // the scrambler said why when it has something to say. Unset: no scrambler in this build, and
    // an image to scramble fails as a scrambler failure does.
    std::function<std::optional<QByteArray>(const QString& binaryPath)> scramble;
};

enum class FileStageResult {
    Stopped,  // the caller stops: nothing is posted
    Done,     // the stage counts as done (also after "The max file size is 64K!": the image is empty)
};

// Loads the file into image. Every load that reaches the file leaves the bytes beyond the new
// length at 0x00.
FileStageResult LoadImageFile(const FileStageRequest& request, ImageBuffer& image,
                              const FileStageHooks& hooks);
