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

// The chip's own time between the stop flag being set and the window's next access to the chip,
// when a chip operation pauses the acquisition (RawDataEngine::Pause). Each wait is counted from
// the moment the operation sets the flag, whether or not the acquisition runs.
//
// A chip operation of the configuration window: a setting, the chip's calibration and its store,
// "Get Conf All", the Tx order, a trim typed into a grid, a configuration file's trims, the base
// of a differ recording. The paged chips of class 2 take longer.
constexpr std::chrono::milliseconds ChipOperationPause(std::uint32_t chipClass) {
    return chipClass == 2 ? std::chrono::milliseconds(1200) : std::chrono::milliseconds(500);
}
// A bank's Rx trim, whatever the chip class.
inline constexpr std::chrono::milliseconds kBankRxTrimPause{1200};
// The self-capacitance reads (Ci trims, CF factor, "Get FW Config") and the "Cf:" write.
inline constexpr std::chrono::milliseconds kSCapAccessPause{100};
// A Ci trim typed into the self-capacitance raw grid.
inline constexpr std::chrono::milliseconds kCiWritePause{500};
// Before the ADC capture dialog opens.
inline constexpr std::chrono::milliseconds kAdcCapturePause{1000};

// Activation: the chip's settling time after the factory-mode entry, and the board's write-read
// delays while the page reads raw data and after it stops.
inline constexpr int kActivationSettleMs = 150;
inline constexpr std::uint16_t kActiveWriteReadDelay = 300;
inline constexpr std::uint16_t kIdleWriteReadDelay = 100;
// Frames averaged by a base refresh, and by the synchronous base calculation.
inline constexpr int kBaseFrames = 8;

}  // namespace rawdata
