#include "shell/ResourceFile.h"

#include <QFile>
#include <QSaveFile>

bool ExtractResourceToFile(const QString& path, quint16 resourceId, const QString& resourceType) {
    QFile resource(QStringLiteral(":/%1/%2").arg(resourceType).arg(resourceId));
    if (resourceType.isEmpty() || !resource.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = resource.readAll();
    if (path.isEmpty()) {
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
