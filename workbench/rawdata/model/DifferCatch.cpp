/*
 * Arming replaces the whole state with a fresh count; each differ is then tested against it until
 * the count reaches the limit, which disarms it.
 */
#include "rawdata/model/DifferCatch.h"

namespace rawdata {

void SetCatchRange(CatchState& state, bool minimumCheck, bool maximumCheck, std::int32_t minimum,
                   std::int32_t maximum) {
    if (!minimumCheck && !maximumCheck) {
        return;
    }
    CatchState armed;
    armed.minimumCheck = minimumCheck;
    armed.maximumCheck = maximumCheck;
    armed.minimum = minimum;
    armed.maximum = maximum;
    armed.countLimit = 1;
    armed.count = 0;
    armed.catching = true;
    state = armed;
}

bool CatchNode(CatchState& state, std::int32_t differ) {
    if (!state.catching) {
        return false;
    }
    if (state.minimumCheck && differ < state.minimum) {
        ++state.count;
    }
    // A differ equal to a limit is not counted.
    if (state.maximumCheck && differ > state.maximum) {
        ++state.count;
    }
    if (state.count < state.countLimit) {
        return false;
    }
    // Later nodes of the same frame now return false, so one catch is reported once.
    state.catching = false;
    return true;
}

}  // namespace rawdata
