#pragma once

#include "tools/runtime/FlowSpec.h"

#include <span>

class FlowContext;

// "Update Brodix FW...": replaces the Brodix board's own firmware. Asks for the image (HEX or
// binary, at most 16 KB, read whole before the board is touched), sends the enter command, waits
// up to 10 s for the board to come back in its update mode, sends the image in packets of 50
// bytes, sends the exit command, waits up to 10 s for the board to come back again and reports the
// version it then announces.
//
// Each wait ends only on an arrival of the board that the main window handled after the command
// was sent (the link gate's arrival count, taken before sending); nothing a touch or debug read
// does ends it. The flow holds the link throughout; a failed packet leaves the board in its update
// mode, every other failure after the enter command still sends the exit command.
void UpdateBridgeFirmware(FlowContext& ctx);

// The flows of the Brodix board itself: TOOL_OP_BRIDGE_FW_UPDATE.
std::span<const FlowSpec> BridgeBoardFlows();
