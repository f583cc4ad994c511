#pragma once

#include "sim/chips/ChipRecords.h"
#include "sim/scenario/Scenario.h"

#include <cstdint>
#include <vector>

namespace sim {

// Turns the scenario's fingers into the points of successive touch reports: a finger is reported
// down when it first appears, in contact while it stays, and once more, lifted where it was last
// seen, after it has gone. Not thread-safe; its owner guards it.
class TouchTracker {
public:
    // The points of the next report at time ms, and the gesture code to go with them.
    std::vector<ChipPoint> next(const Scenario& scenario, std::int64_t ms, std::uint8_t* gesture);
    // True while there is something to report: fingers down now, or a lift not yet reported.
    bool active(const Scenario& scenario, std::int64_t ms) const;

private:
    std::vector<std::uint8_t> downIds_;  // ids down in the last report
    std::vector<ChipPoint> last_;        // points of the last report still down
};

}  // namespace sim
