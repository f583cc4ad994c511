#pragma once

#include "rawdata/conf/ChipConfOps.h"

#include <cstdint>
#include <optional>

namespace rawdata {

// The Rx trims of a chip of class 2, read for "Get Conf All" after the Tx trims and the Tx order.
// tx and rx are the counts just read from the chip; they are not applied yet.
//
// The banks of the first tx channels are counted from their Tx order's bank bits, which the
// configuration's Tx order then loses (each channel's bank is kept apart in the bank state, for
// writing the order back). With Tx channels in banks 1 to 3 the grids switch to the bank view and
// the Rx trims are read bank by bank, each bank in use selected first (a refused selection is
// a failed read: a skipped bank would show trims of 0 that the chip does not hold); the chip is left in the
// last bank selected. Otherwise the Rx trims are read the plain way, without a bank selection. "Comm Ok"
// after each read.
//
// Returns the grid rows the bank view adds below the Tx rows (the banks 1 to 3 in use; 0: the
// plain view), or nothing when a selection or read failed: its error is shown, the bank view and counts are
// already set, and "Get Conf All" applies no counts.
std::optional<std::uint8_t> ReadBankTrims(ConfReader& reader, std::uint32_t tx, std::uint32_t rx);

}  // namespace rawdata
