#pragma once

#include <QString>
#include <QtGlobal>

// Writes the program's own resource of this id and type to path. Resources live in the Qt resource
// system as ":/<type>/<id>" (for example ":/EXE/148"). True only when the resource exists and all
// of it was written; the file is written to a temporary file and renamed, so a failure leaves an
// existing file at path as it was.
bool ExtractResourceToFile(const QString& path, quint16 resourceId, const QString& resourceType);
