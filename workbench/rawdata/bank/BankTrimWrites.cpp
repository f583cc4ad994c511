/*
 * Carries a trim edit from its text to the chip: the text is limited and stored in the engine's
 * state, then the same value is written while acquisition is paused. Tx trims are written
 * directly, Rx trims only after their bank has been selected.
 */
#include "rawdata/bank/BankTrimWrites.h"

#include "core/Records.h"
#include "rawdata/bank/BankTrimState.h"
#include "rawdata/model/AcquisitionTiming.h"
#include "rawdata/model/TrimEntry.h"

namespace rawdata {

namespace {

bool IsChannel(int channel) {
    return channel >= 0 && channel < static_cast<int>(kMaxChannels);
}

std::uint8_t Limit(const ChipConfig& config, TrimPart part, std::string_view text) {
    return TrimFromText(text, part == TrimPart::Cap ? config.capMax : config.offsetMax);
}

}  // namespace

CommStatus WriteBankRxTrim(CComm& comm, std::uint8_t bank, TrimPart part, std::uint8_t channel,
                           std::uint8_t value) {
    const CommStatus selected = comm.SelectRegBank(bank);
    // Without this return the trim would go to whichever bank the chip had selected before.
    if (selected != comm_status::kOk) {
        return selected;
    }
    return part == TrimPart::Cap ? comm.SetRxCap(channel, value) : comm.SetRxOffset(channel, value);
}

CommStatus EditBankTxTrim(RawDataEngine& engine, TrimPart part, int tx, std::string_view text) {
    // An index outside the channels changes neither state nor chip and still counts as success.
    if (!IsChannel(tx)) {
        return comm_status::kOk;
    }
    const auto channel = static_cast<std::uint8_t>(tx);
    // Maximum lookup and store share one WithState call. The value is stored before the chip write
    // and stays stored whatever status that write returns.
    const std::uint8_t value = engine.WithState([&](RawDataState& s) {
        const std::uint8_t v = Limit(s.config, part, text);
        (part == TrimPart::Cap ? s.config.txCap : s.config.txOffset)[channel] = v;
        return v;
    });
    return engine.RunPaused(ChipOperationPause(g_ChipClass.load()), [&](CComm& c) {
        return part == TrimPart::Cap ? c.SetTxCap(channel, value) : c.SetTxOffset(channel, value);
    });
}

CommStatus EditBankRxTrim(RawDataEngine& engine, TrimPart part, std::uint8_t bank, int channel,
                          std::string_view text) {
    if (!IsChannel(channel) || bank >= kRegBanks) {
        return comm_status::kOk;
    }
    const auto rx = static_cast<std::uint8_t>(channel);
    const std::uint8_t value = engine.WithState([&](RawDataState& s) {
        const std::uint8_t v = Limit(s.config, part, text);
        (part == TrimPart::Cap ? s.bank.rxCap : s.bank.rxOffset)[bank][rx] = v;
        return v;
    });
    // A named object, so that the pause lasts until the function returns and covers the whole chip
    // call below.
    const RawDataEngine::Pause pause(engine, kBankRxTrimPause);
    // Selection and write share one ChipCall, since the write depends on the bank just selected.
    return engine.ChipCall([&](CComm& c) { return WriteBankRxTrim(c, bank, part, rx, value); });
}

}  // namespace rawdata
