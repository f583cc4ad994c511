/*
 * Carries one touch packet from the calling thread to the page on show, testing on the GUI thread
 * whether it is still wanted.
 */
#include "shell/TouchPacketSend.h"

#include "core/Records.h"
#include "shell/CMainDlg.h"
#include "shell/CPageDlg.h"

#include <memory>

SendOutcome SendTouchPacket(CMainDlg& window, const TouchPacket& packet, CommStatus result,
                            unsigned pageSerial, std::stop_token stop) {
    // The closure shares this copy, so the packet stays valid even if a stop ends the caller's
    // wait first.
    auto copy = std::make_shared<const TouchPacket>(packet);
    CMainDlg* target = &window;
    return SendAcrossThreads(
        target,
        [target, copy, result, pageSerial] {
            if (g_bReadEnable == 0 || target->PageSerial() != pageSerial) {
                return;
            }
            if (CPageDlg* page = target->CurrentPage()) {
                SendPageMessage(page, WM_TOUCH_PACKET, reinterpret_cast<std::uintptr_t>(copy.get()), result);
            }
        },
        std::move(stop));
}
