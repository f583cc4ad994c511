#pragma once

#include <cstdint>

// Returns after at least ms milliseconds. Goes through the process-wide clock, so tests that
// install a virtual clock run the device flows' mandated waits in no time.
void DelayMs(std::uint32_t ms);
