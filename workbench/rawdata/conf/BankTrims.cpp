/*
 * Reads the Rx trims of a chip whose Tx channels may be spread over register banks. The Tx order
 * already in the configuration is split first into bank and scan order, and the banks found decide
 * whether the Rx trims are read once into the configuration or per bank into the bank state. The
 * Tx order must therefore be freshly read before each call, because the split removes its bank
 * bits.
 */
#include "rawdata/conf/BankTrims.h"

#include "rawdata/bank/BankTrimState.h"

#include <algorithm>

namespace rawdata {

namespace {

// The trims of one bank, read after it was selected; false when a read failed.
bool ReadBank(ConfReader& reader, std::uint8_t bank, std::uint32_t rx) {
    RawDataEngine& engine = reader.Engine();
    for (std::uint32_t j = 0; j < rx; ++j) {
        const auto channel = static_cast<std::uint8_t>(j);
        std::uint8_t cap = 0;
        if (!reader.Read(kChannelReadOk, [&](CComm& c) { return c.GetRxCap(channel, &cap); })) {
            return false;
        }
        // Stored only after the read succeeded, so a failed channel keeps the zero from the reset
        // in ReadBankTrims.
        engine.WithState([&](RawDataState& s) { s.bank.rxCap[bank][j] = cap; });
        std::uint8_t offset = 0;
        if (!reader.Read(kChannelReadOk, [&](CComm& c) { return c.GetRxOffset(channel, &offset); })) {
            return false;
        }
        engine.WithState([&](RawDataState& s) { s.bank.rxOffset[bank][j] = offset; });
    }
    return true;
}

}  // namespace

std::optional<std::uint8_t> ReadBankTrims(ConfReader& reader, std::uint32_t tx, std::uint32_t rx) {
    RawDataEngine& engine = reader.Engine();
    tx = std::min<std::uint32_t>(tx, kMaxChannels);
    rx = std::min<std::uint32_t>(rx, kMaxChannels);
    const auto counts = engine.WithState([tx](RawDataState& s) {
        s.bank = BankTrimState{};
        s.extraGridRows = 0;
        for (std::uint32_t i = 0; i < tx; ++i) {
            // The bank must be taken before the mask below clears its bits; WriteTxOrder later
            // needs txBank to put them back.
            const std::uint8_t bank = BankOfTxOrder(s.config.txOrder[i]);
            ++s.bank.txCounts[bank];
            s.bank.txBank[i] = bank;
            s.config.txOrder[i] &= kScanOrderBits;
        }
        const auto& c = s.bank.txCounts;
        s.bankView = c[1] + c[2] + c[3] > 0;
        return c;
    });
    if (counts[1] + counts[2] + counts[3] == 0) {
        return ReadPlainRxTrims(reader, rx) ? std::optional<std::uint8_t>(0) : std::nullopt;
    }
    std::uint8_t extraRows = 0;
    for (std::uint8_t bank = 0; bank < kRegBanks; ++bank) {
        if (counts[bank] == 0) {
            continue;
        }
        // Bank 0 adds no row. Tx channels in banks 0, 1 and 3 give 2 extra rows.
        extraRows += bank > 0 ? 1 : 0;
        // A bank that cannot be selected is a failed read: its trims would be shown as zeros while
        // the chip holds others.
        if (!reader.Read({}, [bank](CComm& c) { return c.SelectRegBank(bank); }) ||
            !ReadBank(reader, bank, rx)) {
            return std::nullopt;
        }
    }
    engine.WithState([extraRows](RawDataState& s) { s.extraGridRows = extraRows; });
    return extraRows;
}

}  // namespace rawdata
