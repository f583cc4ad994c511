#pragma once

#include "rawdata/model/RawDataEngine.h"
#include "rawdata/model/StatusLine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace rawdata {

// The texts and waits of the chip configuration operations.
inline constexpr std::string_view kChannelReadOk = "Comm Ok";  // after each channel read of "Get Conf All"
inline constexpr std::string_view kFactoryModeError = "Enter factory mode error";
inline constexpr std::string_view kAutoCalibrating = "Auto calibration...";
// "Get Conf All" tries the factory-mode entry once more after this wait.
inline constexpr int kFactoryEntryRetryMs = 2000;
// The chip's time to store its calibration.
inline constexpr int kStoreCalibrationMs = 500;

// What the operations need of the window they run for (on its thread).
struct ConfOpsView {
    // Shows a line in the status bar.
    std::function<void(const StatusLine&)> status;
    // Shows the engine's state at once (the window's own status text): the operations keep the
    // window's thread until they end, so nothing queued would be shown before.
    std::function<void()> showNow;
};

// The reads of one "Get Conf All": each one chip access through the engine (a lease of the link
// gate), its result shown in the status bar.
class ConfReader {
public:
    ConfReader(RawDataEngine& engine, const ConfOpsView& view) : engine_(engine), view_(view) {}

    RawDataEngine& Engine() { return engine_; }
    // One read: on success okText in the normal style (nothing when it is empty), on failure the
    // status's text as an error. False on failure.
    bool Read(std::string_view okText, const std::function<CommStatus(CComm&)>& read);

private:
    RawDataEngine& engine_;
    const ConfOpsView& view_;
};

// The Rx trims of the channels below rx, read the plain way into the configuration, each read
// followed by "Comm Ok". False when a read failed (its error shown; the trims read before stay).
bool ReadPlainRxTrims(ConfReader& reader, std::uint32_t rx);

// The chip configuration operations of the configuration window without the window. Each one that
// talks to the chip pauses the acquisition around its chip work (RawDataEngine::Pause: the stop
// flag set, 500 ms, 1200 ms for chip class 2, the stop flag put back on every way out) and reaches
// the chip through the engine, one lease of the link gate per access. The used channel counts and
// the chip type are the window's (CConfigDlg::SetUsedTx, SetUsedRx, SetChipType): they rebuild its
// grids.
class ChipConfOps {
public:
    ChipConfOps(RawDataEngine& engine, ConfOpsView view) : engine_(engine), view_(std::move(view)) {}

    // The voltage, start Rx or gain becomes value and is written to the chip; the write's status
    // is shown and returned. The gain keeps the three high bits of the gain register as last read
    // or set, value (limited to the chip type's gain maximum) goes into the low five.
    CommStatus SetChipVoltage(std::uint8_t value);
    CommStatus SetStartRx(std::uint8_t value);
    CommStatus SetGain(std::uint8_t value);

    // The chip's own calibration, "Auto calibration..." as the window's status text meanwhile; its
    // status shown. True when the chip reported it done.
    bool AutoCalibrateFw();

    // The chip stores its calibration result, then 500 ms for it to finish. onFailure runs, still
    // paused, when the store failed. True on success.
    bool StoreClbResult(const std::function<void()>& onFailure);

    // The Tx order of every used Tx channel whose entry is not 0xFF is kept and written to the
    // chip (an entry without bank bits with the channel's bank as last read, see
    // TxOrderWithBank), "Comm Ok" after each write; the first failed write shows its error and ends the loop.
    // The last write's status (0 when nothing was written).
    CommStatus WriteTxOrder(std::span<const std::uint8_t> order);

    // "Get Conf All": the chip in factory mode (once more after 2000 ms unless the link stopped
    // answering, LinkIsDown; then "Enter factory mode error"), then voltage, gain, start Rx and the channel
    // counts ("Comm OK." after each), each used Tx channel's cap, offset and order and the Rx trims ("Comm
    // Ok" after each; the Rx trims of chip class 2 through ReadBankTrims). The counts read are applied only
    // when every read succeeded: applyCounts(tx, rx, extra grid rows) rebuilds the window's grids for them
    // (and writes them back). A failed read shows its error and ends the read; what was read before it stays.
    // Counts outside 1 to 80 count as a failed read ("Invalid Parameter!").
    enum class ReadEnd { Done, NoFactoryMode, ReadFailed };
    using ApplyCounts = std::function<void(std::uint32_t tx, std::uint32_t rx, std::uint8_t extraRows)>;
    ReadEnd ReadAllConf(const ApplyCounts& applyCounts);

private:
    void Show(CommStatus status) const;
    CommStatus WriteSetting(std::uint8_t ChipConfig::*member, std::uint8_t value,
                            CommStatus (CComm::*write)(std::uint8_t));

    RawDataEngine& engine_;
    ConfOpsView view_;
};

}  // namespace rawdata
