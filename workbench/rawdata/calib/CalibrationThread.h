#pragma once

#include "protocol/CComm.h"
#include "rawdata/calib/CalibrationRules.h"
#include "rawdata/calib/ClbReporter.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace rawdata::calib {

// What the calibration dialog asks its worker to do.
enum class ClbJobKind {
    Calibrate,  // "Start Clb": raw data into the window, the pole, the fine step, the chip's own calibration
    GetPole,    // "Get Pole": the pole search alone, the capacitances put back
    SetAllCap,  // "Set All Cap"
    SetAllOffset,  // "Set All Offset"
};

struct ClbJob {
    ClbJobKind kind = ClbJobKind::Calibrate;
    ChipVersion version = kDefaultChipVersion;
    // The typed used channel counts when "Limit Tx && Rx Number" is checked (each limited to the
    // panel's); the panel's when nullopt.
    std::optional<UsedCounts> limit;
    // The values of a "Set All".
    TrimPair values;
    // The current protocol object, asked once the link is held.
    std::function<CComm*()> comm;
};

// The dialog's worker. Holds the link for the whole run (the touch and debug threads make no
// transfer meanwhile) and checks the board first ("No device!!!!!"). A calibration goes: the
// offset step; when it fails the capacitance step (progress 10), then the voltage step (20); once
// one of them brought the raw data into the window, the pole search (30 to 60), the capacitance
// step again (60) and the fine step (63 to 90); in every case, unless stopped, the chip's own
// calibration (100) and a final message naming the steps that failed. A stop ends the run within
// one transaction; the trims and voltage read when it started are then written back, unless the
// link was taken from the run (the board reopened or removed, the protocol changed), which the run
// reports. A chip access that finds the link dead (no reply in time, the board gone) ends the run
// there: nothing more is sent (not the chip's own calibration, nor trims put back), and the final
// message is the run's failure text with the status and kLinkStoppedText. Always ends with
// ClbReporter::Ended.
void CalibrationThread(const ClbJob& job, ClbReporter& reporter, std::stop_token stop);

}  // namespace rawdata::calib
