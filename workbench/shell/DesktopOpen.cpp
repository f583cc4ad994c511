/*
 * Checks that a path names a file, hands it to the opener as a file URL, and reports either
 * failure to the operator in a message box.
 */
#include "shell/DesktopOpen.h"

#include "shell/MessageBox.h"
#include "shell/ProgramName.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace {

DesktopOpener& opener() {
    static DesktopOpener o;
    return o;
}

bool Open(const QUrl& url) {
    // An empty opener, the initial state, means the desktop's own service.
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}

void Tell(QWidget* parent, const QString& what, const QString& path, const QString& why) {
    // One arg call fills all three places in a single pass, so a path containing "%1" is shown as
    // it is.
    ShowMessageBox(parent, QStringLiteral("%1 %2 could not be opened: %3").arg(what, path, why),
                   ProgramName(), QMessageBox::Warning);
}

}  // namespace

DesktopOpener SetDesktopOpener(DesktopOpener o) {
    return std::exchange(opener(), std::move(o));
}

bool OpenFileOnDesktop(QWidget* parent, const QString& path, const QString& what) {
    // Without the check the desktop would be asked all the same and say no only on standard error.
    if (!QFileInfo(path).isFile()) {
        Tell(parent, what, path, QStringLiteral("there is no such file."));
        return false;
    }
    if (!Open(QUrl::fromLocalFile(path))) {
        Tell(parent, what, path, QStringLiteral("the desktop has no program that opened it."));
        return false;
    }
    return true;
}
