/*
 * Passes the wait unchanged to the platform clock, blocking the caller.
 */
#include "shell/DelayMs.h"

#include "platform/Clock.h"

void DelayMs(std::uint32_t ms) {
    platform::delayMs(ms);
}
