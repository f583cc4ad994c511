/*
 * Carries out the configuration window's operations on the chip: single settings, calibration, the
 * Tx order and the complete read. Each operation pauses the acquisition, reaches the chip through
 * the engine's ChipCall and keeps the values in the engine's state, which Publish then makes
 * known. Writes put the new value into the state before the chip has accepted it, while reads
 * store a value only after it arrived. The complete read goes through ConfReader, which shows each
 * result, and hands over the channel counts only at the end, when all reads have succeeded.
 */
#include "rawdata/conf/ChipConfOps.h"

#include "core/CommStatusText.h"
#include "core/LinkDown.h"
#include "core/Records.h"
#include "platform/Clock.h"
#include "rawdata/bank/BankTrimState.h"
#include "rawdata/conf/BankTrims.h"
#include "rawdata/model/AcquisitionTiming.h"

#include <algorithm>
#include <string>

namespace rawdata {

namespace {

constexpr CommStatus kOk = comm_status::kOk;

StatusLine LineOf(CommStatus status) {
    return StatusLine{CommStatusText(status), status != kOk};
}

}  // namespace

// ---- Reads ---------------------------------------------------------------------------------------

bool ConfReader::Read(std::string_view okText, const std::function<CommStatus(CComm&)>& read) {
    const CommStatus st = engine_.ChipCall(read);
    if (st != kOk) {
        view_.status(LineOf(st));
        return false;
    }
    // An empty okText leaves the status bar as it is; ReadBankTrims selects its banks this way.
    if (!okText.empty()) {
        view_.status(StatusLine{std::string(okText), false});
    }
    return true;
}

bool ReadPlainRxTrims(ConfReader& reader, std::uint32_t rx) {
    RawDataEngine& engine = reader.Engine();
    // rx is not limited here although it indexes the trim arrays, so the caller must have checked
    // it: ReadBankTrims clamps it and ReadAllConf rejects invalid counts.
    for (std::uint32_t j = 0; j < rx; ++j) {
        const auto channel = static_cast<std::uint8_t>(j);
        std::uint8_t cap = 0;
        if (!reader.Read(kChannelReadOk, [&](CComm& c) { return c.GetRxCap(channel, &cap); })) {
            return false;
        }
        engine.WithState([&](RawDataState& s) { s.config.rxCap[j] = cap; });
        std::uint8_t offset = 0;
        if (!reader.Read(kChannelReadOk, [&](CComm& c) { return c.GetRxOffset(channel, &offset); })) {
            return false;
        }
        engine.WithState([&](RawDataState& s) { s.config.rxOffset[j] = offset; });
    }
    return true;
}

// ---- Settings ------------------------------------------------------------------------------------

void ChipConfOps::Show(CommStatus status) const {
    view_.status(LineOf(status));
}

CommStatus ChipConfOps::WriteSetting(std::uint8_t ChipConfig::*member, std::uint8_t value,
                                     CommStatus (CComm::*write)(std::uint8_t)) {
    // The value is kept and published before the write, so the window shows it at once, and it
    // stays in the configuration even when the chip refuses it.
    engine_.WithState([&](RawDataState& s) { s.config.*member = value; });
    engine_.Publish();
    CommStatus st = kOk;
    {
        // The inner block ends the pause as soon as the write is done, before the status is shown.
        const RawDataEngine::Pause pause(engine_, ChipOperationPause(g_ChipClass.load()));
        st = engine_.ChipCall([&](CComm& c) { return (c.*write)(value); });
    }
    Show(st);
    return st;
}

CommStatus ChipConfOps::SetChipVoltage(std::uint8_t value) {
    return WriteSetting(&ChipConfig::voltage, value, &CComm::SetChipVol);
}

CommStatus ChipConfOps::SetStartRx(std::uint8_t value) {
    return WriteSetting(&ChipConfig::startRx, value, &CComm::SetStartRxNo);
}

CommStatus ChipConfOps::SetGain(std::uint8_t value) {
    const std::uint8_t gain = engine_.WithState([value](const RawDataState& s) {
        // kGainValueBits serves both as the upper limit and as the mask of the value's bits. With
        // the register at 0xA3, a gainMax of 0x14 and a value of 0x25, the choice is 0x14 and the
        // register becomes 0xA0 | 0x14 = 0xB4.
        const std::uint8_t chosen = std::min({value, s.config.gainMax, kGainValueBits});
        return static_cast<std::uint8_t>((s.config.gain & ~kGainValueBits) | chosen);
    });
    return WriteSetting(&ChipConfig::gain, gain, &CComm::SetGain);
}

// ---- Calibration ---------------------------------------------------------------------------------

bool ChipConfOps::AutoCalibrateFw() {
    // Sets the text, publishes it and has the window draw it at once. The calibration call below
    // blocks the window's thread, so without showNow the text would appear only after the work was
    // over.
    const auto statusText = [this](std::string_view text) {
        engine_.WithState([text](RawDataState& s) { s.statusText = std::string(text); });
        engine_.Publish();
        if (view_.showNow) {
            view_.showNow();
        }
    };
    statusText(kAutoCalibrating);
    // Starts at 0, so a call that never reports completion counts as not done. The return value
    // follows this byte; the status is only shown.
    std::uint8_t done = 0;
    CommStatus st = kOk;
    {
        const RawDataEngine::Pause pause(engine_, ChipOperationPause(g_ChipClass.load()));
        st = engine_.ChipCall([&done](CComm& c) { return c.AutoCalibrate(&done); });
        Show(st);
    }
    statusText({});
    return done != 0;
}

bool ChipConfOps::StoreClbResult(const std::function<void()>& onFailure) {
    const RawDataEngine::Pause pause(engine_, ChipOperationPause(g_ChipClass.load()));
    const CommStatus st = engine_.ChipCall([](CComm& c) { return c.StoreCalibration(); });
    if (st == kOk) {
        // Waits inside the pause, so the acquisition does not start again while the chip is still
        // storing.
        platform::delayMs(kStoreCalibrationMs);
        return true;
    }
    // The status is not shown here; telling the user about a failure is left to the callback,
    // which may be empty.
    if (onFailure) {
        onFailure();
    }
    return false;
}

// ---- Tx order ------------------------------------------------------------------------------------

CommStatus ChipConfOps::WriteTxOrder(std::span<const std::uint8_t> order) {
    // The smallest of the three, so that neither the given order nor the per-channel arrays are
    // read past their end.
    const std::size_t tx = std::min<std::size_t>({g_PanelConf.nTxNum, order.size(), kMaxChannels});
    CommStatus st = kOk;
    {
        const RawDataEngine::Pause pause(engine_, ChipOperationPause(g_ChipClass.load()));
        for (std::size_t i = 0; i < tx; ++i) {
            const std::uint8_t value = order[i];
            // A skipped channel keeps its old order in both the state and the chip. If all entries
            // are 0xFF, st stays kOk.
            if (value == 0xFF) {
                continue;
            }
            // The register also names the channel's bank, which the scan order shown leaves out.
            const std::uint8_t chipValue = engine_.WithState([&](RawDataState& s) {
                s.config.txOrder[i] = value;
                return TxOrderWithBank(value, s.bank.txBank[i]);
            });
            const auto channel = static_cast<std::uint8_t>(i);
            st = engine_.ChipCall([&](CComm& c) { return c.SetTxOrder(channel, chipValue); });
            // The failing channel's new order is already in the state at this point; the channels
            // after it are neither stored nor written.
            if (st != kOk) {
                Show(st);
                break;
            }
            view_.status(StatusLine{std::string(kChannelReadOk), false});
        }
    }
    engine_.Publish();
    return st;
}

// ---- Get Conf All --------------------------------------------------------------------------------

ChipConfOps::ReadEnd ChipConfOps::ReadAllConf(const ApplyCounts& applyCounts) {
    const std::uint32_t chipClass = g_ChipClass.load();
    // Held until the function returns, so applyCounts runs paused as well. The class is loaded
    // once, which keeps the pause length and the later choice of the Rx read in agreement.
    const RawDataEngine::Pause pause(engine_, ChipOperationPause(chipClass));
    const auto enter = [this] {
        ForgetFoldedStatus();
        return engine_.ChipCall([](CComm& c) { return c.EnterFactoryMode(); });
    };
    CommStatus entered = enter();
    // A board that stopped answering gets no second try: it would hold the window for another
    // reply timeout and the wait.
    if (entered != kOk && LinkDownBehind(entered) == kOk) {
        platform::delayMs(kFactoryEntryRetryMs);
        entered = enter();
    }
    if (entered != kOk) {
        view_.status(StatusLine{std::string(kFactoryModeError), true});
        return ReadEnd::NoFactoryMode;
    }

    // One reader serves the whole sequence, including the Rx trims read by the helper functions.
    ConfReader reader(engine_, view_);
    // One read into one byte, stored in the configuration as soon as it succeeded.
    const auto readInto = [&](std::string_view okText, auto read, auto store) {
        std::uint8_t value = 0;
        if (!reader.Read(okText, [&](CComm& c) { return read(c, &value); })) {
            return false;
        }
        engine_.WithState([&](RawDataState& s) { store(s.config, value); });
        return true;
    };
    const std::string commOk = CommStatusText(kOk);
    // The && chain stops at the first failure: the registers after it are not asked for, while
    // those before it are already stored and get published below.
    const bool settingsRead = readInto(
                                  commOk, [](CComm& c, std::uint8_t* v) { return c.GetChipVol(v); },
                                  [](ChipConfig& c, std::uint8_t v) { c.voltage = v; }) &&
                              readInto(
                                  commOk, [](CComm& c, std::uint8_t* v) { return c.GetGain(v); },
                                  [](ChipConfig& c, std::uint8_t v) { c.gain = v; }) &&
                              readInto(
                                  commOk, [](CComm& c, std::uint8_t* v) { return c.GetStartRxNo(v); },
                                  [](ChipConfig& c, std::uint8_t v) { c.startRx = v; });
    if (!settingsRead) {
        engine_.Publish();
        return ReadEnd::ReadFailed;
    }
    // The counts are kept aside until everything is read: the grids are rebuilt for them only then.
    std::uint8_t tx = 0;
    std::uint8_t rx = 0;
    if (!reader.Read(commOk, [&](CComm& c) { return c.GetTxNum(&tx); }) ||
        !reader.Read(commOk, [&](CComm& c) { return c.GetRxNum(&rx); })) {
        engine_.Publish();
        return ReadEnd::ReadFailed;
    }
    // Must come before the channel loop, because the counts index the trim arrays. A count of 0 or
    // 81 ends here.
    if (!IsValidChannelCount(tx) || !IsValidChannelCount(rx)) {
        Show(comm_status::kInvalidParameter);
        engine_.Publish();
        return ReadEnd::ReadFailed;
    }

    // The Tx order is stored as the register holds it, bank bits included. ReadBankTrims works out
    // the banks from exactly these values, so this loop has to run before it.
    for (std::uint32_t i = 0; i < tx; ++i) {
        const auto channel = static_cast<std::uint8_t>(i);
        const bool read =
            readInto(
                kChannelReadOk, [channel](CComm& c, std::uint8_t* v) { return c.GetTxCap(channel, v); },
                [i](ChipConfig& c, std::uint8_t v) { c.txCap[i] = v; }) &&
            readInto(
                kChannelReadOk, [channel](CComm& c, std::uint8_t* v) { return c.GetTxOffset(channel, v); },
                [i](ChipConfig& c, std::uint8_t v) { c.txOffset[i] = v; }) &&
            readInto(
                kChannelReadOk, [channel](CComm& c, std::uint8_t* v) { return c.GetTxOrder(channel, v); },
                [i](ChipConfig& c, std::uint8_t v) { c.txOrder[i] = v; });
        if (!read) {
            engine_.Publish();
            return ReadEnd::ReadFailed;
        }
    }

    std::optional<std::uint8_t> extraRows;
    // Only class 2 goes by banks. For the others the banks are zeroed, so that those left from an
    // earlier class 2 read do not get into the orders WriteTxOrder sends.
    if (chipClass == 2) {
        extraRows = ReadBankTrims(reader, tx, rx);
    } else {
        // The Tx order just read keeps its bank bits itself.
        engine_.WithState([](RawDataState& s) { s.bank.txBank.fill(0); });
        if (ReadPlainRxTrims(reader, rx)) {
            extraRows = 0;
        }
    }
    // Empty means a read failed, whereas 0 is a success without extra rows, so the test is for
    // presence and not for the number.
    if (!extraRows) {
        engine_.Publish();
        return ReadEnd::ReadFailed;
    }
    // Called before the publish, so the grids already have their new size when the state is made
    // known. Without a callback the read still ends as Done.
    if (applyCounts) {
        applyCounts(tx, rx, *extraRows);
    }
    engine_.Publish();
    return ReadEnd::Done;
}

}  // namespace rawdata
