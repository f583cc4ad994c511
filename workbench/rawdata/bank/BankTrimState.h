#pragma once

#include "rawdata/model/RawMatrix.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace rawdata {

// Chips of class 2 keep their Rx trims in up to four register banks. Every Tx channel belongs to
// one bank, named by the top two bits of its Tx order register (the low six are its scan order),
// and the Rx trims of a bank apply to the Tx channels of that bank.
inline constexpr std::size_t kRegBanks = 4;

inline constexpr std::uint8_t kBankBits = 0xC0;
inline constexpr std::uint8_t kScanOrderBits = 0x3F;

constexpr std::uint8_t BankOfTxOrder(std::uint8_t order) {
    return static_cast<std::uint8_t>(order >> 6);
}

// The Tx order register value for a channel of `bank`: an order with no bank bits of its own gets
// the channel's bank, so that writing a scan order back never moves the channel to bank 0.
constexpr std::uint8_t TxOrderWithBank(std::uint8_t order, std::uint8_t bank) {
    if ((order & kBankBits) != 0) {
        return order;
    }
    return static_cast<std::uint8_t>(order | ((bank & 3u) << 6));
}

using BankRow = std::array<std::uint8_t, kMaxChannels>;

// What the last bank read found.
struct BankTrimState {
    std::array<std::uint8_t, kRegBanks> txCounts{};  // Tx channels in banks 0 to 3
    std::array<BankRow, kRegBanks> rxCap{};
    std::array<BankRow, kRegBanks> rxOffset{};
    // The bank of each Tx channel as its order register named it when read (the configuration's
    // Tx order keeps only the scan order); 0 for chips read without banks.
    BankRow txBank{};
};

}  // namespace rawdata
