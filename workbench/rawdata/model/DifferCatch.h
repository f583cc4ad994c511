#pragma once

#include <cstdint>

namespace rawdata {

// Differ catching: the acquisition stops at the first frame in which a node's differ leaves the
// range the operator set, so the frame stays on the screen.
struct CatchState {
    bool catching = false;
    bool minimumCheck = false;
    bool maximumCheck = false;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t countLimit = 1;  // offending nodes in one frame that stop the acquisition
    std::int32_t count = 0;       // offending nodes counted in the current frame
};

// Arms catching with the two checks and limits (nothing changes when neither check is set). The
// whole range is in place before catching is switched on.
void SetCatchRange(CatchState& state, bool minimumCheck, bool maximumCheck, std::int32_t minimum,
                   std::int32_t maximum);

// Compares one node's differ while catching is armed. True when this node made the count reach
// the limit: catching is then off and the acquisition must stop.
bool CatchNode(CatchState& state, std::int32_t differ);

}  // namespace rawdata
