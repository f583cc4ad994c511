/*
 * Carries a page through its window life and turns numbered page messages into virtual handler
 * calls. Create or CreateModeless leads to OnInitDialog, DestroyWindow to OnDestroy, and
 * m_bCreated records which side of that pair the page is on.
 */
#include "shell/CPageDlg.h"

#include "shell/ShowStatus.h"

CPageDlg::CPageDlg(QWidget* parent) : QWidget(parent) {}

CPageDlg::~CPageDlg() = default;

void CPageDlg::Create(unsigned templateId, QWidget* owner) {
    m_nTemplateId = templateId;
    setParent(owner);
    hide();
    // Set before OnInitDialog, so IsCreated() is already true inside it.
    m_bCreated = true;
    OnInitDialog();
}

void CPageDlg::CreateModeless(unsigned templateId, QWidget* owner) {
    m_nTemplateId = templateId;
    // Qt::Window keeps the page a top-level window despite its parent; the plain setParent in
    // Create embeds it.
    setParent(owner, windowFlags() | Qt::Window);
    hide();
    m_bCreated = true;
    OnInitDialog();
}

void CPageDlg::DestroyWindow() {
    // A second call ends here, so OnDestroy runs once per creation.
    if (!m_bCreated) {
        return;
    }
    OnDestroy();
    hide();
    m_bCreated = false;
}

void CPageDlg::HandlePageMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
        case WM_PAGE_ACTIVATE:
            OnPageActivate();
            break;
        case WM_PAGE_DEACTIVATE:
            OnPageDeactivate();
            break;
        case WM_PAGE_REFRESH:
            OnPageRefresh();
            break;
        case WM_TOUCH_PACKET:
            // wParam carries the packet's address and lParam the status; a zero address is dropped
            // because the handler takes a reference.
            if (wParam != 0) {
                OnTouchPacket(*reinterpret_cast<const TouchPacket*>(wParam), static_cast<CommStatus>(lParam));
            }
            break;
        case WM_COMM_STATUS:
            OnCommStatus(static_cast<CommStatus>(wParam));
            break;
        case WM_SHOW_CHART:
            OnShowChart();
            break;
        default:
            break;
    }
}

void CPageDlg::OnTouchPacket(const TouchPacket&, CommStatus) {}

void CPageDlg::OnCommStatus(CommStatus status) {
    ShowCommStatus(status);
}
