#pragma once

#include "rawdata/model/RawDataEngine.h"

namespace rawdata {

// The counts and class the next ticks will form their frames with: the panel's channel counts when
// they are valid (the state's last valid ones otherwise), the chip class of the moment and the
// self-capacitance channels and keys. For an analysis that sizes its buffers before its first frame
// comes. Call with the state locked.
FrameCounts NextFrameCounts(const RawDataState& state);

}  // namespace rawdata
