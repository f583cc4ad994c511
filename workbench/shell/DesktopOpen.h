#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Files the workbench hands to the desktop's own program for them (the help file, result logs).
// Every hand-over goes through one replaceable opener, so tests see what would be opened and can
// play a desktop that opens nothing.

// True when the desktop took the file.
using DesktopOpener = std::function<bool(const QUrl& url)>;

// Replaces the opener; an empty one restores the desktop's. Returns the previous opener.
DesktopOpener SetDesktopOpener(DesktopOpener opener);

// Opens the file at path on the desktop. When it is missing, or the desktop did not take it, the
// operator is told in a message box owned by parent, with the program's name as its caption:
// "<what> <path> could not be opened: ..." and why. True when the desktop took the file. GUI thread
// only.
bool OpenFileOnDesktop(QWidget* parent, const QString& path, const QString& what);
