#pragma once

#include "tools/runtime/FlowSpec.h"

#include <span>

// The flows that work through the chip's debug monitor at I2C address 0x70: PRAM write and read,
// the flash read in debug mode, the chips' debug-mode flash writers (KR3404 family, KR3x54,
// KR4x04, KR3674, the KR4x01 download) and the KR4x01 and KR3674 flash readers.
namespace debugmode {
std::span<const FlowSpec> DebugModeFlows();
}  // namespace debugmode
