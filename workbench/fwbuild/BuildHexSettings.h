#pragma once

#include <QString>
#include <QStringList>

// What the "Build Hex File " page runs and where it finds the result: the profile section
// "FirmwareBuild" of the user's profile (~/.config/Corvana-Quorel/tactilab.conf).
//
//   Program    the build program, run directly (no shell, no search of PATH); a relative path is
//              taken from the workbench's current folder.
//              Default: keil_Command/keil_cmd/keil_cmd.sh under the home folder.
//   Arguments  the arguments it is given, as a list (default: none).
//   HexFile    the Intel HEX file the build leaves behind.
//              Default: keil_Command/keil_cmd/Corvana.hex under the home folder.
namespace buildhex {
inline constexpr const char* kSection = "FirmwareBuild";
inline constexpr const char* kProgramKey = "Program";
inline constexpr const char* kArgumentsKey = "Arguments";
inline constexpr const char* kHexFileKey = "HexFile";
}  // namespace buildhex

struct BuildHexSettings {
    QString program;
    QStringList arguments;
    QString hexFile;
};

// The settings as the profile holds them now, each missing or empty one at its default.
BuildHexSettings ReadBuildHexSettings();

QString DefaultBuildProgram();
QString DefaultBuildHexFile();
