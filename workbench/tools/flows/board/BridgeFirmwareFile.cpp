#include "tools/flows/board/BridgeFirmwareFile.h"

#include "platform/RegularFileRead.h"
#include "shell/FileUtils.h"
#include "shell/HexToBin.h"
#include "tools/ToolText.h"
#include "tools/flows/board/BridgeFirmwarePlan.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace bridgefw {

FirmwareFile LoadFirmwareFile(const QString& path) {
    FirmwareFile file;
    // Lives until the image has been read: the converted file goes with it on every way out.
    std::optional<QTemporaryDir> work;
    QString imagePath = path;
    if (NameEndsInHex(SplitAtLastSeparator(path).name)) {
        work.emplace(QDir::tempPath() + QStringLiteral("/bridge-fw-XXXXXX"));
        const QString hexName = QStringLiteral("image.hex");
        QString converted;
        if (!work->isValid() || !CopyFileTo(path, work->filePath(hexName)) ||
            !HexToBin(work->path() + QLatin1Char('/'), hexName, converted)) {
            file.status = FirmwareFile::Status::ConversionFailed;
            return file;
        }
        imagePath = converted;
    }

    platform::RegularFileRead read =
        platform::readRegularFile(QFile::encodeName(imagePath).toStdString(), kMaxImageBytes);
    switch (read.status) {
        case platform::RegularFileRead::Status::Ok:
            file.status = FirmwareFile::Status::Ok;
            file.bytes = std::move(read.bytes);
            break;
        case platform::RegularFileRead::Status::TooLarge:
            file.status = FirmwareFile::Status::TooLarge;
            break;
        case platform::RegularFileRead::Status::Missing:
        case platform::RegularFileRead::Status::NotRegularFile:
        case platform::RegularFileRead::Status::Failed:
            file.status = FirmwareFile::Status::OpenFailed;
            break;
    }
    return file;
}

}  // namespace bridgefw
