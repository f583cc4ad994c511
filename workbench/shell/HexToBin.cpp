#include "shell/HexToBin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "shell/FileUtils.h"

namespace {

// An image never exceeds the flat 64 KiB address space; anything larger did not come from a
// working converter.
constexpr qint64 kMaxImageSize = 65536;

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

bool HexToBin(const QString& folder, const QString& hexName, QString& imagePath,
              [[maybe_unused]] quint16 resourceId, [[maybe_unused]] const QString& resourceType) {
    // A folder of our own for every call: nobody else can plant files in it, two conversions at
    // once never share names, and nothing is left behind.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/romflat-XXXXXX"));
    if (!work.isValid()) {
        return false;
    }
    // Fixed names inside the work folder, so the operator's file name (blanks, a leading "-")
    // never reaches the converter's command line.
    const QString workHex = QStringLiteral("source.hex");
    const QString workImage = QStringLiteral("image.bin");
    if (!CopyFileTo(folder + hexName, work.filePath(workHex))) {
        return false;
    }

    const std::vector<std::string> arguments{workHex.toStdString(), workImage.toStdString()};
    const platform::ProcessResult run =
        platform::runProcess(QFile::encodeName(RomflatPath()).toStdString(), arguments,
                             QFile::encodeName(work.path()).toStdString());
    if (!run.succeeded()) {
        return false;
    }

    QFile image(work.filePath(workImage));
    if (!image.open(QIODevice::ReadOnly) || image.size() > kMaxImageSize) {
        return false;
    }
    const QByteArray bytes = image.readAll();
    if (bytes.size() != image.size()) {
        return false;
    }

    const QString target = folder + imageNameFor(hexName);
    if (SaveFileAtomically(target, bytes) != FileSaveResult::Saved) {
        return false;
    }
    imagePath = target;
    return true;
}
