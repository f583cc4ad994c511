#pragma once

#include "tools/runtime/FlowSpec.h"

#include <span>

class FlowContext;

// KR3x05 "Download": programs the chip's 8051 through a USB debug adapter with the flash
// programming library named in the profile (McuFlashSettings.h), not through the Brodix board. The
// library reads the HEX file named in the page's "File:" edit itself. Erase, connect, ask whether
// connected, download when it is; then, whatever happened, 500 ms and disconnect. "Download
// firmware Success!" only after a download the library answered without a negative result. With
// no library configured, or one that cannot be loaded, the flow says so once and calls nothing.
void DownloadViaFlashLibrary(FlowContext& ctx);

// The flows through the microcontroller's flash library: TOOL_OP_KR3x05_DOWNLOAD.
std::span<const FlowSpec> McuFlashFlows();
