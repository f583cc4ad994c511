/*
 * Loads a firmware image by one of two routes, chosen from the file name alone, and turns both
 * outcomes into the same status and bytes. Bytes are filled in only together with Ok.
 */
#include "tools/flows/board/BridgeFirmwareFile.h"

#include "platform/RegularFileRead.h"
#include "shell/HexToBin.h"
#include "tools/ToolText.h"
#include "tools/flows/board/BridgeFirmwarePlan.h"

#include <QFile>

#include <optional>

namespace bridgefw {

FirmwareFile LoadFirmwareFile(const QString& path) {
    FirmwareFile file;
    if (NameEndsInHex(SplitAtLastSeparator(path).name)) {
        // The size limit is applied to the converted image, since HEX text is longer than the data
        // it describes. A missing HEX file also ends as ConversionFailed if no image comes back.
        const std::optional<QByteArray> image = HexToImage(path);
        if (!image) {
            file.status = FirmwareFile::Status::ConversionFailed;
        } else if (static_cast<std::size_t>(image->size()) > kMaxImageBytes) {
            file.status = FirmwareFile::Status::TooLarge;
        } else {
            file.status = FirmwareFile::Status::Ok;
            file.bytes.assign(image->begin(), image->end());
        }
        return file;
    }

    platform::RegularFileRead read =
        platform::readRegularFile(QFile::encodeName(path).toStdString(), kMaxImageBytes);
    switch (read.status) {
        case platform::RegularFileRead::Status::Ok:
            file.status = FirmwareFile::Status::Ok;
            file.bytes = std::move(read.bytes);
            break;
        case platform::RegularFileRead::Status::TooLarge:
            file.status = FirmwareFile::Status::TooLarge;
            break;
        // These three differ in cause but share one status, so callers need a single message for
        // them.
        case platform::RegularFileRead::Status::Missing:
        case platform::RegularFileRead::Status::NotRegularFile:
        case platform::RegularFileRead::Status::Failed:
            file.status = FirmwareFile::Status::OpenFailed;
            break;
    }
    return file;
}

}  // namespace bridgefw
