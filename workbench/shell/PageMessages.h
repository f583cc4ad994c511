#pragma once

#include <cstdint>

class QWidget;

// The workbench's own messages between the main window, the pages and the touch read thread.
// Their values are fixed (no message is registered with the system).
enum PageMessage : unsigned {
    WM_TOUCH_PACKET = 0x404,      // wParam: const TouchPacket*, lParam: the read's CommStatus
    WM_PAGE_REFRESH = 0x2B11,     // settings changed; posted
    WM_PAGE_ACTIVATE = 0x2B12,    // the page becomes current or must start its work again; sent
    WM_PAGE_DEACTIVATE = 0x2B13,  // the page stops being current or must stop its work; sent
    WM_SHOW_CHART = 0x2B14,       // the configuration window's chart request to itself; posted
    WM_COMM_STATUS = 0x84EC,      // wParam: a CommStatus to show; posted or sent by a page to itself
};

// What receives page messages: every page and the main window.
class PageMessageTarget {
public:
    virtual ~PageMessageTarget() = default;
    virtual void HandlePageMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// Sends a message: the target handles it before the call returns. GUI thread only; a worker thread
// uses SendAcrossThreads (CrossThreadSend.h). A null target gets nothing; false then.
bool SendPageMessage(PageMessageTarget* target, unsigned message, std::uintptr_t wParam = 0,
                     std::intptr_t lParam = 0);

// Posts a message: the target (a page or the main window) handles it later on its own thread, and
// not at all when it is destroyed first. Callable from any thread. A null target gets nothing.
void PostPageMessage(QWidget* target, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
