#pragma once

#include "protocol/CComm.h"
#include "rawdata/calib/CalibrationRules.h"
#include "rawdata/calib/ClbReporter.h"
#include "rawdata/model/RawMatrix.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace rawdata::calib {

enum class Trim { Cap, Offset };

// The chip side of a calibration run: its frames (raw, base and differ matrices), the trims and the
// voltage, reached through one protocol object by the worker that holds the link. Every chip access
// looks at the stop token first and makes no transfer once it is requested, so a run ends within
// one transaction of its stop. An access behind whose status the link stopped answering
// (LinkDownBehind: its own status, or the one it folded into 12) ends the session the same way:
// every later access fails at once without a transfer, so a silent board costs the run one reply
// timeout.
class ClbSession {
public:
    struct Setup {
        CComm* comm = nullptr;
        int tx = 0;  // the panel's channel counts, 1 to 80
        int rx = 0;
        ClbReporter* reporter = nullptr;
        std::stop_token stop;
        // Whether the board is still open.
        std::function<bool()> deviceOpen;
    };

    explicit ClbSession(Setup setup);

    int Tx() const { return setup_.tx; }
    int Rx() const { return setup_.rx; }
    bool Stopped() const { return setup_.stop.stop_requested(); }
    // The status that showed the link dead, 0 while it answers.
    CommStatus LinkDown() const { return linkDown_; }
    const std::stop_token& StopToken() const { return setup_.stop; }
    ClbReporter& Reporter() { return *setup_.reporter; }
    void Say(std::string_view text) { setup_.reporter->Message(text); }

    const RawMatrix& Raw() const { return raw_; }
    const RawMatrix& Base() const { return base_; }
    const RawMatrix& Differ() const { return differ_; }

    // One raw frame and its differ against the base: factory mode, a scan, every Tx row (each tried
    // up to three times). False when the board is closed, the mode switch or scan fails, or a row
    // could not be read at all (a frame with an unread row is no frame).
    bool ReadDifferFrame();
    // The base as the mean of 8 frames: of one node (tx, rx) or of the whole panel. A frame whose
    // mode switch or scan fails is begun again for as long as the board stays open (a stop ends
    // it), as is one whose node could not be read; false when the board is closed or a row could
    // not be read in three tries in a row.
    bool CalcBaseData(int tx, int rx, bool singleNode);

    // The trim of a channel; nullopt when the read failed.
    std::optional<int> Get(Side side, Trim trim, int channel);
    bool Set(Side side, Trim trim, int channel, int value);
    std::optional<int> GetVoltage();
    bool SetVoltage(int value);
    // Whether the largest Tx trim plus the largest Rx trim over all channels stays within top;
    // nullopt when a read failed.
    std::optional<bool> SumWithin(Trim trim, int top);
    // Puts the chip in factory mode (unchecked).
    void EnterFactoryMode();
    // The run's own wait; false when stopped.
    bool Delay(int ms);

private:
    // Neither stopped nor found the link dead: an access may be made.
    bool Usable() const { return !Stopped() && linkDown_ == 0; }
    bool Open() const { return Usable() && (!setup_.deviceOpen || setup_.deviceOpen()); }
    // Notes an access's status; the status itself.
    CommStatus Track(CommStatus status);
    // One row of type-0 raw data into raw_; false when it failed.
    bool ReadRow(int row);

    Setup setup_;
    RawMatrix raw_{};
    RawMatrix base_{};
    RawMatrix differ_{};
    std::array<std::uint32_t, kMaxChannels> row_{};
    CommStatus linkDown_ = 0;
};

// The trims and the voltage as they were when a run started, so a stopped run can put them back.
// A value whose read failed is not put back.
struct SavedTrims {
    std::vector<std::optional<int>> txCap, rxCap, txOffset, rxOffset;
    std::optional<int> voltage;
};
SavedTrims SaveTrims(ClbSession& session);
// Writes the saved values back while mayWrite() holds; ignores the stop token (the run is over).
// A link that stopped answering ends the writes.
void RestoreTrims(CComm& comm, const SavedTrims& saved, const std::function<bool()>& mayWrite);

}  // namespace rawdata::calib
