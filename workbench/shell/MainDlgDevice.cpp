#include "shell/CMainDlg.h"

#include "core/LinkGate.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "shell/CommTable.h"
#include "shell/CrossThreadSend.h"
#include "shell/SharedEvents.h"
#include "shell/ShellLog.h"
#include "shell/touch/BridgeDevice.h"
#include "shell/touch/TouchReadThread.h"

#include <memory>

// The main window's side of the link to the board: device notifications, the touch read thread
// and opening the board once the window is up.

namespace {

// Runs on the bridge library's monitor thread; the window handles the change on its own thread.
// Until it has, the notice is pending work: a flow that waits on the virtual clock for the board
// to come back sees the arrival counted before its time runs out.
void deviceChanged(void* context, int arrived) {
    auto* window = static_cast<CMainDlg*>(context);
    PostAcrossThreads(window, [window, arrived, notice = std::make_shared<platform::PendingWork>()] {
        window->OnDeviceChange(arrived != 0);
    });
}

}  // namespace

void CMainDlg::RegisterDeviceNotification() {
    RegisterNotification(&deviceChanged, this, kTouchEventName);
}

void CMainDlg::StartTouchReadThread() {
    if (m_pReadThread) {
        return;
    }
    m_pReadThread = std::make_unique<TouchReadThread>(*this, g_hTouchEvent);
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
    LinkGate& gate = TheLinkGate();
    const bool boardLeft = !arrived && !BridgeBoardPresent();
    GateLease change =
        gate.BeginLinkChange(boardLeft ? LinkLostReason::BoardRemoved : LinkLostReason::BoardReopened);
    if (!change) {
        qCWarning(lcShell) << "device change left alone: the link stays busy";
        return;
    }
    if (arrived) {
        OpenBridgeDevice();
        if (CComm* comm = CurrentComm()) {
            KV_Brodix_LED_Ctrl(comm->m_hDevice, 0xFF, 0, 0);
        }
        // Releases a flow that waits for the board to come back (the bridge firmware update).
        // Counted on arrivals only: a board that re-enumerates is first seen leaving, and a reopen
        // then (when it is already back) must not end that wait before its arrival is handled. Any
        // HID device's arrival comes here: one that finds no board to open is not the board's.
        if (g_LinkConf.bOpened == 1) {
            gate.NoteBoardArrival();
        }
    } else if (boardLeft) {
        CloseRemovedBridgeDevice();
    } else {
        OpenBridgeDevice();
    }
}
