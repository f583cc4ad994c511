#pragma once

#include <cstdint>

// Where a channel's trim lives on the plain register map of CComm_Qindo. Chips of classes 0 and 1
// keep 40 Tx and 30 Rx channels on the first page and the rest on page 0x50, offsets two channels
// a register; classes 2 and 3 keep 20 channels a page (first page, then 0x60, 0x70 and 0x30),
// offsets one channel a register.
namespace qindopages {

enum class Trim { TxOrder, TxCap, RxCap, TxOffset, RxOffset };

struct Place {
    std::uint8_t page;  // mode-register value that selects the page; 0: the first page, no switch
    std::uint8_t reg;
    bool nibble;  // offset trim sharing its register with the neighbouring channel
};

Place placeOf(Trim trim, std::uint8_t channel, std::uint32_t chipClass);

}  // namespace qindopages
