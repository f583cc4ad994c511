#pragma once

#include <QString>

// The current folder when the workbench started, without a trailing separator; the base of the
// paths into its res folder (help file, build configuration, records).
extern QString g_strCurDir;

// A file of the res folder beside the program.
QString AppResPath(const QString& name);

// System.sys in the res folder beside the program.
QString SystemFilePath();
