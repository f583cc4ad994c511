#pragma once

#include "hidbridge/CommStatus.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// The wake-up test: a number of sleep-and-wake cycles of the chip, one line each in
// WakeUpTestResult.txt. In a cycle the chip must answer a read of the probe register, is told to
// sleep, must then stop answering, and is woken by a reset pulse:
//
//   wait 80 ms; read the probe register (value, or 0); go := the read succeeded, else the previous
//   cycle's verdict; wait 100 ms; when go: write the sleep value, go := that succeeded; wait 100 ms;
//   when go: read the probe again, its status is the code and the cycle passes when it failed;
//   otherwise code 0 and the cycle fails; the wake pulse; the line; wait 80 ms.
//
// So a cycle takes at least 360 ms plus its bus operations.

inline constexpr const char* kWakeUpResultFileName = "WakeUpTestResult.txt";
inline constexpr int kWakeUpFirstWaitMs = 80;
inline constexpr int kWakeUpSleepWaitMs = 100;
inline constexpr int kWakeUpSilenceWaitMs = 100;
inline constexpr int kWakeUpLastWaitMs = 80;

// The chip as the test sees it. Each call is one access; nullopt when it could not be made because
// another operation holds the link.
class WakeUpLink {
public:
    virtual ~WakeUpLink() = default;
    virtual std::optional<CommStatus> ReadReg(std::uint8_t reg, std::uint8_t* value) = 0;
    virtual std::optional<CommStatus> WriteReg(std::uint8_t reg, std::uint8_t value) = 0;
    // The reset pulse on the board's pins that wakes the chip; false when the link was busy.
    virtual bool WakePulse() = 0;
};

// One cycle's line: "Test Number:%d Addr:0x%x Data:0x%x Return code:%x" then "  Pass.\r\n" or
// "  NG.\r\n".
std::string WakeUpLine(int cycle, std::uint8_t reg, std::uint8_t value, CommStatus code, bool pass);

// The cycle count as the operator typed it: the number at its front, 0 when there is none.
int WakeUpCount(std::string_view text);

struct WakeUpRun {
    std::string countText;         // box 1070 at the start; empty: nothing runs
    std::filesystem::path folder;  // where the result file goes
};

struct WakeUpOutcome {
    enum class End {
        NoCount,         // the count box was empty: no file touched
        FileNotCreated,  // the result file could not be created
        FileNotWritten,  // writing or putting the result file in place failed; the old file stays
        Finished,        // every cycle ran, or a stop request ended the run after a cycle
        LinkBusy,        // another operation held the link: the run ended before the cycle it hit
        Abandoned,       // the run was abandoned in the middle of a cycle (the page is going)
    };
    End end = End::NoCount;
    int count = 0;               // the cycles asked for
    int cycles = 0;              // the cycles logged
    std::filesystem::path path;  // the result file
};

struct WakeUpControl {
    // Set by the operator's stop: the run ends after the cycle in progress.
    const std::atomic<bool>* stopAfterCycle = nullptr;
    // Requested when the run must end at once: every wait ends, the cycle in progress is dropped.
    std::stop_token abandon;
    // Before each cycle: cycles done, cycles asked for.
    std::function<void(int done, int total)> progress;
};

// Runs the test. Every wait goes through the process clock. The result file replaces the old one
// only once the run ends (finished, stopped, link busy or abandoned), holding the cycles done; it
// is never written when the destination is not a regular file.
WakeUpOutcome RunWakeUpTest(const WakeUpRun& run, WakeUpLink& link, const WakeUpControl& control);
