#pragma once

#include "tools/flows/flashmode/FlashArea.h"
#include "tools/runtime/FlowContext.h"
#include "tools/runtime/FlowSpec.h"

#include <span>

// The KR3x04's flash-mode operations of the tools page, each one headless routine on the flow
// runtime. Both enter flash mode (FlashModeEntry) and leave it, link restored and pins released, on
// every way out.

// Writes the run's image into the area, reads it back in the same blocks and compares. A main-area
// image is first raised to kStampedMainLength bytes (the image's own bytes beyond its length go
// with it) and stamped with the date at kDateStampOffset; both changes stay in the run's image.
// The erase comes first, then 300 ms and the bridge's I2C byte delay 80 for the blocks of 256
// bytes, byte delay 0 again, the read-back with 10 ms after each full block, the comparison, and
// at the end the link back, then 150 ms, panel supply off, 500 ms, on (the chip restarts from its
// flash). No power cycle after a failed erase; 5 ms, off, 10 ms, on after a failed byte delay.
// True only when every block was written, read back and found equal. An empty image returns false
// at once, saying nothing. With argument 1 "Finish Downloading!" follows a comparison that found
// the read-back equal, and only then.
bool WriteFlashInFlashMode(FlowContext& ctx, int argument, FlashArea area);
// The same for the area "Main Memory" chooses as the flow starts.
bool WriteFlashInFlashMode(FlowContext& ctx, int argument);

// Reads the whole area "Main Memory" chooses (32 KB or 1 KB) in blocks of 256 bytes and, when
// every block was read, offers it as a chip dump. No byte delay, no power switching.
void ReadFlashInFlashMode(FlowContext& ctx);

// TOOL_OP_KR3x04_DOWNLOAD (the write with argument 1) and TOOL_OP_KR3x04_READ_FLASH.
std::span<const FlowSpec> FlashModeFlows();
