#include "tools/ToolFlows.h"

const FlowRegistry& ToolFlows() {
    // One line per family of flows: FlowRegistry registry{FamilyFlows(), OtherFlows()};
    static const FlowRegistry registry;
    return registry;
}
