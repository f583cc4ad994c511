#pragma once

#include <cstdint>
#include <stop_token>

// Touch reading allowed (g_bReadEnable of Records.h). Its writers go through SetReadEnable, so a
// thread that waits for reading to resume wakes as soon as it does, without polling the flag.

void SetReadEnable(std::uint8_t enable);

// Returns true once reading is enabled, false when stop was requested first.
bool WaitForReadEnable(std::stop_token stop);
