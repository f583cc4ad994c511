#pragma once

#include "tools/runtime/FlowSpec.h"

#include <span>

namespace bootloader {

// The boot-loader flows by operation code: the upgrade family, the XMODEM download and the KR3x07
// upgrade, the boot-loader writer's modes, and the OTP writes and reads.
std::span<const FlowSpec> BootLoaderFlows();

}  // namespace bootloader
