#include "tools/ToolFlows.h"

#include "tools/flows/bootloader/BootLoaderFlows.h"

const FlowRegistry& ToolFlows() {
    // One line per family of flows: FlowRegistry registry{FamilyFlows(), OtherFlows()};
    static const FlowRegistry registry{bootloader::BootLoaderFlows()};
    return registry;
}
