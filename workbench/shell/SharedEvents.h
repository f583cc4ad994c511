#pragma once

#include "platform/Event.h"

// The workbench's named event "TouchEvent", set by the bridge library when the board reports a
// touch and waited on by the touch read thread. (The bus gate and the board's re-arrival are the
// link gate's: core/LinkGate.h.)
extern platform::EventHandle g_hTouchEvent;

inline constexpr const char* kTouchEventName = "TouchEvent";

// Opens "TouchEvent", reset.
void CreateSharedEvents();
void CloseSharedEvents();
