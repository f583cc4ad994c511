/*
 * Gathers the flow tables of five families into one registry. It is built on the first call, and
 * later calls return a reference to the same object.
 */
#include "tools/ToolFlows.h"

#include "tools/flows/board/BridgeFirmwareUpdate.h"
#include "tools/flows/bootloader/BootLoaderFlows.h"
#include "tools/flows/debugmode/DebugModeFlows.h"
#include "tools/flows/flashmode/FlashModeFlows.h"
#include "tools/flows/mcuflash/McuFlashDownload.h"

const FlowRegistry& ToolFlows() {
    // One line per family of flows.
    static const FlowRegistry registry{
        bootloader::BootLoaderFlows(),
        debugmode::DebugModeFlows(),
        FlashModeFlows(),
        BridgeBoardFlows(),
        McuFlashFlows(),
    };
    return registry;
}
