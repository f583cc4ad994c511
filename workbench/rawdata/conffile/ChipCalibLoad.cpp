/*
 * Loads a decoded file into the engine's configuration and sends its trims to the chip, channel by
 * channel. State changes go through short WithState calls that end before the next chip access,
 * and each access goes through one helper that tallies the outcome. The trims are sent while a
 * Pause object is alive; the Tx order and reserved bytes follow after it has ended, and Publish
 * comes last, once the whole configuration is in place.
 */
#include "rawdata/conffile/ChipCalibLoad.h"

#include "core/Records.h"
#include "rawdata/model/AcquisitionTiming.h"

#include <algorithm>

namespace rawdata {

ChipCalibLoadResult ApplyChipCalibFile(RawDataEngine& engine, const ChipCalibFile& file,
                                       const std::function<void(std::uint32_t, std::uint32_t)>& setCounts) {
    ChipCalibLoadResult result;
    // The clamped counts bound the array indexes below, while setCounts receives the file's own
    // counts. With 15 Tx and 10 Rx channels, 50 writes are planned.
    const std::uint32_t tx = std::min<std::uint32_t>(file.txNum, kMaxChannels);
    const std::uint32_t rx = std::min<std::uint32_t>(file.rxNum, kMaxChannels);
    result.planned = static_cast<int>(2 * (tx + rx));
    // One trim write, unless the link was found dead.
    const auto write = [&](const std::function<CommStatus(CComm&)>& op) {
        // Once stopped, later calls fall through without touching the chip, so the loops still run
        // to their end and the configuration is still filled.
        if (!result.writes.Stopped()) {
            result.writes.Count(engine.ChipCall(op));
        }
    };
    engine.WithState([](RawDataState& s) {
        s.config.txCap.fill(0);
        s.config.rxCap.fill(0);
        s.config.txOffset.fill(0);
        s.config.rxOffset.fill(0);
        s.config.txOrder = ChipConfig::FilledOrder();
    });
    {
        RawDataEngine::Pause pause(engine, ChipOperationPause(g_ChipClass.load()));
        pause.RestoreTo(0);
        if (setCounts) {
            setCounts(file.txNum, file.rxNum);
        }
        engine.WithState([&](RawDataState& s) {
            s.config.chipType = file.chipType;
            s.config.voltage = file.voltage;
            s.config.gain = file.gain;
            s.config.startRx = file.startRx;
        });
        // The loop covers the whole array so that unused channels also take the file's values;
        // only channels below tx are written.
        for (std::uint32_t i = 0; i < kMaxChannels; ++i) {
            engine.WithState([&](RawDataState& s) {
                s.config.txOffset[i] = file.txOffset[i];
                s.config.txCap[i] = file.txCap[i];
            });
            if (i < tx) {
                const auto channel = static_cast<std::uint8_t>(i);
                write([&](CComm& c) { return c.SetTxOffset(channel, file.txOffset[i]); });
                write([&](CComm& c) { return c.SetTxCap(channel, file.txCap[i]); });
            }
        }
        engine.WithState([&](RawDataState& s) {
            s.config.rxOffset = file.rxOffset;
            s.config.rxCap = file.rxCap;
        });
        for (std::uint32_t j = 0; j < rx; ++j) {
            const auto channel = static_cast<std::uint8_t>(j);
            write([&](CComm& c) { return c.SetRxOffset(channel, file.rxOffset[j]); });
            write([&](CComm& c) { return c.SetRxCap(channel, file.rxCap[j]); });
        }
    }
    engine.WithState([&](RawDataState& s) {
        s.config.txOrder = file.txOrder;
        s.config.reserved = file.reserved;
    });
    engine.Publish();
    return result;
}

}  // namespace rawdata
