#include "shell/AppMainWindow.h"

#include "shell/CMainDlg.h"
#include "shell/CrossThreadSend.h"

#include <QThread>

#include <mutex>

namespace {

std::mutex g_mainWindowMutex;
CMainDlg* g_mainWindow = nullptr;

}  // namespace

void SetMainWindow(CMainDlg* window) {
    std::lock_guard lock(g_mainWindowMutex);
    g_mainWindow = window;
}

CMainDlg* GetMainWindow() {
    std::lock_guard lock(g_mainWindowMutex);
    return g_mainWindow;
}

void CallOnMainWindow(std::function<void(CMainDlg&)> call) {
    std::unique_lock lock(g_mainWindowMutex);
    CMainDlg* window = g_mainWindow;
    if (window == nullptr) {
        return;
    }
    if (QThread::currentThread() == window->thread()) {
        // Only the GUI thread unregisters the window, so it stays while this runs.
        lock.unlock();
        call(*window);
        return;
    }
    // Posted while the lock keeps the window registered; a window destroyed before the call runs
    // takes the call with it.
    PostAcrossThreads(window, [window, call = std::move(call)] { call(*window); });
}
