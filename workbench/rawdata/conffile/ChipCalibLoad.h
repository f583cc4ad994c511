#pragma once

#include "core/AccessRun.h"
#include "protocol/CComm.h"
#include "rawdata/conffile/ChipCalibFile.h"
#include "rawdata/model/RawDataEngine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace rawdata {

// What a load's trim writes came to.
struct ChipCalibLoadResult {
    AccessRun writes;
    int planned = 0;  // the writes the file asks for: an offset and a cap for each used channel

    bool Ok() const { return writes.Ok(); }
    // The message of a load whose writes did not all go through, empty otherwise:
    //   "Write trims failed (1 of 50): IIC Write Error!"
    //   "Write trims stopped: Wait Response Timeout! The link stopped answering after 5 of 50 ..."
    std::string FailureText() const { return writes.FailureText("Write trims", planned); }
};

// Puts a checked configuration file into the configuration and its trims into the chip:
//  1. every trim 0 and the Tx order not set;
//  2. the acquisition paused (stop flag 1, 500 ms, 1200 ms for chip class 2);
//  3. the counts to setCounts, chip type, voltage, gain and start Rx into the configuration (none
//     of them sent, no limits or chip class applied);
//  4. each Tx channel's pair taken, and for the channels below the Tx count its offset, then its
//     cap written right after;
//  5. the Rx pairs taken, then for the channels below the Rx count the offset, then the cap written;
//  6. the stop flag 0 (whatever it was before);
//  7. the Tx order (not sent) and the reserved bytes taken.
// Each write is one chip access. A write the chip refuses is counted and the others are still made;
// a link that stopped answering (LinkIsDown) ends the writes at once, so a silent board holds the
// caller for one reply timeout: nothing more is sent, and the file's values are still taken.
ChipCalibLoadResult ApplyChipCalibFile(
    RawDataEngine& engine, const ChipCalibFile& file,
    const std::function<void(std::uint32_t tx, std::uint32_t rx)>& setCounts);

}  // namespace rawdata
