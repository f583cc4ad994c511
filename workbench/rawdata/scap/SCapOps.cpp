#include "rawdata/scap/SCapOps.h"

#include "platform/Clock.h"
#include "rawdata/model/TrimEntry.h"

#include <algorithm>

namespace rawdata {

namespace {

constexpr int kFirstSet = 64;
constexpr int kSecondSet = 63;

}  // namespace

bool SCapCountsFit(int channels, int keys) {
    return channels >= 0 && keys >= 0 && channels + keys <= kSCapMaxChannels;
}

void SCapOps::Show() {
    engine_.Publish();
    if (showNow_) {
        showNow_();
    }
}

CommStatus SCapOps::Read(int variant, std::uint8_t reg, std::uint8_t& value) {
    return engine_.ChipCall(
        [&](CComm& c) { return variant == 1 ? c.ReadSCapReg2(reg, &value) : c.ReadSCapReg(reg, &value); });
}

CommStatus SCapOps::Write(const SCapRegWrite& w, bool paused) {
    const auto op = [&](CComm& c) {
        return w.second ? c.WriteSCapReg2(w.reg, w.value) : c.WriteSCapReg(w.reg, w.value);
    };
    return paused ? engine_.ChipCall(op) : engine_.ChipWrite(op);
}

void SCapOps::ReadCi(int variant, int ciMode) {
    const bool firstOnly = ciMode == 1;
    RawDataEngine::Pause pause(engine_);
    pause.RestoreTo(0);
    engine_.WithState([&](RawDataState& s) {
        s.statusText = kGetCiText;
        s.progress = {true, firstOnly ? kFirstSet : kFirstSet + kSecondSet, 0};
        std::fill_n(s.scap.ci.begin(), firstOnly ? kFirstSet : s.scap.ci.size(), 0);
    });
    Show();
    // One read into its entry (kept 0 when it fails), then the progress position.
    const auto take = [&](std::size_t entry, std::uint8_t reg) {
        std::uint8_t value = 0;
        if (Read(variant, reg, value) == comm_status::kOk) {
            engine_.WithState([&](RawDataState& s) { s.scap.ci[entry] = value; });
        }
    };
    const auto progress = [&](int position) {
        engine_.WithState([&](RawDataState& s) { s.progress.position = position; });
        Show();
    };
    for (int i = 0; i < kFirstSet; ++i) {
        take(static_cast<std::size_t>(i), SCapCiRegister(variant, i));
        platform::delayMs(kCiReadGapMs);
        progress(i + 1);
    }
    if (!firstOnly) {
        for (int j = 0; j < kSecondSet; ++j) {
            platform::delayMs(kCiSecondReadGapMs);
            take(static_cast<std::size_t>(kFirstSet + j), SCapCiSecondRegister(variant, j));
            platform::delayMs(kCiSecondReadGapMs);
            progress(kFirstSet + 1 + j);
        }
    }
    engine_.WithState([](RawDataState& s) {
        s.progress.visible = false;
        s.statusText.clear();
    });
    Show();
}

CommStatus SCapOps::WriteCi(int variant, int slot, std::string_view text) {
    if (slot < 0 || slot >= kMaxSCapValues) {
        return comm_status::kInvalidParameter;
    }
    const std::uint8_t value = TrimFromText(text, 255);
    engine_.WithState([&](RawDataState& s) { s.scap.ci[static_cast<std::size_t>(slot)] = value; });
    const RawDataEngine::Pause pause(engine_);
    const auto channel = static_cast<std::uint8_t>(slot);
    return engine_.ChipCall([&](CComm& c) {
        return variant == 1 ? c.WriteSCapChannel2(channel, value) : c.WriteSCapChannel(channel, value, true);
    });
}

void SCapOps::ApplySetting(int variant, SCapSetting setting, int index, int channels) {
    const auto writes = SCapSettingWrites(variant, setting, index, channels);
    if (setting != SCapSetting::Cf) {
        for (const SCapRegWrite& w : writes) {
            Write(w, false);
        }
        return;
    }
    RawDataEngine::Pause pause(engine_);
    pause.RestoreTo(0);
    for (const SCapRegWrite& w : writes) {
        Write(w, true);
    }
}

SCapOps::FwConfig SCapOps::GetFwConfig(int variant, int channels, int keys,
                                       const SCapChannelNumbers& numbers) {
    FwConfig out;
    out.numbers = numbers;
    RawDataEngine::Pause pause(engine_);
    pause.RestoreTo(0);
    for (const SCapFieldRead& r : SCapFwConfigReads(variant)) {
        std::uint8_t value = 0;
        if (Read(variant, r.reg, value) != comm_status::kOk) {
            continue;
        }
        const auto index = SCapListIndexOfRead(variant, r.field, value);
        if (!index) {
            out.unlistable = true;
            continue;
        }
        out[r.field] = index;
    }
    // Counts that would make more than 64 values are not taken.
    const int newChannels = out[SCapField::Channels].value_or(channels);
    const int newKeys = variant == 1 ? out[SCapField::Keys].value_or(keys) : 0;
    if (!SCapCountsFit(newChannels, newKeys)) {
        out[SCapField::Channels].reset();
        out[SCapField::Keys].reset();
        out.unlistable = true;
    }
    const int total = std::min(out[SCapField::Channels].value_or(channels) +
                                   (variant == 1 ? out[SCapField::Keys].value_or(keys) : keys),
                               kMaxSCapValues);
    for (int i = 0; i < total; ++i) {
        std::uint8_t value = 0;
        if (Read(variant, SCapChannelNumberRegister(variant, i), value) == comm_status::kOk) {
            out.numbers[static_cast<std::size_t>(i)] = value;
        }
    }
    return out;
}

}  // namespace rawdata
