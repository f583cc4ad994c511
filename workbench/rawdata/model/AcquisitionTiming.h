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

// Activation: the chip's settling time after the factory-mode entry, and the board's write-read
// delays while the page reads raw data and after it stops.
inline constexpr int kActivationSettleMs = 150;
inline constexpr std::uint16_t kActiveWriteReadDelay = 300;
inline constexpr std::uint16_t kIdleWriteReadDelay = 100;
// Frames averaged by a base refresh, and by the synchronous base calculation.
inline constexpr int kBaseFrames = 8;

}  // namespace rawdata
