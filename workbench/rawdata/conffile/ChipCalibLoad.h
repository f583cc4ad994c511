#pragma once

#include "protocol/CComm.h"
#include "rawdata/conffile/ChipCalibFile.h"
#include "rawdata/model/RawDataEngine.h"

#include <cstdint>
#include <functional>

namespace rawdata {

// What a load's trim writes came to.
struct ChipCalibLoadResult {
    int writes = 0;  // trim writes made
    int failed = 0;  // of them failed
    CommStatus firstFailure = comm_status::kOk;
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
// Each write is one chip access; a failed write does not stop the others and is counted.
ChipCalibLoadResult ApplyChipCalibFile(
    RawDataEngine& engine, const ChipCalibFile& file,
    const std::function<void(std::uint32_t tx, std::uint32_t rx)>& setCounts);

}  // namespace rawdata
