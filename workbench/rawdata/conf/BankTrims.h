#pragma once

#include "rawdata/conf/ChipConfOps.h"

#include <cstdint>
#include <optional>

namespace rawdata {

// The Rx trims of a chip of class 2 (its Rx trims live in register banks), read for "Get Conf All"
// after the Tx trims and the Tx order. tx and rx are the counts just read from the chip; they are
// not applied yet. Returns the grid rows the bank view adds below the Tx rows (0: the plain view),
// or nothing when a read failed (its error shown by the reader; "Get Conf All" then applies no
// counts).
//
// Until the bank-switched views are built this reads the Rx trims the plain way, from whatever
// bank the chip has selected, and adds no rows.
std::optional<std::uint8_t> ReadBankTrims(ConfReader& reader, std::uint32_t tx, std::uint32_t rx);

}  // namespace rawdata
