/*
 * Carries out the self-capacitance register work: reading and writing Ci trims, applying a list
 * choice and reading the chip's configuration. The looped operations send one register at a time
 * through Read or Write and count each status in an AccessRun, whose stop ends the loop and
 * becomes the message returned. A single Ci write goes straight to the engine and returns its
 * status instead. Ci values land in the engine's state under WithState, while GetFwConfig hands
 * its result back in a struct and leaves the state alone.
 */
#include "rawdata/scap/SCapOps.h"

#include "core/AccessRun.h"
#include "platform/Clock.h"
#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/model/TrimEntry.h"

#include <algorithm>

namespace rawdata {

namespace {

// Together 127 entries. The second set is stored right behind the first, so its read j lands in
// entry 64 + j, the last one in entry 126.
constexpr int kFirstSet = 64;
constexpr int kSecondSet = 63;

}  // namespace

bool SCapCountsFit(int channels, int keys) {
    return channels >= 0 && keys >= 0 && channels + keys <= kSCapMaxChannels;
}

// Publishing comes first, so that the callback draws the state just set. The callback may be
// empty.
void SCapOps::Show() {
    engine_.Publish();
    if (showNow_) {
        showNow_();
    }
}

// A read takes its operation pair from the variant alone, whereas a write carries its pair in
// w.second.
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

std::string SCapOps::ReadCi(int variant, int ciMode) {
    const bool firstOnly = ciMode == 1;
    const int planned = firstOnly ? kFirstSet : kFirstSet + kSecondSet;
    RawDataEngine::Pause pause(engine_, kSCapAccessPause);
    pause.RestoreTo(0);
    engine_.WithState([&](RawDataState& s) {
        s.statusText = kGetCiText;
        s.progress = {true, planned, 0};
        // Ci mode 1 clears only the entries it is about to read, so entries 64 and up keep what an
        // earlier full read left there.
        std::fill_n(s.scap.ci.begin(), firstOnly ? kFirstSet : s.scap.ci.size(), 0);
    });
    Show();
    AccessRun run;
    // One read into its entry (kept 0 when it fails), then the progress position. False once the
    // link is down.
    const auto take = [&](std::size_t entry, std::uint8_t reg) {
        std::uint8_t value = 0;
        const CommStatus st = Read(variant, reg, value);
        if (st == comm_status::kOk) {
            engine_.WithState([&](RawDataState& s) { s.scap.ci[entry] = value; });
        }
        // A failed read with the link still up returns true here, so the progress bar moves on
        // past it.
        return run.Count(st);
    };
    const auto progress = [&](int position) {
        engine_.WithState([&](RawDataState& s) { s.progress.position = position; });
        Show();
    };
    for (int i = 0; i < kFirstSet && !run.Stopped(); ++i) {
        if (take(static_cast<std::size_t>(i), SCapCiRegister(variant, i))) {
            platform::delayMs(kCiReadGapMs);
            progress(i + 1);
        }
    }
    if (!firstOnly) {
        for (int j = 0; j < kSecondSet && !run.Stopped(); ++j) {
            platform::delayMs(kCiSecondReadGapMs);
            if (take(static_cast<std::size_t>(kFirstSet + j), SCapCiSecondRegister(variant, j))) {
                platform::delayMs(kCiSecondReadGapMs);
                progress(kFirstSet + 1 + j);
            }
        }
    }
    // Runs after a stopped link as well, so the bar and the text never outlast the reads.
    engine_.WithState([](RawDataState& s) {
        s.progress.visible = false;
        s.statusText.clear();
    });
    Show();
    return run.Stopped() ? run.FailureText("Get CI", planned) : std::string();
}

CommStatus SCapOps::WriteCi(int variant, int slot, std::string_view text) {
    // Checked before anything else, because slot indexes the Ci table and is then narrowed to a
    // byte.
    if (slot < 0 || slot >= kMaxSCapValues) {
        return comm_status::kInvalidParameter;
    }
    const std::uint8_t value = TrimFromText(text, 255);
    // The table takes the value before the chip does and keeps it even when the write fails; only
    // the returned status tells the difference.
    engine_.WithState([&](RawDataState& s) { s.scap.ci[static_cast<std::size_t>(slot)] = value; });
    const RawDataEngine::Pause pause(engine_, kCiWritePause);
    const auto channel = static_cast<std::uint8_t>(slot);
    return engine_.ChipCall([&](CComm& c) {
        return variant == 1 ? c.WriteSCapChannel2(channel, value) : c.WriteSCapChannel(channel, value, true);
    });
}

std::string SCapOps::ApplySetting(int variant, SCapSetting setting, int index, int channels) {
    const auto writes = SCapSettingWrites(variant, setting, index, channels);
    AccessRun run;
    const auto writeAll = [&](bool paused) {
        for (const SCapRegWrite& w : writes) {
            if (!run.Count(Write(w, paused))) {
                break;
            }
        }
    };
    // Only "Cf:" holds the acquisition. Variant 0 with 10 channels makes five register writes for
    // it, all inside the one pause.
    if (setting != SCapSetting::Cf) {
        writeAll(false);
    } else {
        RawDataEngine::Pause pause(engine_, kSCapAccessPause);
        pause.RestoreTo(0);
        writeAll(true);
    }
    return run.Stopped() ? run.FailureText("Write settings", static_cast<int>(writes.size())) : std::string();
}

SCapOps::FwConfig SCapOps::GetFwConfig(int variant, int channels, int keys,
                                       const SCapChannelNumbers& numbers) {
    FwConfig out;
    out.numbers = numbers;
    RawDataEngine::Pause pause(engine_, kSCapAccessPause);
    pause.RestoreTo(0);
    AccessRun run;
    const auto fields = SCapFwConfigReads(variant);
    for (const SCapFieldRead& r : fields) {
        std::uint8_t value = 0;
        const CommStatus st = Read(variant, r.reg, value);
        if (!run.Count(st)) {
            break;
        }
        // The read failed but the link still answers: the field stays empty and the next one is
        // tried.
        if (st != comm_status::kOk) {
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
    // Variant 0 has no key count register among its reads, so only its channels are tested. In
    // variant 1, 40 channels and 30 keys make 70, and both counts are dropped together.
    const int newKeys = variant == 1 ? out[SCapField::Keys].value_or(keys) : 0;
    if (!SCapCountsFit(newChannels, newKeys)) {
        out[SCapField::Channels].reset();
        out[SCapField::Keys].reset();
        out.unlistable = true;
    }
    // The counts are looked up again because they may just have been dropped. Variant 0 adds the
    // caller's keys here, so 60 channels and 10 keys give 70, which is capped to the 64 table
    // entries.
    const int total = std::min(out[SCapField::Channels].value_or(channels) +
                                   (variant == 1 ? out[SCapField::Keys].value_or(keys) : keys),
                               kMaxSCapValues);
    for (int i = 0; i < total && !run.Stopped(); ++i) {
        std::uint8_t value = 0;
        const CommStatus st = Read(variant, SCapChannelNumberRegister(variant, i), value);
        run.Count(st);
        if (st == comm_status::kOk) {
            out.numbers[static_cast<std::size_t>(i)] = value;
        }
    }
    // The planned total is the 7 or 9 field reads plus the table reads, also when the link went
    // down before the table was begun.
    if (run.Stopped()) {
        out.linkDown = run.FailureText("Get FW Config", static_cast<int>(std::size(fields)) + total);
    }
    return out;
}

}  // namespace rawdata
