#pragma once

#include "tools/runtime/FlowContext.h"

#include <cstdint>

// The chips' one-time-programmable memory: the KR3x07's 20 KB through the board's own OTP
// commands (32-byte chunks, the board's LEDs showing the progress), and the KR3x57's 20 KB read
// through its boot loader.
namespace bootloader {

inline constexpr std::uint32_t kOtpBytes = 20480;
inline constexpr std::uint32_t kOtpChunk = 32;

// All 640 chunks written from the image's buffer (bytes past the image's length included), all
// read back, the first min(length, 20480) bytes compared. "Finish Writing OTP!" only when every
// chunk was written and read back and the compared bytes are equal.
void WriteOtpKR3x07(FlowContext& ctx);
// The 640 chunks read and offered as a chip dump.
void ReadOtpKR3x07(FlowContext& ctx);
// At I2C address 0x70: the boot loader entered by pins with the "Upgrade Delay:" wait, its
// identifier 0x7902 checked, 80 prefixed reads of 256 bytes offered as a chip dump; the link and
// the pins (1, 1, 1) back at the end.
void ReadOtpKR3x57(FlowContext& ctx);

}  // namespace bootloader
