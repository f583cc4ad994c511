/*
 * Collects a run of frames into one flat buffer and turns them into a noise value per node, its
 * root-mean-square deviation from its own mean. Start checks the state under the engine's lock,
 * allocates with the lock released, then checks again before it commits. From then on Step stores
 * one frame per call and keeps running sums, and the call after the last stored frame goes to
 * Finish. A frame of another shape goes to Stop instead, which leaves no result.
 */
#include "rawdata/noise/NoiseTest.h"

#include "rawdata/model/NextFrameCounts.h"
#include "rawdata/model/TrimEntry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace rawdata {

namespace {

// Above the noise values expected, so the first one replaces it. With no values at all it stays as
// the reported minimum.
constexpr float kNoiseMinStart = 65535.0f;
constexpr const char* kNoiseTestingText = "Noise Testing...";

// The nothrow form gives null on failure, which Start reports as NoMemory. The elements are
// uninitialised, which is enough because Step writes every frame before Finish reads it.
std::unique_ptr<std::int32_t[]> AllocateSamples(std::size_t count) {
    return std::unique_ptr<std::int32_t[]>(new (std::nothrow) std::int32_t[count]);
}

}  // namespace

int NoiseFrameCount(std::string_view text) {
    const std::int64_t n = ReadCellNumber(text);
    if (n <= 0) {
        return kDefaultNoiseFrames;
    }
    // The limit is applied in 64 bits, before the narrowing, so a huge typed number cannot wrap to
    // a small or negative one.
    return static_cast<int>(std::min<std::int64_t>(n, kMaxNoiseFrames));
}

NoiseTest::NoiseTest(SampleAllocator allocate)
    : allocate_(allocate ? std::move(allocate) : SampleAllocator(AllocateSamples)) {}

std::optional<std::size_t> NoiseTest::SampleCount(int frames, std::size_t valuesPerFrame) {
    if (frames <= 0) {
        return std::nullopt;
    }
    const auto f = static_cast<std::size_t>(frames);
    constexpr std::size_t kMaxValues = std::numeric_limits<std::size_t>::max() / sizeof(std::int32_t);
    // Dividing the limit keeps the check itself from overflowing, as a multiplication could. Zero
    // values per frame skip the division and give a count of 0.
    if (valuesPerFrame != 0 && f > kMaxValues / valuesPerFrame) {
        return std::nullopt;
    }
    return f * valuesPerFrame;
}

// Only the counts that matter to the chip class are filled and the others stay 0. For class 1 a
// change of tx or rx therefore does not make two shapes differ.
NoiseTest::Shape NoiseTest::ShapeOf(const FrameCounts& counts) {
    Shape shape;
    shape.chipClass = counts.chipClass;
    if (counts.chipClass == 1) {
        shape.scapCount = std::min<std::uint32_t>(counts.scapCount, kMaxSCapValues);
        shape.values = shape.scapCount;
    } else {
        shape.tx = std::min<std::uint32_t>(counts.tx, kMaxChannels);
        shape.rx = std::min<std::uint32_t>(counts.rx, kMaxChannels);
        shape.values = std::size_t{shape.tx} * shape.rx;
    }
    return shape;
}

NoiseStart NoiseTest::Start(RawDataEngine& engine) {
    // Under the lock: whether a test may start, with which frame count and counts; an old buffer
    // goes before a new one is asked for.
    struct Plan {
        NoiseStart refused = NoiseStart::Started;
        int frames = 0;
        Shape shape;
    };
    const Plan plan = engine.WithState([this](const RawDataState& s) {
        Plan p;
        if (s.noiseRunning) {
            p.refused = NoiseStart::AlreadyRunning;
            return p;
        }
        if (s.baseRefresh) {
            p.refused = NoiseStart::RefreshRunning;
            return p;
        }
        // The stored count may be 0 or negative. At least one frame is needed, since Finish
        // divides by the count.
        p.frames = std::clamp(s.noiseFrameCount, 1, kMaxNoiseFrames);
        p.shape = ShapeOf(NextFrameCounts(s));
        return p;
    });
    if (plan.refused != NoiseStart::Started) {
        return plan.refused;
    }
    // No test runs, so no tick touches the buffer.
    samples_.reset();
    const std::optional<std::size_t> count = SampleCount(plan.frames, plan.shape.values);
    std::unique_ptr<std::int32_t[]> buffer;
    if (count) {
        // A shape without values still asks for one element, so a null buffer means only that the
        // allocation failed.
        buffer = allocate_(std::max<std::size_t>(*count, 1));
    }
    if (!buffer) {
        return NoiseStart::NoMemory;
    }
    // The lock was free during the allocation, so the state is checked again. On refusal the new
    // buffer is released when Start returns.
    const bool started = engine.WithState([&](RawDataState& s) {
        if (s.noiseRunning || s.baseRefresh) {
            return false;
        }
        samples_ = std::move(buffer);
        sums_.assign(plan.shape.values, 0.0f);
        shape_ = plan.shape;
        frames_ = plan.frames;
        s.noiseFrameCount = plan.frames;
        s.headerSelection = 1;
        ClearMatrix(s.noise);
        s.scapNoise.fill(0.0f);
        s.noiseFrameIndex = 0;
        // The labels' signal to noise keeps its last values until this test has its result.
        s.noiseDone = false;
        s.noiseRunning = true;
        s.progress = {true, plan.frames, 0};
        s.statusText = kNoiseTestingText;
        return true;
    });
    if (!started) {
        return NoiseStart::RefreshRunning;
    }
    engine.Publish();
    return NoiseStart::Started;
}

void NoiseTest::Step(RawDataState& s, const FrameCounts& counts) {
    // ShapeOf limits these counts just as it limited those of the start, so the comparison is like
    // with like and the loops below stay inside the matrices.
    if (!samples_ || ShapeOf(counts) != shape_) {
        Stop(s);
        return;
    }
    // With 8 frames, the calls that find k at 0 to 7 store a frame, and the one that finds 8
    // computes the result without storing its own.
    const int k = s.noiseFrameIndex;
    s.noiseFrameIndex = k + 1;
    if (k < frames_) {
        // Frames lie one after another: with 3 x 4 values, frame 2 starts at element 24.
        std::int32_t* frame = samples_.get() + static_cast<std::size_t>(k) * shape_.values;
        if (shape_.chipClass == 1) {
            for (std::uint32_t i = 0; i < shape_.scapCount; ++i) {
                frame[i] = s.scapRaw[i];
                const auto v = static_cast<float>(frame[i]);
                sums_[i] += v;
                s.scapNoise[i] += v;
            }
        } else {
            std::size_t i = 0;
            for (std::uint32_t r = 0; r < shape_.tx; ++r) {
                for (std::uint32_t c = 0; c < shape_.rx; ++c, ++i) {
                    frame[i] = s.raw[r][c];
                    const auto v = static_cast<float>(frame[i]);
                    sums_[i] += v;
                    // While frames are collected the matrix shows the running sum, not noise.
                    // Finish overwrites it.
                    s.noise[r][c] += v;
                }
            }
        }
        s.progress.position = k + 1;
        return;
    }
    Finish(s);
}

// Needs all frames_ frames in the buffer, because the mean must be known before any deviation can
// be taken. The divisor is n, not n - 1: the samples 10 and 14 have mean 12 and squares 4 + 4, so
// the noise is sqrt(8 / 2) = 2.
void NoiseTest::Finish(RawDataState& s) {
    s.noiseRunning = false;
    const auto n = static_cast<float>(frames_);
    std::vector<float> mean(shape_.values);
    std::vector<float> squares(shape_.values, 0.0f);
    for (std::size_t i = 0; i < shape_.values; ++i) {
        mean[i] = sums_[i] / n;
    }
    for (int f = 0; f < frames_; ++f) {
        const std::int32_t* frame = samples_.get() + static_cast<std::size_t>(f) * shape_.values;
        for (std::size_t i = 0; i < shape_.values; ++i) {
            const float d = static_cast<float>(frame[i]) - mean[i];
            squares[i] += d * d;
        }
    }
    // The running sums must go first, or nodes outside the shape could keep old values.
    ClearMatrix(s.noise);
    s.scapNoise.fill(0.0f);
    float maximum = 0.0f;
    float minimum = kNoiseMinStart;
    float average = 0.0f;
    for (std::size_t i = 0; i < shape_.values; ++i) {
        const float noise = std::sqrt(squares[i] / n);
        if (shape_.chipClass == 1) {
            s.scapNoise[i] = noise;
        } else {
            // Undoes the row-by-row order of Step: with rx 4, value 6 goes to row 1, column 2. The
            // loop body runs only when rx is above 0.
            s.noise[i / shape_.rx][i % shape_.rx] = noise;
        }
        average += noise;
        maximum = std::max(maximum, noise);
        minimum = std::min(minimum, noise);
    }
    s.noiseMax = maximum;
    s.noiseMin = minimum;
    s.noiseAvg = shape_.values != 0 ? average / static_cast<float>(shape_.values) : 0.0f;
    samples_.reset();
    s.noiseDone = true;
    s.noiseFrameIndex = 0;
    s.progress.visible = false;
    s.statusText.clear();
}

// The maximum, minimum and average of an earlier test are not touched, and the sample buffer stays
// allocated until the next Start.
void NoiseTest::Stop(RawDataState& s) {
    // Ended as a deactivation ends it: no result.
    s.noiseRunning = false;
    s.noiseDone = false;
    ClearMatrix(s.noise);
    s.scapNoise.fill(0.0f);
    s.noiseFrameIndex = 0;
    s.progress.visible = false;
    s.statusText.clear();
}

void NoiseTest::Abort(RawDataState& s) {
    // The engine has cleared the values; the test's status goes with them. The buffer stays until
    // the next start frees it.
    if (s.statusText == kNoiseTestingText) {
        s.statusText.clear();
    }
}

}  // namespace rawdata
