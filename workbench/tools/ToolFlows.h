#pragma once

#include "tools/runtime/FlowSpec.h"

// The firmware flows the tools page runs, by operation code: every family's table of flows. An
// operation whose flow is not part of this build runs nothing (its repetitions still count).
const FlowRegistry& ToolFlows();
