#include "tools/ToolFlows.h"

#include "tools/flows/bootloader/BootLoaderFlows.h"
#include "tools/flows/debugmode/DebugModeFlows.h"

const FlowRegistry& ToolFlows() {
    // One line per family of flows: FlowRegistry registry{FamilyFlows(), OtherFlows()};
    static const FlowRegistry registry{bootloader::BootLoaderFlows(), debugmode::DebugModeFlows()};
    return registry;
}
