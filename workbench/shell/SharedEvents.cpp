/*
 * Holds the touch event's handle, which is empty before CreateSharedEvents and after
 * CloseSharedEvents.
 */
#include "shell/SharedEvents.h"

platform::EventHandle g_hTouchEvent;

void CreateSharedEvents() {
    g_hTouchEvent = platform::openNamedEvent(kTouchEventName, true, true);
    g_hTouchEvent->reset();
}

void CloseSharedEvents() {
    g_hTouchEvent.reset();
}
