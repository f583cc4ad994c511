#pragma once

#include "rawdata/model/RawDataEngine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace rawdata {

// The noise test: N consecutive raw frames of an untouched panel are collected from the acquisition
// tick, then every node's noise is the root-mean-square deviation of its values from their mean,
// with the largest, smallest and average noise over the panel. All of it in 32-bit floats.
//
// The test plugs into the engine as its noise hook; the engine calls Step on the tick's thread
// (with the state locked) for each frame while a test runs and no base refresh does, and Abort
// when a deactivation ends the test. A test uses N ticks to collect and one more for the result.
//
// The sample buffer holds the N frames with the channel counts and chip class of the start; a tick
// whose counts or class differ ends the test without a result, so the buffer is never read with
// other sizes than it was made for.

// The frame count of a test: 2 to 200 from the dialog's list, or typed.
inline constexpr int kDefaultNoiseFrames = 8;  // for a typed count that is not above 0
inline constexpr int kMaxNoiseFrames = 5000;   // a larger typed count runs this many frames

// The typed frame count read as "%d" reads it (as far as it reads); not above 0 gives 8, above the
// maximum the maximum. "0" and "abc" give 8.
int NoiseFrameCount(std::string_view text);

// What a request to start a test came to.
enum class NoiseStart {
    Started,
    AlreadyRunning,  // a test runs: the request is ignored
    RefreshRunning,  // a base refresh runs: nothing happens
    NoMemory,        // the sample buffer could not be had: nothing started
};

class NoiseTest : public RawDataEngine::FrameHook {
public:
    // Gives a buffer of count values, or null when it cannot (tests make it fail).
    using SampleAllocator = std::function<std::unique_ptr<std::int32_t[]>(std::size_t count)>;

    explicit NoiseTest(SampleAllocator allocate = {});

    // Starts a test over the engine's noise frame count when none runs and no base refresh does
    // (GUI thread): the header switched to "Noise", the noise values cleared, the progress bar
    // over N frames, the status "Noise Testing...". The snapshot is published.
    NoiseStart Start(RawDataEngine& engine);

    void Step(RawDataState& state, const FrameCounts& counts) override;
    void Abort(RawDataState& state) override;

    // The values one sample frame holds and the bytes of a buffer of frames of them; none when the
    // size does not fit the address space.
    static std::optional<std::size_t> SampleCount(int frames, std::size_t valuesPerFrame);

private:
    // The counts a frame must have to join the test.
    struct Shape {
        std::uint32_t chipClass = 0;
        std::uint32_t tx = 0;
        std::uint32_t rx = 0;
        std::uint32_t scapCount = 0;
        std::size_t values = 0;  // per frame
        bool operator==(const Shape&) const = default;
    };
    static Shape ShapeOf(const FrameCounts& counts);
    void Finish(RawDataState& state);
    void Stop(RawDataState& state);

    SampleAllocator allocate_;
    // Touched by Start (GUI thread, while no test runs) and by Step and Abort (state locked, while one
    // runs).
    std::unique_ptr<std::int32_t[]> samples_;
    std::vector<float> sums_;  // per node, in the order the frames came
    Shape shape_;
    int frames_ = 0;
};

}  // namespace rawdata
