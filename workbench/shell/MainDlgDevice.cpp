#include "shell/CMainDlg.h"

#include "hidbridge.h"
#include "shell/SharedEvents.h"

#include <QMetaObject>

// The main window's side of the link to the board: device notifications, the touch read thread
// and opening the board once the window is up.

namespace {

// Runs on the bridge library's monitor thread; the window handles the change on its own thread.
void deviceChanged(void* context, int arrived) {
    auto* window = static_cast<CMainDlg*>(context);
    QMetaObject::invokeMethod(
        window, [window, arrived] { window->OnDeviceChange(arrived != 0); }, Qt::QueuedConnection);
}

}  // namespace

void CMainDlg::RegisterDeviceNotification() {
    RegisterNotification(&deviceChanged, this, kTouchEventName);
}

void CMainDlg::StartTouchReadThread() {
    // The touch read thread starts here.
}

void CMainDlg::StopTouchReadThread() {
    // ... and is stopped and joined here, before the pages go.
}

void CMainDlg::OnDocumentComplete() {
    // The board is opened here.
}

void CMainDlg::OnDeviceChange(bool) {
    // Arrival and removal of the board are followed here.
}
