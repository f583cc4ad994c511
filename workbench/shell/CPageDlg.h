#pragma once

#include "hidbridge/CommStatus.h"
#include "protocol/TouchRecords.h"
#include "shell/PageMessages.h"

#include <QWidget>

// The base of every page of the main window and of the modeless windows that take page messages.
// A page is constructed without arguments by its creator (PageRegistry.h), made a window by
// Create (child page) or CreateModeless (own window), and told what happens through the page
// messages, which arrive at the virtual handlers below. A handler a page does not override does
// nothing.
//
// What a page does on each message:
// - OnPageActivate: start its work (as a rule: put the chip in the mode it needs through the
//   current protocol object, show the result with ShowStatus, tell the bridge whether the USB
//   panel protocol is in use, start its timers and threads).
// - OnPageDeactivate: stop its timers and threads, and join them, before it returns.
// - OnPageRefresh: take over changed settings (layout, scaling, counts).
// - OnTouchPacket: use the packet during the call only; the buffer belongs to the sender.
// - OnCommStatus: show the status (the default does that).
class CPageDlg : public QWidget, public PageMessageTarget {
    Q_OBJECT
public:
    explicit CPageDlg(QWidget* parent = nullptr);
    ~CPageDlg() override;

    // Makes the page a hidden child window of owner and runs its own initialisation.
    void Create(unsigned templateId, QWidget* owner);
    // Makes the page a hidden window of its own, owned by owner (kept above it, closed with it),
    // and runs its own initialisation.
    void CreateModeless(unsigned templateId, QWidget* owner);
    // Ends the page's window: runs OnDestroy and hides it. The object itself goes with its deleter.
    void DestroyWindow();

    // A window of its own shown again by the command that first made it, after it was closed or
    // minimised. Shows it; a window that does more on a second showing overrides this.
    virtual void ShowAgain() { show(); }

    bool IsCreated() const { return m_bCreated; }
    unsigned TemplateId() const { return m_nTemplateId; }

    void HandlePageMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) final;

protected:
    virtual void OnInitDialog() {}
    virtual void OnDestroy() {}

    virtual void OnPageActivate() {}
    virtual void OnPageDeactivate() {}
    virtual void OnPageRefresh() {}
    virtual void OnTouchPacket(const TouchPacket& packet, CommStatus status);
    virtual void OnCommStatus(CommStatus status);
    virtual void OnShowChart() {}

private:
    unsigned m_nTemplateId = 0;
    bool m_bCreated = false;
};
