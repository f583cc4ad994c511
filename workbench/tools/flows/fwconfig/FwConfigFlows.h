#pragma once

#include "tools/flows/fwconfig/FwConfigBlock.h"
#include "tools/runtime/FlowContext.h"

#include <QString>

#include <functional>

// The flows of the flash configuration editor: the block read and written through the chip's
// boot loader, by chip type, and the page's Get and Set around them. They run on a tools worker
// under the hold on the link, through the flow's pinned protocol object; the link is left as the
// operator set it (the runtime's session puts back anything a step switched).
namespace fwconfig {

enum class Chip { KR3x04, KR3x54, KR4701 };

// The chip type names of list 1097, in list order.
inline constexpr std::array<const char*, 3> kChipNames{"KR3x04", "KR3x54", "KR4701"};
// By the list's text: "KR3x04", "KR3x54", anything else KR4701.
Chip ChipOf(const QString& listText);
// Whether Set is offered for the chip type (the others are only read).
bool CanSet(Chip chip);

// Reads the block: the boot loader searched for in two sweeps, the old firmware refused, write
// enable, then 1,024 single-byte reads from 0x7800, stopping at the first that fails; the chip is
// handed back to its application (the pins (1,1,1)) once reading began. True when every byte was
// read; every failure was told in a box.
bool ReadBlock(FlowContext& ctx, Chip chip, Block& out);

// Writes the block by the chip type's write flow. True only when every packet went out (and, for
// the KR4701, the chip's checksum matched); every failure was told in a box, and "finished" or
// "successful" only on success.
bool WriteBlock(FlowContext& ctx, Chip chip, const Block& block);

// Get: reads the block and, when that worked, hands its fields to show (on the flow's thread) and
// tells which checked fields did not pair; always ends with 150 ms and a power cycle of the panel.
void GetConfig(FlowContext& ctx, Chip chip, const std::function<void(const Fields&)>& show);

// Set: reads the block, applies the checked changes and writes it back.
void SetConfig(FlowContext& ctx, Chip chip, const Changes& changes);

}  // namespace fwconfig
