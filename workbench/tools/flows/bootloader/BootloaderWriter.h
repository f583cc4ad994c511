#pragma once

#include "tools/runtime/FlowContext.h"

// The boot-loader writer by mode: the chip entered through work mode and a soft reset (flash
// modes) or by pins with the OTP entry pattern (mode 3), its identifier checked, then the image
// written to flash and verified by one checksum, or written to OTP packet by packet, each
// verified by the running checksum, and read back.
namespace bootloader {

enum class WriterMode {
    Flash7901 = 0,  // KR3x05 "Update": boot identifier 0x7901, flash
    Flash7902 = 1,  // the KR3x07 upgrade when the handshake found no 0x7902: 0x7902, flash
    Otp7902 = 3,    // KR3x57 "OTPWrite": 0x7902, OTP
};

void BootloaderWriteByMode(FlowContext& ctx, WriterMode mode);

}  // namespace bootloader
