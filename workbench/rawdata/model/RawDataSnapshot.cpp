/*
 * Copies the engine's shared state into a waiting snapshot and hands it over by swapping two
 * buffers allocated once, so the reader's reference is not touched by later writes.
 */
#include "rawdata/model/RawDataSnapshot.h"

#include <utility>

namespace rawdata {

void RawDataSnapshot::Fill(const RawDataState& s) {
    tx = s.tx;
    rx = s.rx;
    raw = s.raw;
    differ = s.differ;
    noise = s.noise;
    scapRaw = s.scapRaw;
    scapDiffer = s.scapDiffer;
    scapNoise = s.scapNoise;
    baseRefresh = s.baseRefresh;
    basePresent = s.basePresent;
    noiseRunning = s.noiseRunning;
    noiseDone = s.noiseDone;
    recording = s.recording;
    noiseMax = s.noiseMax;
    noiseAvg = s.noiseAvg;
    noiseMin = s.noiseMin;
    rawPassRate = s.rawPassRate;
    differPassRate = s.differPassRate;
    rawLamp = s.rawLamp;
    differLamp = s.differLamp;
    series = s.series;
    headerSelection = s.headerSelection;
    config = s.config;
    limits = s.limits;
    node = s.node;
    scap = s.scap;
    extraGridRows = s.extraGridRows;
    bankView = s.bankView;
    bank = s.bank;
    statusText = s.statusText;
    progress = s.progress;
}

SnapshotMailbox::SnapshotMailbox()
    : pending_(std::make_unique<RawDataSnapshot>()), front_(std::make_unique<RawDataSnapshot>()) {}

bool SnapshotMailbox::Put(const RawDataState& state) {
    std::lock_guard lock(mutex_);
    pending_->Fill(state);
    pending_->serial = ++serial_;
    fresh_ = true;
    // exchange returns the old flag: the first Put after a Take gives true, later ones false until
    // the next Take.
    return !std::exchange(told_, true);
}

const RawDataSnapshot& SnapshotMailbox::Take() {
    std::lock_guard lock(mutex_);
    // With no newer Put the front buffer is returned again; swapping then would bring back an
    // older picture.
    if (fresh_) {
        std::swap(pending_, front_);
        fresh_ = false;
    }
    // Cleared even when nothing was fresh, so the next Put tells the GUI again.
    told_ = false;
    return *front_;
}

bool SnapshotMailbox::Pending() const {
    std::lock_guard lock(mutex_);
    return told_;
}

}  // namespace rawdata
