#pragma once

#include "rawdata/model/RawDataState.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace rawdata {

// One picture of the engine's state for the window: the frames as a tick (or an operation) left
// them, the results and the configuration. The GUI thread reads its own copy while the tick goes on.
struct RawDataSnapshot {
    std::uint64_t serial = 0;  // rises with every snapshot
    std::uint32_t tx = 15;
    std::uint32_t rx = 10;

    RawMatrix raw{};
    RawMatrix differ{};
    NoiseMatrix noise{};
    SCapValues scapRaw{};
    SCapValues scapDiffer{};
    SCapNoise scapNoise{};

    bool baseRefresh = false;
    bool basePresent = false;
    bool noiseRunning = false;
    bool noiseDone = false;
    bool recording = false;
    float noiseMax = 0.0f;
    float noiseAvg = 0.0f;
    float noiseMin = 0.0f;

    float rawPassRate = 0.0f;
    float differPassRate = 0.0f;
    std::uint8_t rawLamp = 1;
    std::uint8_t differLamp = 1;
    TouchSeries series;
    std::int32_t headerSelection = 0;

    ChipConfig config;
    DisplayLimits limits;
    RecordNode node;
    SCapSettings scap;
    std::uint8_t extraGridRows = 0;
    bool bankView = false;
    BankTrimState bank;

    std::string statusText;
    ProgressState progress;

    // Copies what the window shows from the state.
    void Fill(const RawDataState& s);
};

// The hand-over of snapshots from the engine to the GUI thread: the newest one waits until the GUI
// takes it, a newer one replaces it meanwhile, and the GUI is told once until it takes one, so
// at most one repaint is ever pending however slow the GUI is. Nothing is allocated per snapshot.
class SnapshotMailbox {
public:
    SnapshotMailbox();

    // Fills the waiting snapshot from state. True when the GUI must be told (it has not been told
    // since it last took one).
    bool Put(const RawDataState& state);

    // GUI thread: the newest snapshot. It stays the caller's, unchanged, until the next Take.
    const RawDataSnapshot& Take();

    // True while a snapshot waits that the GUI has been told of.
    bool Pending() const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<RawDataSnapshot> pending_;
    std::unique_ptr<RawDataSnapshot> front_;
    std::uint64_t serial_ = 0;
    bool fresh_ = false;
    bool told_ = false;
};

}  // namespace rawdata
