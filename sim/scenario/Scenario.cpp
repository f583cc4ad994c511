/*
 * Makes up finger movements and the sensor frames that go with them, purely from the configuration
 * and a time in ms: nothing is kept between calls, so the same seed and time give the same result.
 * Time is cut into episodes, whose kind and finger count are drawn from the seed and the episode's
 * index. fingersAt() places the fingers, gestureAt() names the gesture shortly before it ends, and
 * the frame methods add bumps at those same fingers to a baseline. The methods agree only because
 * they draw with the same keys.
 */
#include "sim/scenario/Scenario.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

constexpr std::int64_t kEpisodeMs = 4000;
constexpr std::int64_t kLiftedTailMs = 600;  // no finger at the end of an episode
constexpr std::int64_t kStaggerMs = 350;     // later fingers come down later and lift earlier
constexpr std::int64_t kSwipeMs = 700;
constexpr std::int64_t kGestureShownMs = 150;  // a gesture code rides on the last reports

std::uint64_t mix(std::uint64_t x) {
    // The sum and the products wrap modulo 2^64, which is well defined for unsigned types.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A value in [0, 1) that depends only on its arguments.
double unit(std::uint64_t a, std::uint64_t b, std::uint64_t c = 0) {
    // The shift leaves 53 bits, as many as a double holds exactly, and the factor is 1 / 2^53. The
    // result therefore stays below 1, and r(0) * 4 further down gives 0 to 3 and never 4.
    return static_cast<double>(mix(a ^ mix(b ^ mix(c))) >> 11) * (1.0 / 9007199254740992.0);
}

enum class Kind { Wander, Swipe, Pinch };

// One slice of the timeline; t runs from 0 to kEpisodeMs - 1.
struct Episode {
    std::int64_t index;
    Kind kind;
    int fingers;
    std::int64_t t;  // ms since the episode began
};

Episode episodeAt(std::uint32_t seed, std::int64_t ms) {
    // Rounds down for negative times as well: ms = -1 gives index -1 and t = 3999, where plain
    // division would give index 0 and t = -1.
    const std::int64_t index = ms >= 0 ? ms / kEpisodeMs : (ms - kEpisodeMs + 1) / kEpisodeMs;
    const double pick = unit(seed, static_cast<std::uint64_t>(index), 1);
    Episode e{index, Kind::Wander, 1, ms - index * kEpisodeMs};
    // The limits are cumulative: 12% swipes, 10% pinches, then wandering with one finger 33%, with
    // two 30% and with three 15%.
    if (pick < 0.12) {
        e.kind = Kind::Swipe;
    } else if (pick < 0.22) {
        e.kind = Kind::Pinch;
        e.fingers = 2;
    } else if (pick < 0.55) {
        e.fingers = 1;
    } else if (pick < 0.85) {
        e.fingers = 2;
    } else {
        e.fingers = 3;
    }
    return e;
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

Scenario::Scenario(ScenarioConfig config) : config_(config) {}

std::vector<ScenarioFinger> Scenario::fingersAt(std::int64_t ms) const {
    const Episode e = episodeAt(config_.seed, ms);
    const double width = config_.rxNum * config_.pitch;
    const double height = config_.txNum * config_.pitch;
    const double margin = config_.pitch * 0.6;
    // u and v are fractions of the panel, clamped and then kept a margin away from its edges. The
    // clamp is needed: a pinch centred at 0.35 with a spread of 0.4 can reach u = -0.05, which
    // lands on the margin. A pressure of 0 to 1 gives an area of 6 to 10 and a weight of 40 to
    // 100.
    const auto place = [&](double u, double v, std::uint8_t id, double pressure) {
        ScenarioFinger f;
        f.id = id;
        f.x = static_cast<std::uint16_t>(margin + clamp01(u) * (width - 2 * margin));
        f.y = static_cast<std::uint16_t>(margin + clamp01(v) * (height - 2 * margin));
        f.area = static_cast<std::uint8_t>(6 + 4 * pressure);
        f.weight = static_cast<std::uint8_t>(40 + 60 * pressure);
        return f;
    };
    // One fixed draw per k for the whole episode; the offset of 10 keeps these apart from key 1,
    // which chose the kind.
    const auto r = [&](int k) { return unit(config_.seed, static_cast<std::uint64_t>(e.index), 10 + k); };
    std::vector<ScenarioFinger> out;

    if (e.kind == Kind::Swipe) {
        const std::int64_t start = 300;
        // The finger is down for 300 <= t < 1000 and absent for the rest of the episode.
        if (e.t < start || e.t >= start + kSwipeMs) {
            return out;
        }
        const double s = static_cast<double>(e.t - start) / kSwipeMs;
        // Starts and ends slowly: s = 0.25 gives about 0.15 and s = 0.5 gives 0.5. A swipe to the
        // right runs from 0.1 towards 0.9.
        const double eased = 0.5 - 0.5 * std::cos(std::numbers::pi * s);
        // gestureAt() picks its code with the same draw, so the two must change together.
        const int dir = static_cast<int>(r(0) * 4);  // 0 right, 1 left, 2 down, 3 up
        const double across = 0.3 + 0.4 * r(1);
        const double along = dir == 0 || dir == 2 ? 0.1 + 0.8 * eased : 0.9 - 0.8 * eased;
        out.push_back(dir < 2 ? place(along, across, 0, 0.7) : place(across, along, 0, 0.7));
        return out;
    }

    if (e.kind == Kind::Pinch) {
        const std::int64_t start = 300;
        // 4000 - 600 - 1200 = 2200 ms; gestureAt() repeats this sum.
        const std::int64_t end = kEpisodeMs - kLiftedTailMs - 1200;
        if (e.t < start || e.t >= end) {
            return out;
        }
        const double s = static_cast<double>(e.t - start) / static_cast<double>(end - start);
        // The same test chooses the zoom code in gestureAt().
        const bool apart = r(0) < 0.5;
        const double spread = 0.08 + 0.32 * (apart ? s : 1.0 - s);
        const double angle = r(1) * std::numbers::pi;
        const double cx = 0.35 + 0.3 * r(2);
        const double cy = 0.35 + 0.3 * r(3);
        // The two fingers sit opposite each other about the centre, each at a distance of spread.
        out.push_back(place(cx + spread * std::cos(angle), cy + spread * std::sin(angle), 0, 0.6));
        out.push_back(place(cx - spread * std::cos(angle), cy - spread * std::sin(angle), 1, 0.6));
        return out;
    }

    for (int j = 0; j < e.fingers; ++j) {
        // Finger 0 is down from 200 to 3400 ms, finger 2 from 900 to 2700. All are up before the
        // episode ends, which leaves time to report an id as lifted before the next episode uses
        // it again.
        const std::int64_t down = 200 + j * kStaggerMs;
        const std::int64_t up = kEpisodeMs - kLiftedTailMs - j * kStaggerMs;
        if (e.t < down || e.t >= up) {
            continue;
        }
        // A Lissajous path through the finger's own part of the panel.
        const double t = static_cast<double>(e.t) / 1000.0;
        const double wx = 0.6 + 0.9 * r(20 + j);
        const double wy = 0.5 + 0.9 * r(30 + j);
        const double px = 2 * std::numbers::pi * r(40 + j);
        const double py = 2 * std::numbers::pi * r(50 + j);
        // Each finger keeps to a strip of its own: with two, the centres 0.25 and 0.75 and a swing
        // of 0.225 give 0.025 to 0.475 and 0.525 to 0.975.
        const double cx = (j + 0.5) / e.fingers;
        const double cy = 0.3 + 0.4 * r(60 + j);
        const double ax = 0.45 / e.fingers;
        const double u = cx + ax * std::sin(wx * t + px);
        const double v = cy + 0.28 * std::sin(wy * t + py);
        const double pressure = 0.5 + 0.5 * std::sin(1.3 * t + j);
        out.push_back(place(u, v, static_cast<std::uint8_t>(j), pressure));
    }
    return out;
}

std::uint8_t Scenario::gestureAt(std::int64_t ms) const {
    const Episode e = episodeAt(config_.seed, ms);
    const auto r = [&](int k) { return unit(config_.seed, static_cast<std::uint64_t>(e.index), 10 + k); };
    if (e.kind == Kind::Swipe) {
        const std::int64_t end = 300 + kSwipeMs;
        // The fingers are still down while the code shows: 850 to 999 ms for a swipe, 2050 to 2199
        // ms for a pinch.
        if (e.t >= end - kGestureShownMs && e.t < end) {
            static constexpr std::uint8_t codes[] = {gesture_code::kRight, gesture_code::kLeft,
                                                     gesture_code::kDown, gesture_code::kUp};
            return codes[static_cast<int>(r(0) * 4)];
        }
    } else if (e.kind == Kind::Pinch) {
        const std::int64_t end = kEpisodeMs - kLiftedTailMs - 1200;
        if (e.t >= end - kGestureShownMs && e.t < end) {
            return r(0) < 0.5 ? gesture_code::kZoomIn : gesture_code::kZoomOut;
        }
    }
    return gesture_code::kNone;
}

// Gives tx rows of rx values, or an empty frame if a size is not positive. The scatter's keys
// leave out the time, so a node keeps its level from frame to frame; t * 131 + c is unique per
// node while rx is at most 131.
std::vector<std::uint16_t> Scenario::baselineFrame(int tx, int rx) const {
    std::vector<std::uint16_t> out(static_cast<std::size_t>(std::max(tx, 0) * std::max(rx, 0)));
    for (int t = 0; t < tx; ++t) {
        for (int c = 0; c < rx; ++c) {
            const double u = (t + 0.5) / tx;
            const double v = (c + 0.5) / rx;
            // A gentle slope across the panel and a fixed scatter per node, as a real sensor has.
            const double level = config_.baseline + config_.baselineSpread * (0.6 * u - 0.4 * v) +
                                 0.25 * config_.baselineSpread *
                                     (unit(config_.seed, 7, static_cast<std::uint64_t>(t * 131 + c)) - 0.5);
            out[static_cast<std::size_t>(t * rx + c)] =
                static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
        }
    }
    return out;
}

std::vector<std::uint16_t> Scenario::rawFrame(std::int64_t ms, int tx, int rx) const {
    std::vector<std::uint16_t> out = baselineFrame(tx, rx);
    const auto fingers = fingersAt(ms);
    const double width = config_.rxNum * config_.pitch;
    const double height = config_.txNum * config_.pitch;
    const double sigma = config_.touchSigma;
    for (int t = 0; t < tx; ++t) {
        for (int c = 0; c < rx; ++c) {
            const double nx = (c + 0.5) / rx * width;
            const double ny = (t + 0.5) / tx * height;
            double level = out[static_cast<std::size_t>(t * rx + c)];
            // Fingers close together lift a node as much as the nearer one does, not more.
            double bump = 0;
            for (const auto& f : fingers) {
                // Distances are counted in nodes, so touchSigma is in nodes too.
                const double dx = (nx - f.x) / (width / rx);
                const double dy = (ny - f.y) / (height / tx);
                // A weight of 40 gives 0.76 of touchBump and 100 gives all of it; one sigma away,
                // about 0.61 of that is left.
                bump = std::max(bump, config_.touchBump * (0.6 + f.weight / 250.0) *
                                          std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
            }
            level += bump;
            const double n =
                unit(config_.seed, static_cast<std::uint64_t>(ms), static_cast<std::uint64_t>(t * 131 + c));
            // Lies between -noise and +noise. The key holds ms, so asking again for the same time
            // repeats the same noise.
            level += (2 * n - 1) * config_.noise;
            out[static_cast<std::size_t>(t * rx + c)] =
                static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
        }
    }
    return out;
}

std::vector<std::uint16_t> Scenario::selfCapFrame(std::int64_t ms, int channels) const {
    std::vector<std::uint16_t> out(static_cast<std::size_t>(std::max(channels, 0)));
    // The x channels come first and y takes the extra one of an odd count: 7 makes 3 and 4.
    const int xs = channels / 2;
    const int ys = channels - xs;
    const auto fingers = fingersAt(ms);
    for (int k = 0; k < channels; ++k) {
        const bool alongX = k < xs;
        const int n = alongX ? xs : ys;
        const int i = alongX ? k : k - xs;
        const double span = alongX ? config_.rxNum * config_.pitch : config_.txNum * config_.pitch;
        const double centre = (i + 0.5) / n * span;
        double level = config_.baseline + 0.2 * config_.baselineSpread *
                                              (unit(config_.seed, 9, static_cast<std::uint64_t>(k)) - 0.5);
        for (const auto& f : fingers) {
            const double d = (centre - (alongX ? f.x : f.y)) / (span / n);
            // The bumps of several fingers add up here, while rawFrame() keeps only the largest.
            level += config_.touchBump * std::exp(-d * d / 1.2);
        }
        level +=
            (2 * unit(config_.seed, static_cast<std::uint64_t>(ms), 5000 + static_cast<std::uint64_t>(k)) -
             1) *
            config_.noise;
        // The clamp has to come before the cast, since casting a double outside the 16-bit range
        // is undefined.
        out[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
    }
    return out;
}

std::shared_ptr<const Scenario> defaultScenario() {
    // Built on the first call, which the language guards against concurrent callers, and then
    // shared by all of them.
    static const auto scenario = std::make_shared<const Scenario>();
    return scenario;
}

}  // namespace sim
