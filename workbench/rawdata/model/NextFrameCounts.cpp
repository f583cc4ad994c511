/*
 * Takes the state's stored counts, then lets the panel's channel counts replace them.
 */
#include "rawdata/model/NextFrameCounts.h"

#include "core/Records.h"

#include <algorithm>

namespace rawdata {

FrameCounts NextFrameCounts(const RawDataState& s) {
    FrameCounts counts{s.tx, s.rx, g_ChipClass.load(),
                       std::min<std::uint32_t>(s.scap.channels + s.scap.keys, kMaxSCapValues)};
    // Both must be valid: one bad count keeps the stored pair, never a mix.
    if (IsValidChannelCount(g_PanelConf.nTxNum) && IsValidChannelCount(g_PanelConf.nRxNum)) {
        counts.tx = g_PanelConf.nTxNum;
        counts.rx = g_PanelConf.nRxNum;
    }
    return counts;
}

}  // namespace rawdata
