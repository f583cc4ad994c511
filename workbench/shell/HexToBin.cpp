#include "shell/HexToBin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "shell/FileUtils.h"

namespace {

// An image never exceeds the flat 64 KiB address space; anything larger did not come from a
// working converter.
constexpr std::size_t kMaxImageSize = 65536;

std::mutex g_romflatPathMutex;
QString g_romflatPath;

QString imageNameFor(const QString& hexName) {
    const qsizetype point = hexName.indexOf(QLatin1Char('.'));
    const QString stem = point < 0 ? QString() : hexName.left(point);
    return stem + QStringLiteral(".BIN");
}

}  // namespace

QString RomflatPath() {
    std::lock_guard lock(g_romflatPathMutex);
    if (!g_romflatPath.isEmpty()) {
        return g_romflatPath;
    }
    return GetAppShortDir() + QStringLiteral("/romflat");
}

void SetRomflatPath(const QString& path) {
    std::lock_guard lock(g_romflatPathMutex);
    g_romflatPath = path;
}

namespace {

// Converts the HEX file at hexPath in a folder of our own: nobody else can plant files in it, two
// conversions at once never share names, and nothing is left behind.
std::optional<QByteArray> convertPrivately(const QString& hexPath) {
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/romflat-XXXXXX"));
    if (!work.isValid()) {
        return std::nullopt;
    }
    // Fixed names inside the work folder, so the operator's file name (blanks, a leading "-")
    // never reaches the converter's command line.
    const QString workHex = QStringLiteral("source.hex");
    const QString workImage = QStringLiteral("image.bin");
    if (!CopyFileTo(hexPath, work.filePath(workHex))) {
        return std::nullopt;
    }

    const std::vector<std::string> arguments{workHex.toStdString(), workImage.toStdString()};
    const platform::ProcessResult run =
        platform::runProcess(QFile::encodeName(RomflatPath()).toStdString(), arguments,
                             QFile::encodeName(work.path()).toStdString());
    if (!run.succeeded()) {
        return std::nullopt;
    }
    return ReadRegularFile(work.filePath(workImage), kMaxImageSize);
}

}  // namespace

std::optional<QByteArray> HexToImage(const QString& hexPath) {
    return convertPrivately(hexPath);
}

bool HexToBin(const QString& folder, const QString& hexName, QString& imagePath) {
    const std::optional<QByteArray> bytes = convertPrivately(folder + hexName);
    if (!bytes) {
        return false;
    }
    const QString target = folder + imageNameFor(hexName);
    if (SaveFileAtomically(target, *bytes) != FileSaveResult::Saved) {
        return false;
    }
    imagePath = target;
    return true;
}
