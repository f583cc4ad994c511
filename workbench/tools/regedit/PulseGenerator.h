#pragma once

#include "platform/PeriodicTimer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

// The register page's pulse generator: a square wave on one of the board's chip-control pins,
// driven by a 1 ms tick. A phase given N ms lasts N + 1 ticks: the tick that changes the phase sets
// its countdown to N, the next N ticks count it down and the one after changes the phase again.
// With random pulses each phase gets min + (r mod (max - min)) ms, r from 0 to 32767, drawn when the
// phase begins; a range with max = min gives min.
//
// The phase and its countdown outlive a stop: a new start goes on from where the last one stood
// (high with nothing left at first, so the first tick starts a low phase).

struct PulseSettings {
    std::uint32_t highMinMs = 120;  // box 1154
    std::uint32_t highMaxMs = 150;  // box 1156, used for random pulses only
    std::uint32_t lowMinMs = 100;   // box 1155
    std::uint32_t lowMaxMs = 150;   // box 1157, used for random pulses only
    bool random = false;            // check box 1091

    bool operator==(const PulseSettings&) const = default;
};

// The texts of the generator's boxes when it is started.
struct PulseBoxes {
    std::string_view highMin;
    std::string_view lowMin;
    std::string_view highMax;
    std::string_view lowMax;
    bool random = false;
};

struct PulseSettingsRead {
    enum class Result {
        Ready,    // settings hold what to run
        Empty,    // a box that is needed was empty: nothing happens
        Invalid,  // "The parameters input is invalid!"
    };
    Result result = Result::Empty;
    PulseSettings settings;
};

inline constexpr const char* kPulseParametersInvalid = "The parameters input is invalid!";

// Reads the boxes over the settings in force: an empty box needed stops the read; a box that holds
// no number, a negative one, or a random maximum below its minimum is invalid.
PulseSettingsRead ReadPulseBoxes(const PulseBoxes& boxes, const PulseSettings& current);

// A phase's length: min, or for random pulses min + (r mod (max - min)); min when max <= min.
std::uint32_t PulsePhaseMs(std::uint32_t minMs, std::uint32_t maxMs, bool random, unsigned r);

class PulseGenerator {
public:
    // Sets the pin: high or low phase. False when the link could not be had: the phase does not
    // change, and the next tick tries again.
    using PinDriver = std::function<bool(bool high)>;
    // 0 to 32767, as the C library's generator gives.
    using RandomSource = std::function<unsigned()>;

    static constexpr std::chrono::milliseconds kTick{1};

    PulseGenerator(platform::TickTimer& timer, PinDriver drive, RandomSource random = {});
    // Stops the ticks; none runs afterwards.
    ~PulseGenerator();
    PulseGenerator(const PulseGenerator&) = delete;
    PulseGenerator& operator=(const PulseGenerator&) = delete;

    // Starts the tick with these settings. False when it runs already or the timer refused.
    bool Start(const PulseSettings& settings);
    // Stops the tick; returns once no tick runs.
    void Stop();
    bool Running() const;

    // One tick of the timer.
    void Tick();

    bool High() const { return m_bPulseHigh.load(); }
    std::uint32_t Countdown() const { return m_nPulseCountdown.load(); }
    PulseSettings Settings() const;

private:
    std::uint32_t NextPhaseMs(bool high);

    platform::TickTimer& m_timer;
    PinDriver m_drive;
    RandomSource m_random;
    mutable std::mutex m_settingsMutex;
    PulseSettings m_settings;
    std::atomic<std::uint32_t> m_nPulseCountdown{0};
    std::atomic<bool> m_bPulseHigh{true};
};
