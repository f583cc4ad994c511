/*
 * Builds res paths from the program's own folder; g_strCurDir plays no part in them.
 */
#include "shell/AppPaths.h"

#include "shell/FileUtils.h"

QString g_strCurDir;

QString AppResPath(const QString& name) {
    return GetAppShortDir() + QStringLiteral("/res/") + name;
}

QString SystemFilePath() {
    return AppResPath(QStringLiteral("System.sys"));
}
