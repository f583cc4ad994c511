#include "shell/ShowStatus.h"

#include "shell/CMainDlg.h"
#include "shell/CommStatusText.h"

#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace {

std::mutex g_statusMutex;
CMainDlg* g_statusWindow = nullptr;

}  // namespace

void SetStatusWindow(CMainDlg* window) {
    std::lock_guard lock(g_statusMutex);
    g_statusWindow = window;
}

void ShowStatus(int nLevel, const QString& text) {
    std::unique_lock lock(g_statusMutex);
    CMainDlg* window = g_statusWindow;
    if (window == nullptr) {
        return;
    }
    if (QThread::currentThread() == window->thread()) {
        lock.unlock();
        window->SetStatusText(nLevel, text);
        return;
    }
    // Posted while the lock keeps the window registered; a window destroyed before the call
    // runs takes the call with it.
    QMetaObject::invokeMethod(
        window, [window, nLevel, text] { window->SetStatusText(nLevel, text); }, Qt::QueuedConnection);
}

void ShowStatus(int nLevel, std::string_view text) {
    ShowStatus(nLevel, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void ShowStatus(int nLevel, const char* text) {
    ShowStatus(nLevel, QString::fromUtf8(text));
}

void ShowCommStatus(int code) {
    ShowStatus(code != 0 ? 1 : 0, CommStatusText(code));
}
