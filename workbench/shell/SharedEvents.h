#pragma once

#include "platform/Event.h"

// The workbench's named events. "Brodix_ResetEvent" is one manual-reset event seen through two
// handles: g_hResetEvent (set on every board arrival, waited on by the bridge firmware update) and
// g_hCommLock (the bus gate of the touch read and debug log threads); resetting one resets the
// other. "TouchEvent" is set by the bridge library when the board reports a touch.
extern platform::EventHandle g_hResetEvent;
extern platform::EventHandle g_hCommLock;
extern platform::EventHandle g_hTouchEvent;

inline constexpr const char* kResetEventName = "Brodix_ResetEvent";
inline constexpr const char* kTouchEventName = "TouchEvent";

// Opens the three handles: the reset event set, "TouchEvent" reset.
void CreateSharedEvents();
void CloseSharedEvents();
