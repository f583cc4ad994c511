#include "shell/CMainDlg.h"

#include "hidbridge.h"
#include "shell/CommTable.h"
#include "shell/SharedEvents.h"
#include "shell/touch/BridgeDevice.h"
#include "shell/touch/TouchReadThread.h"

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

void signalBoardBack() {
    // Releases a bridge firmware update that waits for the board to come back.
    if (g_hResetEvent) {
        g_hResetEvent->set();
    }
}

}  // namespace

void CMainDlg::RegisterDeviceNotification() {
    RegisterNotification(&deviceChanged, this, kTouchEventName);
}

void CMainDlg::StartTouchReadThread() {
    if (m_pReadThread) {
        return;
    }
    m_pReadThread = std::make_unique<TouchReadThread>(*this, g_hTouchEvent, g_hCommLock);
    m_pReadThread->Start();
}

void CMainDlg::StopTouchReadThread() {
    if (m_pReadThread) {
        m_pReadThread->Stop();
    }
}

void CMainDlg::OnDocumentComplete() {
    OpenBridgeDevice();
}

void CMainDlg::OnDeviceChange(bool arrived) {
    // A notice that was on its way while the window closed finds nothing to do.
    if (m_bClosed || !m_bOpened) {
        return;
    }
    if (arrived) {
        OpenBridgeDevice();
        signalBoardBack();
        if (CComm* comm = CurrentComm()) {
            KV_Brodix_LED_Ctrl(comm->m_hDevice, 0xFF, 0, 0);
        }
        return;
    }
    if (BridgeBoardPresent()) {
        OpenBridgeDevice();
        signalBoardBack();
    } else {
        CloseRemovedBridgeDevice();
    }
}
