#pragma once

#include <chrono>
#include <cstdint>

namespace rawdata {

// The waits and periods of the acquisition.

// The tick's period: one frame of nTx row reads fits into it (15 ms a row); a self-capacitance
// frame is one read every 20 ms.
constexpr std::chrono::milliseconds AcquisitionPeriod(std::uint32_t chipClass, std::uint32_t txCount) {
    return chipClass == 1 ? std::chrono::milliseconds(20) : std::chrono::milliseconds(15 * txCount);
}

// The pause before a chip operation talks to the chip while the acquisition may run: long enough
// for a running tick to end; the paged chips of class 2 take longer.
constexpr int PauseWaitMs(std::uint32_t chipClass) {
    return chipClass == 2 ? 1200 : 500;
}

// Activation: the chip's settling time after the factory-mode entry, and the board's write-read
// delays while the page reads raw data and after it stops.
inline constexpr int kActivationSettleMs = 150;
inline constexpr std::uint16_t kActiveWriteReadDelay = 300;
inline constexpr std::uint16_t kIdleWriteReadDelay = 100;
// Deactivation: the time a tick that already began is given before the timer is stopped.
inline constexpr int kDeactivationDrainMs = 300;
// Frames averaged by a base refresh, and by the synchronous base calculation.
inline constexpr int kBaseFrames = 8;

}  // namespace rawdata
