#pragma once

#include "rawdata/bank/BankTrimState.h"

#include <array>
#include <cstdint>

namespace rawdata {

// The rows of the bank views: the Tx channels in index order, grouped by the bank counts (the
// first c0 under bank 0, the next c1 under bank 1 ...), each group followed by its bank's trim
// row. Trim rows stand at their places also for banks without Tx channels:
//   rows 0 .. L0-1 Tx 0 .. c0-1, row L0 bank 0's trims, then Tx c0 .. under bank 1 up to row L1 ...
// with L0 = c0, L1 = c0+c1+1, L2 = c0+c1+c2+2, L3 = c0+c1+c2+c3+3.
struct BankGridRow {
    enum class Kind { Tx, Trim, None };
    Kind kind = Kind::None;
    int index = 0;  // the Tx channel, or the bank of a trim row
};

BankGridRow BankRowAt(const std::array<std::uint8_t, kRegBanks>& txCounts, int row);

// The grid row of bank b's trim row (Lb).
int BankTrimRow(const std::array<std::uint8_t, kRegBanks>& txCounts, int bank);

}  // namespace rawdata
