#pragma once

#include "core/ChipConfProfile.h"

#include <array>

namespace rawdata {

// The keys of the "ChipConf" profile section that the configuration window reads when it is built
// (in this order, with these defaults) and writes when it is destroyed (in this order).

struct ChipConfKey {
    const char* key;
    int def;
};

inline constexpr std::array<ChipConfKey, 16> kChipConfStartKeys{{
    {chipconf::kChipVer, 4},
    {chipconf::kChipVol, 0},
    {"StartRxNo", 1},
    {chipconf::kGain, 7},
    {chipconf::kTxNum, 15},
    {chipconf::kRxNum, 10},
    {"m_RawDataMin", 7000},
    {"m_RawDataMax", 9500},
    {"m_DifferDataMin", -20},
    {"m_DifferDataMax", 200},
    {"m_RawDataRange", 90},
    {"m_DifferDataRange", 90},
    {chipconf::kTxNode, 0},
    {chipconf::kRxNode, 0},
    {"TouchMax", 8},
    {"m_MinDiffToShow", 0},
}};

// "StartRxNo", "TxNode", "RxNode" and "TouchMax" are written elsewhere (or not at all);
// "m_MinDiffToShow" is always written as 0, so the differ-maximum hold is off at the next start.
inline constexpr std::array<const char*, 12> kChipConfDestroyKeys{{
    chipconf::kChipVer,
    chipconf::kChipVol,
    chipconf::kGain,
    chipconf::kTxNum,
    chipconf::kRxNum,
    "m_RawDataMin",
    "m_RawDataMax",
    "m_DifferDataMin",
    "m_DifferDataMax",
    "m_RawDataRange",
    "m_DifferDataRange",
    "m_MinDiffToShow",
}};

}  // namespace rawdata
