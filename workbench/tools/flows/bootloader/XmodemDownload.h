#pragma once

#include "tools/runtime/FlowContext.h"

// The XMODEM-CRC download into a chip's ROM loader, and the KR3x07 upgrade; both search for the
// boot identifier 0x7902 first and hand a chip that answers it to the KR3x57 members.
namespace bootloader {

// Searches (XmodemSearch), sends the boot loader's reset command, then either hands over to
// DownloadKR3x57 (0x7902 found) or, at slave address 0x70 with the pins (1, 0, 1), waits for the
// loader's 'C' and sends the image in 128-byte blocks numbered 1 to 255 and on from 1 again, each
// acknowledged before the next, and the end-of-transmission byte. The slave address and the pins
// (1, 1, 1) come back at every end.
void XmodemDownload(FlowContext& ctx);

// Searches with the register handshake (Kr3x07UpgradeSearch), sends the reset command, then runs
// UpgradeKR3x57 (0x7902 found) or the boot-loader writer in mode 1.
void UpgradeKR3x07(FlowContext& ctx);

}  // namespace bootloader
