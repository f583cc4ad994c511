/*
 * Copies an embedded resource to disk by way of memory; an empty type, an unknown id or an empty
 * path ends it before anything is written.
 */
#include "shell/ResourceFile.h"

#include "shell/FileUtils.h"

#include <QFile>

bool ExtractResourceToFile(const QString& path, quint16 resourceId, const QString& resourceType) {
    QFile resource(QStringLiteral(":/%1/%2").arg(resourceType).arg(resourceId));
    if (resourceType.isEmpty() || !resource.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = resource.readAll();
    if (path.isEmpty()) {
        return false;
    }
    return SaveFileAtomically(path, bytes) == FileSaveResult::Saved;
}
