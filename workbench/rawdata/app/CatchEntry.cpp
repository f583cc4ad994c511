/*
 * Turns the differ-catching entries into a range to arm, or into the first refusal that applies.
 */
#include "rawdata/app/CatchEntry.h"

#include "rawdata/model/TrimEntry.h"

namespace rawdata {

std::variant<CatchRange, CatchRefusal> DecideCatch(const CatchEntry& entry) {
    if (!entry.minimumCheck && !entry.maximumCheck) {
        return CatchRefusal{kCatchNoOption};
    }
    const auto minimum = static_cast<std::int32_t>(ReadCellNumber(entry.minimumText));
    const auto maximum = static_cast<std::int32_t>(ReadCellNumber(entry.maximumText));
    // The sign rules bind only a chosen side: with just the minimum checked, -5 is accepted
    // whatever the maximum's text says, and 0 is refused.
    if (entry.maximumCheck && maximum < 1) {
        return CatchRefusal{kCatchMaximumRefused};
    }
    if (entry.minimumCheck && minimum >= 0) {
        return CatchRefusal{kCatchMinimumRefused};
    }
    return CatchRange{entry.minimumCheck, entry.maximumCheck, minimum, maximum};
}

}  // namespace rawdata
