#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

// One finger on the simulated panel. Positions are in panel units: x along the Rx channels (the
// columns of a raw frame), y along the Tx channels (its rows), `pitch` units per channel, as the
// workbench maps and draws them.
struct ScenarioFinger {
    std::uint8_t id = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t area = 0;
    std::uint8_t weight = 0;
};

struct ScenarioConfig {
    int txNum = 15;
    int rxNum = 10;
    int pitch = 64;
    std::uint32_t seed = 1;
    // Raw counts: baseline level, how far it drifts across the panel, noise amplitude, the height
    // of a finger's bump at its centre and its width in channels. The defaults sit inside the
    // limits a workbench starts with (raw counts 7000 to 9500, differ -20 to 200, touches above
    // 500), as a well-tuned panel does: a finger lifts its nearest node well above 500 and only a
    // few nodes past 200.
    int baseline = 7800;
    int baselineSpread = 150;
    int noise = 6;
    int touchBump = 1500;
    double touchSigma = 0.55;
};

// What a panel does when nobody scripts it: one to three fingers moving along smooth paths,
// coming and going, now and then a swipe or a pinch with its gesture code; raw counts made of a
// baseline, noise and a bump under every finger. Everything is a pure function of the time
// asked for (milliseconds of platform::clock()), so every chip model can share one scenario.
class Scenario {
public:
    explicit Scenario(ScenarioConfig config = {});

    const ScenarioConfig& config() const { return config_; }

    // The fingers on the panel at time ms. A finger keeps its id while it stays down.
    std::vector<ScenarioFinger> fingersAt(std::int64_t ms) const;
    // The gesture code a chip reports at time ms; 0 when there is none.
    std::uint8_t gestureAt(std::int64_t ms) const;

    // tx x rx counts, row by row (one row per Tx channel). The grid is spread over the panel's
    // area whatever its size, so a chip configured for other counts still sees the fingers.
    std::vector<std::uint16_t> rawFrame(std::int64_t ms, int tx, int rx) const;
    // The same without fingers and noise.
    std::vector<std::uint16_t> baselineFrame(int tx, int rx) const;
    // One value per self-capacitance channel: the first half along x, the rest along y.
    std::vector<std::uint16_t> selfCapFrame(std::int64_t ms, int channels) const;

private:
    ScenarioConfig config_;
};

// The scenario of the default simulated world.
std::shared_ptr<const Scenario> defaultScenario();

// Gesture codes the scenario uses (those the workbench's picture viewer knows by default).
namespace gesture_code {
inline constexpr std::uint8_t kNone = 0x00;
inline constexpr std::uint8_t kUp = 0x10;
inline constexpr std::uint8_t kRight = 0x14;
inline constexpr std::uint8_t kDown = 0x18;
inline constexpr std::uint8_t kLeft = 0x1C;
inline constexpr std::uint8_t kZoomIn = 0x48;
inline constexpr std::uint8_t kZoomOut = 0x49;
}  // namespace gesture_code

}  // namespace sim
