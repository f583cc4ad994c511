#pragma once

#include <span>

// Integer values of the profile section "ChipConf", under the organisation "Corvana-Quorel" and
// the program's name.

// Keys of the section that more than one part of the workbench reads or writes: the chip settings
// the configuration page stores when it closes and the firmware build window starts from; the node
// a recording of one node follows (the configuration window, its application page, the recording
// and the chart).
namespace chipconf {
inline constexpr const char* kChipVer = "ChipVer";
inline constexpr const char* kChipVol = "ChipVol";
inline constexpr const char* kGain = "Gain";
inline constexpr const char* kTxNum = "TxNum";
inline constexpr const char* kRxNum = "RxNum";
inline constexpr const char* kTxNode = "TxNode";
inline constexpr const char* kRxNode = "RxNode";
}  // namespace chipconf

// The stored value of key, or def when it is missing or not a number.
int ReadChipConfInt(const char* key, int def);
void WriteChipConfInt(const char* key, int value);

// Several values at once: the profile file is written once, not once per value.
struct ChipConfValue {
    const char* key;
    int value;
};
void WriteChipConfInts(std::span<const ChipConfValue> values);
