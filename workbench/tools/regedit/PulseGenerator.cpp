/*
 * Produces a two-level pulse train from a periodic tick. Box texts are first checked and merged
 * into a settings copy, which Start stores before it starts the timer. From then on Tick alone
 * moves the phase and its countdown, asking for a new length whenever the pin has changed.
 * Settings pass between callers and tick under a mutex; phase and countdown are atomics, so they
 * can be read while the timer runs.
 */
#include "tools/regedit/PulseGenerator.h"

#include "core/NumberText.h"

#include <memory>
#include <random>
#include <utility>

namespace {

// A box's number of milliseconds: nullopt for no number or a negative one.
std::optional<std::uint32_t> readMs(std::string_view text) {
    const std::optional<int> value = ScanDecimal(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

PulseGenerator::RandomSource defaultRandom() {
    // The engine sits behind a shared pointer so that copies of the returned function advance one
    // common sequence; the mask keeps the low 15 bits, 0 to 32767.
    auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
    return [engine] { return static_cast<unsigned>((*engine)() & 0x7FFF); };
}

}  // namespace

PulseSettingsRead ReadPulseBoxes(const PulseBoxes& boxes, const PulseSettings& current) {
    // On a result other than Ready the settings may be partly overwritten, for example a new high
    // minimum beside the old low one, so they are meant to be used with Ready alone.
    PulseSettingsRead read{PulseSettingsRead::Result::Empty, current};
    PulseSettings& s = read.settings;
    const auto take = [&](std::string_view text, std::uint32_t& into) {
        if (text.empty()) {
            return PulseSettingsRead::Result::Empty;
        }
        const auto ms = readMs(text);
        if (!ms) {
            return PulseSettingsRead::Result::Invalid;
        }
        into = *ms;
        return PulseSettingsRead::Result::Ready;
    };
    for (const auto& [text, into] :
         {std::pair{boxes.highMin, &s.highMinMs}, std::pair{boxes.lowMin, &s.lowMinMs}}) {
        read.result = take(text, *into);
        if (read.result != PulseSettingsRead::Result::Ready) {
            return read;
        }
    }
    // Without random pulses the maximum boxes are not looked at, and the maxima in force stay as
    // they are.
    s.random = boxes.random;
    if (s.random) {
        for (const auto& [text, into] :
             {std::pair{boxes.highMax, &s.highMaxMs}, std::pair{boxes.lowMax, &s.lowMaxMs}}) {
            read.result = take(text, *into);
            if (read.result != PulseSettingsRead::Result::Ready) {
                return read;
            }
        }
        if (s.highMaxMs < s.highMinMs || s.lowMaxMs < s.lowMinMs) {
            read.result = PulseSettingsRead::Result::Invalid;
        }
    }
    return read;
}

std::uint32_t PulsePhaseMs(std::uint32_t minMs, std::uint32_t maxMs, bool random, unsigned r) {
    if (!random || maxMs <= minMs) {
        return minMs;
    }
    // With 120, 150 and r = 45 the remainder is 15 and the phase 135 ms; the maximum itself is not
    // reached. The test above also keeps the divisor from being zero.
    return minMs + static_cast<std::uint32_t>(r % (maxMs - minMs));
}

PulseGenerator::PulseGenerator(platform::TickTimer& timer, PinDriver drive, RandomSource random)
    : m_timer(timer), m_drive(std::move(drive)), m_random(random ? std::move(random) : defaultRandom()) {}

PulseGenerator::~PulseGenerator() {
    // The timer's callback holds this object's address, so the ticks must end before the members
    // go away.
    Stop();
}

bool PulseGenerator::Start(const PulseSettings& settings) {
    // Checked before the settings are stored, so a refused second start leaves the running pulse's
    // settings alone.
    if (m_timer.running()) {
        return false;
    }
    {
        std::lock_guard lock(m_settingsMutex);
        m_settings = settings;
    }
    return m_timer.start(kTick, [this] { Tick(); });
}

void PulseGenerator::Stop() {
    m_timer.stop();
}

bool PulseGenerator::Running() const {
    return m_timer.running();
}

PulseSettings PulseGenerator::Settings() const {
    std::lock_guard lock(m_settingsMutex);
    return m_settings;
}

std::uint32_t PulseGenerator::NextPhaseMs(bool high) {
    const PulseSettings s = Settings();
    const unsigned r = s.random ? m_random() : 0;
    return high ? PulsePhaseMs(s.highMinMs, s.highMaxMs, s.random, r)
                : PulsePhaseMs(s.lowMinMs, s.lowMaxMs, s.random, r);
}

void PulseGenerator::Tick() {
    const std::uint32_t left = m_nPulseCountdown.load();
    if (left != 0) {
        m_nPulseCountdown.store(left - 1);
        return;
    }
    const bool high = !m_bPulseHigh.load();
    if (!m_drive(high)) {
        // The countdown is still 0 here, so the next tick comes straight back to this attempt.
        return;
    }
    m_bPulseHigh.store(high);
    m_nPulseCountdown.store(NextPhaseMs(high));
}
