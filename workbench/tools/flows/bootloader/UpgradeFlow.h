#pragma once

#include "tools/flows/bootloader/UpgradeMembers.h"
#include "tools/runtime/FlowContext.h"

#include <QString>

#include <cstdint>
#include <optional>

// The skeleton of the upgrade family: the chip brought into its boot loader by the member's entry
// sweeps, its identifier checked, the image's checksum computed, the flash erased (or writes
// enabled), the image sent in 128-byte packets (then the 6-byte tail block at the member's tail
// address), the chip's checksum compared with the image's and, on a match only, the chip reset
// out of its boot loader. Success is reported only when every packet and the tail went out and
// the checksums agree.
namespace bootloader {

void RunUpgrade(FlowContext& ctx, const UpgradeMember& member);

// Why the member cannot send an image of `length` bytes (nullopt when it can): a member with a
// tail block needs the 8-byte trailer, and its body must end before the tail address. Checked
// before the chip is touched.
std::optional<QString> RefuseUpgradeImage(std::uint32_t length, const UpgradeMember& member);

// The two KR3x57 members, also run by the KR3x07 upgrade and the XMODEM download when they find
// the boot identifier 0x7902.
void UpgradeKR3x57(FlowContext& ctx);
void DownloadKR3x57(FlowContext& ctx);

}  // namespace bootloader
