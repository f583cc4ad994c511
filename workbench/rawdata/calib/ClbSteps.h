#pragma once

#include "rawdata/calib/CalibrationRules.h"
#include "rawdata/calib/ClbSession.h"

#include <string>
#include <vector>

namespace rawdata::calib {

// How a step ended. A step passes only when what it aims at holds: a step that runs out of
// iterations looks at one more frame and has failed unless that frame shows the aim reached.
enum class StepEnd { Passed, Failed, Stopped };

// The offset, capacitance and voltage steps: per-channel offsets (1 per iteration, up to 10
// iterations, progress 1 to 10), capacitances (10/8/5/3 by category, up to 10 iterations) or the
// chip voltage (up to 4 iterations) until the raw data of the used area lie inside [7000, 10000].
// A trim that cannot move the way it must (an offset at 0 or 15, a capacitance at 10 or less, or
// raised past 255, a voltage at 0 or 4) ends the step failed, as does a Tx + Rx sum past the chip's
// range or any failed read or write.
StepEnd AdjustOffsets(ClbSession& session, UsedCounts used);
StepEnd AdjustCaps(ClbSession& session, UsedCounts used);
StepEnd AdjustChipVol(ClbSession& session, UsedCounts used);

// The pole search: n capacitances 4, 8, ... in the centre Rx channel (the centre Tx channel's at
// 0), each measured as the centre node's differ after a voltage step and 500 ms; the pole is the
// capacitance of the largest absolute differ. The pole edit and the message box show the result.
// keepPole: every Rx channel gets the pole and every Tx channel half of it; otherwise the saved
// capacitances go back. A point that could not be measured ends the search failed with the saved
// capacitances and the voltage put back.
struct PoleResult {
    StepEnd end = StepEnd::Failed;
    int pole = 0;
    std::vector<PolePoint> points;
    std::string information;  // the pole information text
};
PoleResult FindPole(ClbSession& session, int n, bool keepPole);

// The fine step: the Rx capacitances tuned on the differ a voltage step gives, until every used
// cell lies within 10 % of the mean (up to 10 iterations, progress 63, 66, ...). The voltage is put
// back on every way out but a stop.
StepEnd FineTuneCaps(ClbSession& session, UsedCounts used, int pole, const std::string& poleInformation);

// "Set All Cap" / "Set All Offset": the Tx value into every Tx channel, the Rx value into every Rx
// channel; every write is tried. True when all of them succeeded.
bool SetAll(ClbSession& session, Trim trim, TrimPair values);

}  // namespace rawdata::calib
