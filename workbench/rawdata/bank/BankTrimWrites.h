#pragma once

#include "protocol/CComm.h"
#include "rawdata/model/RawDataEngine.h"

#include <cstdint>
#include <string_view>

namespace rawdata {

// Which trim of a channel: its capacitance or its offset.
enum class TrimPart { Cap, Offset };

// One Rx trim into a register bank: the bank selected, then, only when the chip took the
// selection, the trim written (the chip keeps the bank selected). The selection's status when it
// failed, else the write's. For one chip access (a lease of the link gate or a flow's hold).
CommStatus WriteBankRxTrim(CComm& comm, std::uint8_t bank, TrimPart part, std::uint8_t channel,
                           std::uint8_t value);

// The edits of the bank views, on the window's thread. The typed text is read as a decimal number
// (an empty text gives 0) and limited to 0 .. the Cap or Offset maximum, stored, and written to the
// chip inside a pause of the acquisition. Each returns the status of the last chip operation.
//
// A Tx trim (the last column of a Tx row): the pause waits 1200 ms for chip class 2, else 500 ms.
CommStatus EditBankTxTrim(RawDataEngine& engine, TrimPart part, int tx, std::string_view text);
// An Rx trim of bank b's trim row: the pause waits 1200 ms, then the bank is selected and only on
// success the trim written.
CommStatus EditBankRxTrim(RawDataEngine& engine, TrimPart part, std::uint8_t bank, int channel,
                          std::string_view text);

}  // namespace rawdata
