#pragma once

#include <QString>

// File and folder helpers shared by the whole workbench. None of them throws or shows a message;
// failure shows only in the result.

// True when path names an existing folder (a symbolic link to one counts).
bool FolderExists(const QString& path);

// True when a file or a folder of that name exists.
bool FileExists(const QString& path);

// Creates that one folder with the default permissions; false when it exists already or its
// parent is missing.
bool CreateFolder(const QString& path);

// Copies source to destination, replacing a destination that exists. The copy is written to a
// temporary file beside the destination and renamed over it, so a failed copy leaves an existing
// destination as it was.
bool CopyFileTo(const QString& source, const QString& destination);

// The folder of the program's own executable, without a trailing separator. (Linux has no short
// form of a path; this is the full path.)
QString GetAppShortDir();
