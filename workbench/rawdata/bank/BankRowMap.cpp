/*
 * Converts between banks and grid rows by adding up the Tx counts of the banks.
 */
#include "rawdata/bank/BankRowMap.h"

namespace rawdata {

int BankTrimRow(const std::array<std::uint8_t, kRegBanks>& txCounts, int bank) {
    int row = 0;
    for (int b = 0; b <= bank && b < static_cast<int>(kRegBanks); ++b) {
        row += txCounts[static_cast<std::size_t>(b)];
    }
    // Each earlier bank contributes a trim row of its own: counts 3 and 2 put bank 1's trim row at
    // 3 + 2 + 1 = 6.
    return row + bank;
}

BankGridRow BankRowAt(const std::array<std::uint8_t, kRegBanks>& txCounts, int row) {
    if (row < 0) {
        return {};
    }
    int firstRow = 0;  // the first row of bank b's group
    int firstTx = 0;   // the Tx channel that row shows
    for (int b = 0; b < static_cast<int>(kRegBanks); ++b) {
        const int trimRow = BankTrimRow(txCounts, b);
        if (row < trimRow) {
            // With counts 3 and 2, row 5 lies in the group that starts at row 4 with Tx 3, so it
            // shows Tx 3 + (5 - 4) = 4.
            return {BankGridRow::Kind::Tx, firstTx + (row - firstRow)};
        }
        if (row == trimRow) {
            return {BankGridRow::Kind::Trim, b};
        }
        firstTx += txCounts[static_cast<std::size_t>(b)];
        firstRow = trimRow + 1;
    }
    return {};
}

}  // namespace rawdata
