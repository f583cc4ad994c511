/*
 * Copies frames from the engine's state into a buffer and hands them on as a Recording. Begin
 * validates the request under the lock, allocates without it, and commits under it after a second
 * check. Step then fills the buffer one frame at a time. Results leave by two ways: Stop returns
 * them to its caller, while Step and Abort report through the Ended callback. The state's
 * recordedFrames serves as the write position throughout.
 */
#include "rawdata/record/RawDataRecorder.h"

#include "rawdata/model/NextFrameCounts.h"
#include "rawdata/record/RecordFiles.h"

#include <new>

namespace rawdata {

namespace {

constexpr const char* kRecordDifferText = "Record Differ data...";
constexpr const char* kRecordRawText = "Record raw data...";

// Gives null instead of throwing, so that Begin can answer NoMemory. The values are uninitialised,
// and only the frames counted in recordedFrames have been written.
std::unique_ptr<std::int32_t[]> AllocateValues(std::size_t count) {
    return std::unique_ptr<std::int32_t[]>(new (std::nothrow) std::int32_t[count]);
}

bool IsRecordStatus(const std::string& text) {
    return text == kRecordDifferText || text == kRecordRawText;
}

}  // namespace

RawDataRecorder::RawDataRecorder(Ended ended, Allocator allocate)
    : ended_(std::move(ended)), allocate_(allocate ? std::move(allocate) : Allocator(AllocateValues)) {}

RawDataRecorder::Start RawDataRecorder::Begin(RawDataEngine& engine, const Request& request) {
    struct Plan {
        Start refused = Start::Started;
        FrameCounts counts;
        std::size_t values = 0;
    };
    const Plan plan = engine.WithState([&](RawDataState& s) {
        Plan p;
        if (s.recording) {
            p.refused = Start::AlreadyRunning;
            return p;
        }
        p.counts = NextFrameCounts(s);
        const std::optional<std::size_t> values = RecordValueCount(request.frames, p.counts.tx, p.counts.rx);
        // Node numbers count from 1 and are inclusive: with 20 Tx, 1 and 20 pass, 0 and 21 do not.
        // The test for at least 1 comes before the cast, because a negative number would turn into
        // a huge unsigned one.
        const bool nodeInside = !request.node || (request.txNode >= 1 && request.rxNode >= 1 &&
                                                  static_cast<std::uint32_t>(request.txNode) <= p.counts.tx &&
                                                  static_cast<std::uint32_t>(request.rxNode) <= p.counts.rx);
        if (!values || !nodeInside || request.type < 0 || request.type > 1) {
            p.refused = Start::Invalid;
            return p;
        }
        p.values = *values;
        // No recording runs, so no tick touches the old buffer: it goes before a new one is asked for.
        taking_ = Recording{};
        return p;
    });
    if (plan.refused != Start::Started) {
        return plan.refused;
    }
    // Allocated with the lock released, so that a large request does not hold up the tick.
    std::unique_ptr<std::int32_t[]> buffer = allocate_(plan.values);
    if (!buffer) {
        return Start::NoMemory;
    }
    // Another recording may have started while the lock was free, so the flag is tested again. If
    // the channel counts changed in that time, the first Step notices and aborts.
    const bool started = engine.WithState([&](RawDataState& s) {
        if (s.recording) {
            return false;
        }
        taking_.type = request.type;
        // A whole-panel recording keeps the node numbers the state already has, with the flag off.
        taking_.node = RecordNode{request.node, request.node ? request.txNode : s.node.txNode,
                                  request.node ? request.rxNode : s.node.rxNode};
        taking_.tx = plan.counts.tx;
        taking_.rx = plan.counts.rx;
        // Stays 0 while recording, as progress is counted in the state. TakeLocked fills in the
        // final number.
        taking_.frames = 0;
        taking_.values = std::move(buffer);
        target_ = request.frames;
        chipClass_ = plan.counts.chipClass;
        s.recordType = request.type;
        s.node = taking_.node;
        s.progress = {true, request.frames, 0};
        s.statusText = request.type == 1 ? kRecordDifferText : kRecordRawText;
        s.recordedFrames = 0;
        s.recording = true;
        return true;
    });
    if (!started) {
        return Start::AlreadyRunning;
    }
    engine.Publish();
    return Start::Started;
}

// The Ended callback is not called here, since the result goes straight back to the caller. A
// whole-panel recording stopped early is discarded and gives nullopt, as does a call when nothing
// runs.
std::optional<Recording> RawDataRecorder::Stop(RawDataEngine& engine) {
    std::optional<Recording> recording =
        engine.WithState([this](RawDataState& s) -> std::optional<Recording> {
            if (!s.recording) {
                return std::nullopt;
            }
            // Read before EndLocked sets the count back to 0.
            const int frames = s.recordedFrames;
            std::optional<Recording> taken;
            if (taking_.node.nodeFlag && frames >= 1) {
                taken = TakeLocked(frames);
            }
            taking_ = Recording{};
            EndLocked(s);
            return taken;
        });
    engine.Publish();
    return recording;
}

void RawDataRecorder::Step(RawDataState& s, const FrameCounts& counts) {
    // Checked before anything is copied, because the offset and loop bounds below hold only for
    // the dimensions the buffer was made with.
    if (!taking_.values || counts.tx != taking_.tx || counts.rx != taking_.rx ||
        counts.chipClass != chipClass_) {
        taking_ = Recording{};
        EndLocked(s);
        ended_(End::Aborted, std::nullopt);
        return;
    }
    const int k = s.recordedFrames;
    if (k < target_) {
        const RawMatrix& m = taking_.type == 1 ? s.differ : s.raw;
        // Frames are packed without gaps: with 3 x 4 values, frame 2 starts at element 24.
        std::int32_t* frame = taking_.values.get() + static_cast<std::size_t>(k) * taking_.tx * taking_.rx;
        for (std::uint32_t t = 0; t < taking_.tx; ++t) {
            for (std::uint32_t r = 0; r < taking_.rx; ++r) {
                *frame++ = m[t][r];
            }
        }
        // Advanced only after the whole frame is copied, so the count covers complete frames only.
        // With a target of 100, k from 0 to 99 stores and k of 100 completes.
        s.recordedFrames = k + 1;
        s.progress.position = k + 1;
        return;
    }
    // The tick after the last stored frame completes the recording; its own frame is not stored.
    std::optional<Recording> recording = TakeLocked(k);
    // The state is settled before the callback runs, so the callback finds no recording in
    // progress.
    EndLocked(s);
    ended_(End::Completed, std::move(recording));
}

void RawDataRecorder::Abort(RawDataState& s) {
    // The engine has ended the recording; what it had recorded goes, and the status with it.
    taking_ = Recording{};
    target_ = 0;
    // A status that belongs to something else is left alone.
    if (IsRecordStatus(s.statusText)) {
        s.statusText.clear();
    }
    ended_(End::Aborted, std::nullopt);
}

// Moves the buffer out without copying it. The member is then reset explicitly, because a move can
// leave plain numbers such as the dimensions behind.
std::optional<Recording> RawDataRecorder::TakeLocked(int frames) {
    Recording taken = std::move(taking_);
    taken.frames = frames;
    taking_ = Recording{};
    return taken;
}

// Resets the state's side only. Callers must have taken or cleared the buffer themselves, and
// anything they need from recordedFrames must be read beforehand.
void RawDataRecorder::EndLocked(RawDataState& s) {
    s.recording = false;
    s.recordedFrames = 0;
    target_ = 0;
    s.progress.visible = false;
    s.statusText.clear();
}

}  // namespace rawdata
