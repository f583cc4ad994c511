/*
 * Runs the sleep-and-wake cycles one after another and collects a line for each in an atomic file
 * that is committed after the loop. RunWakeUpTest owns the file, the cycle count and the verdict;
 * runCycle does the chip accesses and either returns a line or sets the reason the run ends. The
 * verdict is passed by reference because a cycle whose first read fails falls back on the one
 * before it.
 */
#include "tools/regedit/WakeUpTest.h"

#include "chip/ChipConstants.h"
#include "core/NumberText.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

#include <cstdio>

namespace {

using End = WakeUpOutcome::End;

// One cycle; nullopt when it did not complete (abandoned or the link busy), with why in end.
std::optional<std::string> runCycle(int cycle, bool& pass, WakeUpLink& link, const std::stop_token& abandon,
                                    End& end) {
    std::uint8_t value = 0;
    const auto first = link.ReadReg(chip::kWakeProbeRegister, &value);
    if (!first) {
        end = End::LinkBusy;
        return std::nullopt;
    }
    // A failed first read does not fail the cycle by itself: after a passed cycle the sleep write
    // is still tried, while in cycle 1 pass starts false, so the write is skipped and the line
    // reads code 0, NG.
    bool go = *first == 0 ? true : pass;
    // Copied now because the second probe read reuses value, and the line must show what the chip
    // held before sleeping.
    const std::uint8_t shown = value;

    if (!platform::delayMs(kWakeUpSleepWaitMs, abandon)) {
        end = End::Abandoned;
        return std::nullopt;
    }
    if (go) {
        const auto slept = link.WriteReg(chip::kSleepRegister, chip::kSleepValue);
        if (!slept) {
            end = End::LinkBusy;
            return std::nullopt;
        }
        go = *slept == 0;
    }

    if (!platform::delayMs(kWakeUpSilenceWaitMs, abandon)) {
        end = End::Abandoned;
        return std::nullopt;
    }
    CommStatus code = 0;
    if (go) {
        const auto last = link.ReadReg(chip::kWakeProbeRegister, &value);
        if (!last) {
            end = End::LinkBusy;
            return std::nullopt;
        }
        code = *last;
        // The sense is inverted here: an error status means the chip is silent, so it sleeps and
        // passes, while status 0 means it still answers and fails.
        pass = code != 0;
    } else {
        pass = false;
    }
    // Sent on both branches, so a chip that did fall asleep is woken before the next cycle probes
    // it.
    if (!link.WakePulse()) {
        end = End::LinkBusy;
        return std::nullopt;
    }
    return WakeUpLine(cycle, chip::kWakeProbeRegister, shown, code, pass);
}

}  // namespace

std::string WakeUpLine(int cycle, std::uint8_t reg, std::uint8_t value, CommStatus code, bool pass) {
    // With 11 characters of cycle number and 8 hex digits of code the line takes 73 characters
    // plus the terminator.
    char line[96];
    std::snprintf(line, sizeof line, "Test Number:%d Addr:0x%x Data:0x%x Return code:%x%s", cycle, reg, value,
                  code, pass ? "  Pass.\r\n" : "  NG.\r\n");
    return line;
}

int WakeUpCount(std::string_view text) {
    return ScanDecimal(text).value_or(0);
}

WakeUpOutcome RunWakeUpTest(const WakeUpRun& run, WakeUpLink& link, const WakeUpControl& control) {
    WakeUpOutcome outcome;
    if (run.countText.empty()) {
        return outcome;
    }
    outcome.count = WakeUpCount(run.countText);
    outcome.path = run.folder / kWakeUpResultFileName;

    platform::AtomicFile file(outcome.path);
    if (!file.open().ok()) {
        outcome.end = End::FileNotCreated;
        return outcome;
    }
    const auto stopAsked = [&] {
        return control.stopAfterCycle != nullptr && control.stopAfterCycle->load();
    };
    End end = End::Finished;
    bool pass = false;
    bool written = true;
    for (int i = 0; i < outcome.count && !stopAsked(); ++i) {
        if (!platform::delayMs(kWakeUpFirstWaitMs, control.abandon)) {
            end = End::Abandoned;
            break;
        }
        if (control.progress) {
            control.progress(i, outcome.count);
        }
        const std::optional<std::string> line = runCycle(i + 1, pass, link, control.abandon, end);
        if (!line) {
            break;
        }
        // After one failed write the short circuit skips the later writes, though the cycles
        // themselves go on.
        written = written && file.write(*line).ok();
        ++outcome.cycles;
        if (!platform::delayMs(kWakeUpLastWaitMs, control.abandon)) {
            end = End::Abandoned;
            break;
        }
    }
    // Reached after every way out of the loop, so a busy link or an abandoned run still commits
    // its lines. A file failure outranks the reason in end. A count of 0 commits a file with no
    // lines and ends as Finished.
    outcome.end = written && file.commit().ok() ? end : End::FileNotWritten;
    return outcome;
}
