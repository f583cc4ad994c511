/*
 * Encodes the start folder's name as the file system expects before building the path.
 */
#include "fwbuild/WorkbenchConfHex.h"

#include "shell/AppPaths.h"

#include <QFile>

ConfHexFile WorkbenchConfHex() {
    const QByteArray folder = QFile::encodeName(g_strCurDir);
    return ConfHexFile(confhex::PathUnder(std::filesystem::path(folder.toStdString())));
}
