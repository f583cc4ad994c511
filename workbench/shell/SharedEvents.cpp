#include "shell/SharedEvents.h"

platform::EventHandle g_hResetEvent;
platform::EventHandle g_hCommLock;
platform::EventHandle g_hTouchEvent;

void CreateSharedEvents() {
    g_hResetEvent = platform::openNamedEvent(kResetEventName, true, true);
    g_hCommLock = platform::openNamedEvent(kResetEventName, true, true);
    g_hTouchEvent = platform::openNamedEvent(kTouchEventName, true, true);
    g_hTouchEvent->reset();
}

void CloseSharedEvents() {
    g_hResetEvent.reset();
    g_hCommLock.reset();
    g_hTouchEvent.reset();
}
