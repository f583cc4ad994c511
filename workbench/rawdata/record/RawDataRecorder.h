#pragma once

#include "rawdata/model/RawDataEngine.h"
#include "rawdata/record/Recording.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace rawdata {

// A recording of consecutive frames, raw or differ, taken from the acquisition tick: the engine's
// record hook.
//
// Begin starts one (GUI thread); the tick stores one frame per call of Step until the target is
// reached and completes on the tick after the last stored frame (whose own frame is not stored);
// Stop ends one early (GUI thread); a deactivation aborts it (Abort). What was recorded leaves the
// recorder as a Recording, so a new recording can start while the last one is still being written.
//
// The buffer is sized at the start for the counts and chip class the frames will come with; a tick
// whose counts or class differ aborts the recording, so the buffer is never read or filled with
// other dimensions than it was made for. A tick copies one frame and allocates nothing.
//
// Whatever ends on the tick's thread (completion, abort) is told to the Ended callback there, with
// the state locked: it must hand its work to the GUI thread and return at once, never waiting for
// it (deactivation holds the GUI thread while it waits for the tick).
class RawDataRecorder : public RawDataEngine::FrameHook {
public:
    // Gives a zeroed or unzeroed buffer of count values, or null when it cannot (tests make it fail).
    using Allocator = std::function<std::unique_ptr<std::int32_t[]>(std::size_t count)>;

    enum class End {
        Completed,  // the target was reached: the recording
        Aborted,    // a deactivation or a change of counts or chip class: nothing
    };
    using Ended = std::function<void(End end, std::optional<Recording> recording)>;

    struct Request {
        int frames = 0;
        std::int32_t type = 0;    // 0 raw data, 1 differ
        bool node = false;        // one node (measurement) rather than the whole panel
        std::int32_t txNode = 1;  // counted from 1
        std::int32_t rxNode = 1;
    };
    enum class Start {
        Started,
        AlreadyRunning,
        Invalid,   // a frame count or node outside the counts: nothing started
        NoMemory,  // the buffer could not be had: nothing started
    };

    explicit RawDataRecorder(Ended ended, Allocator allocate = {});

    // The start of a recording (GUI thread): a new buffer for the request's frames with the counts
    // the next frames will come with, the progress bar over the frames, the status "Record Differ
    // data..." or "Record raw data...". The snapshot is published.
    Start Begin(RawDataEngine& engine, const Request& request);
    // Ends a running recording early (GUI thread): a one-node recording with at least one frame
    // recorded gives what was recorded; the progress bar hidden, the status emptied either way.
    std::optional<Recording> Stop(RawDataEngine& engine);

    void Step(RawDataState& state, const FrameCounts& counts) override;
    void Abort(RawDataState& state) override;

private:
    std::optional<Recording> TakeLocked(int frames);
    void EndLocked(RawDataState& state);

    Ended ended_;
    Allocator allocate_;
    // Guarded by the engine's lock.
    Recording taking_;
    int target_ = 0;
    std::uint32_t chipClass_ = 0;
};

}  // namespace rawdata
