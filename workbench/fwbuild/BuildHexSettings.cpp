/*
 * Reads the build program, its arguments and the HEX file path from the user's profile at each
 * call and keeps nothing itself, so each build can be started with the values of that moment.
 */
#include "fwbuild/BuildHexSettings.h"

#include "core/ProfileKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {

// QSettings separates section and key by a slash: "Program" becomes "FirmwareBuild/Program".
QString KeyPath(const char* key) {
    return QLatin1String(buildhex::kSection) + QLatin1Char('/') + QLatin1String(key);
}

// Ends in a slash, so callers append a bare file name.
QString BuildFolder() {
    return QDir::homePath() + QStringLiteral("/keil_Command/keil_cmd/");
}

}  // namespace

QString DefaultBuildProgram() {
    return BuildFolder() + QStringLiteral("keil_cmd.sh");
}

QString DefaultBuildHexFile() {
    return BuildFolder() + QStringLiteral("Corvana.hex");
}

BuildHexSettings ReadBuildHexSettings() {
    const QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
    BuildHexSettings settings;
    settings.program = profile.value(KeyPath(buildhex::kProgramKey)).toString();
    // A missing key also reads as an empty text, so absent and blank entries take the same
    // default.
    if (settings.program.isEmpty()) {
        settings.program = DefaultBuildProgram();
    }
    settings.hexFile = profile.value(KeyPath(buildhex::kHexFileKey)).toString();
    if (settings.hexFile.isEmpty()) {
        settings.hexFile = DefaultBuildHexFile();
    }
    // "Arguments=" reads as one empty text: that is no arguments, not one empty argument.
    settings.arguments = profile.value(KeyPath(buildhex::kArgumentsKey)).toStringList();
    if (settings.arguments == QStringList{QString()}) {
        settings.arguments.clear();
    }
    return settings;
}
