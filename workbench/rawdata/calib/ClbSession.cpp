/*
 * Carries out the chip accesses of a calibration run and turns raw frames into base and differ
 * matrices. Accesses first check that the session is usable, and their statuses go through Track,
 * which latches a dead link so that later calls fail without a transfer. CalcBaseData has to
 * succeed before ReadDifferFrame gives a meaningful differ, since the second subtracts what the
 * first left in base_. SaveTrims reads through the session before anything is changed, while
 * RestoreTrims writes to the protocol object directly, because the session refuses accesses after
 * a stop.
 */
#include "rawdata/calib/ClbSession.h"

#include "core/AccessRun.h"
#include "core/LinkDown.h"
#include "platform/Clock.h"

#include <algorithm>

namespace rawdata::calib {

namespace {

// Scans start with the data type plus one; rows are read as type 0 (raw counts).
constexpr std::uint8_t kRawDataType = 0;
// Limits the tries per row in a whole-panel frame, and the failed reads in a row when a single
// node is sampled.
constexpr int kRowTries = 3;
// Tied to the shift by 3 that ends CalcBaseData: 2 to the power 3 is 8, so both must change
// together.
constexpr int kBaseFrames = 8;

std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

}  // namespace

// The protocol object and the reporter are used without a null check, so both must be set and must
// outlive the session. An empty deviceOpen counts as an open board.
ClbSession::ClbSession(Setup setup) : setup_(std::move(setup)) {}

// Keeps the first dead-link status and never clears it, so the run reports the original cause. The
// status comes back unchanged, which lets callers compare it with kOk in the same expression.
CommStatus ClbSession::Track(CommStatus status) {
    const CommStatus down = LinkDownBehind(status);
    if (linkDown_ == 0) {
        linkDown_ = down;
    }
    return status;
}

bool ClbSession::ReadRow(int row) {
    if (!Usable()) {
        return false;
    }
    // Cleared so that elements a transfer leaves unwritten read as 0 and not as the previous row's
    // counts.
    row_.fill(0);
    const CommStatus st = Track(setup_.comm->ReadRawDataRow(
        kRawDataType, static_cast<std::uint8_t>(row), 2 * static_cast<std::uint32_t>(Rx()), row_.data()));
    if (st != comm_status::kOk) {
        return false;
    }
    for (int c = 0; c < Rx(); ++c) {
        raw_[At(row)][At(c)] = static_cast<std::int32_t>(row_[At(c)]);
    }
    return true;
}

// On false, raw_ and differ_ may hold only part of a frame: rows of differ_ not reached keep their
// older values. Use them only after true.
bool ClbSession::ReadDifferFrame() {
    if (!Open()) {
        if (!Stopped()) {
            Say("Not connected...");
        }
        return false;
    }
    Say("Enter Factory Mode...");
    if (Track(setup_.comm->EnterFactoryMode()) != comm_status::kOk || Stopped()) {
        return false;
    }
    Say("Start Scan Freq...");
    if (Track(setup_.comm->StartScan(kRawDataType + 1)) != comm_status::kOk) {
        return false;
    }
    ClearMatrix(raw_);
    for (int row = 0; row < Tx(); ++row) {
        bool read = false;
        for (int attempt = 0; attempt < kRowTries && !read; ++attempt) {
            read = ReadRow(row);
            if (!read) {
                // A stop or a dead link leaves at once; only other failures use up the remaining
                // tries.
                if (!Usable()) {
                    return false;
                }
                Say("Failed to Read RawData...");
            }
        }
        if (!read) {
            return false;
        }
        Say("Read RawData...");
        Say("Calculate differ value...");
        for (int c = 0; c < Rx(); ++c) {
            differ_[At(row)][At(c)] = raw_[At(row)][At(c)] - base_[At(row)][At(c)];
        }
    }
    Say("Finish Get RawData && Differ Value...");
    return true;
}

bool ClbSession::CalcBaseData(int tx, int rx, bool singleNode) {
    Say("Calculate BaseData...");
    ClearMatrix(base_);
    int frames = 0;
    int failures = 0;
    while (frames < kBaseFrames) {
        if (!Open()) {
            return false;
        }
        Say("Enter Factory Mode...");
        if (Track(setup_.comm->EnterFactoryMode()) != comm_status::kOk) {
            // Neither counter moves here; the Open() check at the top of the loop is what ends the
            // repeats on a stop, a dead link or a closed board.
            continue;
        }
        if (Stopped()) {
            return false;
        }
        Say("Start Scan...");
        if (Track(setup_.comm->StartScan(kRawDataType + 1)) != comm_status::kOk) {
            continue;
        }
        ClearMatrix(raw_);
        if (singleNode) {
            // A failed read begins the frame again, up to the third failure in a row.
            Say("Read Raw Data...");
            // For a single node, tx is the row to read and rx the column taken from it, both
            // zero-based.
            if (!ReadRow(tx)) {
                if (!Usable()) {
                    return false;
                }
                Say("Failed to Read Raw Data...");
                if (++failures < kRowTries) {
                    continue;
                }
                return false;
            }
            // Only failures in a row count: two failed reads, a good one and two more failed reads
            // still go on.
            failures = 0;
            base_[At(tx)][At(rx)] += raw_[At(tx)][At(rx)];
            ++frames;
            continue;
        }
        for (int row = 0; row < Tx(); ++row) {
            bool read = false;
            for (int attempt = 0; attempt < kRowTries && !read; ++attempt) {
                Say("Read Raw Data...");
                read = ReadRow(row);
                if (!read) {
                    if (!Usable()) {
                        return false;
                    }
                    Say("Failed to Read Raw Data...");
                }
            }
            if (!read) {
                return false;
            }
            for (int c = 0; c < Rx(); ++c) {
                base_[At(row)][At(c)] += raw_[At(row)][At(c)];
            }
        }
        ++frames;
    }
    for (int t = 0; t < Tx(); ++t) {
        for (int c = 0; c < Rx(); ++c) {
            // Turns the sum of 8 frames into their mean, rounded down: a sum of 8007 gives 1000.
            base_[At(t)][At(c)] >>= 3;
        }
    }
    Say("Finish Calculate BaseData...");
    return true;
}

std::optional<int> ClbSession::Get(Side side, Trim trim, int channel) {
    if (!Usable()) {
        return std::nullopt;
    }
    CComm& c = *setup_.comm;
    const auto ch = static_cast<std::uint8_t>(channel);
    std::uint8_t value = 0;
    CommStatus st = comm_status::kOk;
    if (side == Side::Tx) {
        st = trim == Trim::Cap ? c.GetTxCap(ch, &value) : c.GetTxOffset(ch, &value);
    } else {
        st = trim == Trim::Cap ? c.GetRxCap(ch, &value) : c.GetRxOffset(ch, &value);
    }
    return Track(st) == comm_status::kOk ? std::optional<int>(value) : std::nullopt;
}

// The value is narrowed to 8 bits without a check, so callers must keep it within 0 to 255; 256
// would be written as 0.
bool ClbSession::Set(Side side, Trim trim, int channel, int value) {
    if (!Usable()) {
        return false;
    }
    CComm& c = *setup_.comm;
    const auto ch = static_cast<std::uint8_t>(channel);
    const auto v = static_cast<std::uint8_t>(value);
    CommStatus st = comm_status::kOk;
    if (side == Side::Tx) {
        st = trim == Trim::Cap ? c.SetTxCap(ch, v) : c.SetTxOffset(ch, v);
    } else {
        st = trim == Trim::Cap ? c.SetRxCap(ch, v) : c.SetRxOffset(ch, v);
    }
    return Track(st) == comm_status::kOk;
}

std::optional<int> ClbSession::GetVoltage() {
    std::uint8_t value = 0;
    if (!Usable() || Track(setup_.comm->GetChipVol(&value)) != comm_status::kOk) {
        return std::nullopt;
    }
    return value;
}

bool ClbSession::SetVoltage(int value) {
    return Usable() && Track(setup_.comm->SetChipVol(static_cast<std::uint8_t>(value))) == comm_status::kOk;
}

// Compares the sum of the two maxima, which is the worst case over all nodes. With a largest Tx
// trim of 20 and a largest Rx trim of 15, a top of 35 gives true and 34 gives false. Test the
// optional before its value: nullopt means unknown, not out of range.
std::optional<bool> ClbSession::SumWithin(Trim trim, int top) {
    int maxTx = 0;
    int maxRx = 0;
    for (int t = 0; t < Tx(); ++t) {
        const auto v = Get(Side::Tx, trim, t);
        if (!v) {
            return std::nullopt;
        }
        maxTx = std::max(maxTx, *v);
    }
    for (int r = 0; r < Rx(); ++r) {
        const auto v = Get(Side::Rx, trim, r);
        if (!v) {
            return std::nullopt;
        }
        maxRx = std::max(maxRx, *v);
    }
    return maxTx + maxRx <= top;
}

void ClbSession::EnterFactoryMode() {
    if (Usable()) {
        // The status is not returned, but Track still notes a dead link, so the accesses that
        // follow fail at once.
        Track(setup_.comm->EnterFactoryMode());
    }
}

bool ClbSession::Delay(int ms) {
    return platform::delayMs(ms, setup_.stop);
}

SavedTrims SaveTrims(ClbSession& session) {
    SavedTrims saved;
    const auto read = [&session](Side side, Trim trim, int count) {
        std::vector<std::optional<int>> values;
        for (int ch = 0; ch < count; ++ch) {
            // A failed read still takes its place as nullopt, because RestoreTrims uses the index
            // as the channel number.
            values.push_back(session.Get(side, trim, ch));
        }
        return values;
    };
    saved.txCap = read(Side::Tx, Trim::Cap, session.Tx());
    saved.rxCap = read(Side::Rx, Trim::Cap, session.Rx());
    saved.txOffset = read(Side::Tx, Trim::Offset, session.Tx());
    saved.rxOffset = read(Side::Rx, Trim::Offset, session.Rx());
    saved.voltage = session.GetVoltage();
    return saved;
}

void RestoreTrims(CComm& comm, const SavedTrims& saved, const std::function<bool()>& mayWrite) {
    using Write = CommStatus (CComm::*)(std::uint8_t, std::uint8_t);
    AccessRun run;
    // Asked again before each write, so losing permission midway leaves the remaining values
    // unwritten.
    const auto may = [&] { return !run.Stopped() && mayWrite(); };
    const auto put = [&](const std::vector<std::optional<int>>& values, Write write) {
        for (std::size_t ch = 0; ch < values.size(); ++ch) {
            if (!may()) {
                return;
            }
            if (values[ch]) {
                run.Count(
                    (comm.*write)(static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(*values[ch])));
            }
        }
    };
    put(saved.txCap, &CComm::SetTxCap);
    put(saved.rxCap, &CComm::SetRxCap);
    put(saved.txOffset, &CComm::SetTxOffset);
    put(saved.rxOffset, &CComm::SetRxOffset);
    if (saved.voltage && may()) {
        comm.SetChipVol(static_cast<std::uint8_t>(*saved.voltage));
    }
}

}  // namespace rawdata::calib
