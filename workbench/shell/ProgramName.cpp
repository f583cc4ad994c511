/*
 * Builds the program's display strings from shared constants, so both carry the same name.
 */
#include "shell/ProgramName.h"

#include "shell/BuildInfo.h"

QString ProgramName() {
    return QLatin1String(kProgramName);
}

QString ProgramNameAndVersion() {
    return QStringLiteral("%1 V%2").arg(QLatin1String(kProgramName), QLatin1String(kProgramVersion));
}
