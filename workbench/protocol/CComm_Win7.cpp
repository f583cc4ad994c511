/*
 * Talks to a USB touch panel in fixed-size HID reports: sendCommand writes an 8-byte command,
 * readState fetches a state byte by report id, and rows and touches arrive as the next input
 * report. The public calls test the device handle first, then the interface, before any report
 * moves. ReadTouchData picks readSerial or readParallel from g_PanelConf.nWin7Mode. Serial reads
 * depend on m_Frame surviving between calls, since one report updates one point, while parallel
 * reads fill the caller's frame directly. ParsePacketLine decodes the same point layout from a
 * logged line into a frame it resets first, and leaves m_Frame alone.
 */
#include "protocol/CComm_Win7.h"

#include "chip/ChipConstants.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/PlainTouch.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace comm_status;
namespace w7 = chip::win7;

namespace {

constexpr std::size_t kCommandBytes = 8;
constexpr std::size_t kStateBytes = 8;
constexpr std::size_t kMaxReport = 64;
constexpr std::size_t kSerialBytes = 8;  // asked for; the report id is not copied
constexpr std::size_t kPointBytes = 6;   // status, touch id, x low, x high, y low, y high
// Together with kScanPollMs this bounds the wait in StartScan: 20 polls of 8 ms give the panel at
// least 160 ms before the scan counts as failed.
constexpr int kScanPolls = 20;
constexpr int kScanPollMs = 8;

enum ReadMode { kById = 0, kNext = 1 };
enum WriteMode { kInterruptWrite = 1 };
enum PanelMode { kSerial = 0, kParallel = 1 };

// Joins two report bytes, low byte first in the argument list: low 0x34 and high 0x12 give 0x12 *
// 256 + 0x34 = 4660.
std::uint32_t coordinate(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint32_t>(high) * 256 + low;
}

// Indexes the frame without a range check, as touch does, so callers must have tested id against
// kTouchSlots.
void lift(TouchFrame& f, std::uint8_t id) {
    f.event[id] = kEventUp;
    f.position[id] = {kEmptyCoordinate, kEmptyCoordinate};
}

// p points at a whole six-byte point record; bytes 0 and 1, status and id, are left to the caller,
// who has already judged them.
void touch(TouchFrame& f, std::uint8_t id, const std::uint8_t* p) {
    f.event[id] = kEventContact;
    f.position[id] = {coordinate(p[2], p[3]), coordinate(p[4], p[5])};
}

std::uint8_t parallelPoints() {
    return g_LinkConf.nMaxPoints;
}

}  // namespace

CommStatus CComm_Win7::sendCommand(std::uint8_t command, std::uint8_t value) {
    const std::array<std::uint8_t, kCommandBytes> report{w7::kCommandReport, command, value, 0, 0, 0, 0, 0};
    return static_cast<CommStatus>(KV_USB_Write(m_hDevice, report.data(), kCommandBytes, kInterruptWrite));
}

// The wanted id travels in byte 0 of the buffer, which the by-id read uses as its input. *value is
// written only on kOk, so a caller's initial value survives a failed read.
CommStatus CComm_Win7::readState(std::uint8_t reportId, std::uint8_t* value) {
    std::array<std::uint8_t, kStateBytes> report{reportId};
    std::uint32_t got = 0;
    const auto st = static_cast<CommStatus>(KV_USB_Read(m_hDevice, report.data(), kStateBytes, &got, kById));
    if (st == kOk) {
        *value = report[1];
    }
    return st;
}

// ---- Modes and scans ------------------------------------------------------------------------

CommStatus CComm_Win7::EnterWorkMode() {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceUsb) {
        return kCommError;
    }
    std::uint8_t mode = 0;
    const CommStatus st = readState(w7::kModeReport, &mode);
    if (st != kOk) {
        return st;
    }
    // A panel already in work mode gets no command, so repeated calls cost one read. After a
    // switch the result is that of the write alone; the mode is not read back here.
    if (mode == w7::kModeWork) {
        return kOk;
    }
    return sendCommand(w7::kSetMode, w7::kModeWork);
}

CommStatus CComm_Win7::EnterFactoryMode() {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceUsb) {
        return kCommError;
    }
    std::uint8_t mode = 0;
    CommStatus st = readState(w7::kModeReport, &mode);
    if (st != kOk) {
        return st;
    }
    if (mode == w7::kModeFactory) {
        return kOk;
    }
    st = sendCommand(w7::kSetMode, w7::kModeFactory);
    if (st != kOk) {
        return st;
    }
    // An accepted command does not prove the switch, so the mode is read again and must now be the
    // factory mode. A failure of this second read passes through FoldFailure, while the earlier
    // ones are returned as they came.
    if (const CommStatus again = readState(w7::kModeReport, &mode); again != kOk) {
        return FoldFailure(again);
    }
    return mode == w7::kModeFactory ? kOk : kCommError;
}

// Starts a scan and blocks until the panel's busy byte reads 0. A zero flag is refused before
// anything is sent, and running out of polls gives kCommError.
CommStatus CComm_Win7::StartScan(std::uint8_t flag) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (flag == 0) {
        return kInvalidParameter;
    }
    if (m_nInterface != kInterfaceUsb) {
        return kCommError;
    }
    const CommStatus st = sendCommand(w7::kStartScan, flag);
    if (st != kOk) {
        return st;
    }
    for (int poll = 0; poll < kScanPolls; ++poll) {
        // The wait comes before the read, so even a scan that ends at once costs one 8 ms pause.
        platform::delayMs(kScanPollMs);
        std::uint8_t busy = 0;
        if (const CommStatus polled = readState(w7::kScanReport, &busy); polled != kOk) {
            return FoldFailure(polled);
        }
        if (busy == 0) {
            return kOk;
        }
    }
    return kCommError;
}

CommStatus CComm_Win7::ReadRawDataRow(std::uint8_t, std::uint8_t row, std::uint32_t nbytes,
                                      std::uint32_t* out) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // One report carries the row; a longer row would be read past the end of its buffer.
    if (nbytes > kMaxReport) {
        return kInvalidParameter;
    }
    if (m_nInterface != kInterfaceUsb) {
        return kCommError;
    }
    // The row has to be selected first: the read that follows takes whatever input report comes
    // next and does not name a row.
    CommStatus st = sendCommand(w7::kSelectRow, row);
    if (st != kOk) {
        return st;
    }
    std::array<std::uint8_t, kMaxReport> data{};
    std::uint32_t got = 0;
    st = static_cast<CommStatus>(KV_USB_Read(m_hDevice, data.data(), kMaxReport, &got, kNext));
    if (st != kOk) {
        return st;
    }
    // Values are sent high byte first, the reverse of touch coordinates: bytes 0x01 0x02 give 258.
    // out needs room for nbytes / 2 values, so at most 32.
    for (std::uint32_t k = 0; k < nbytes / 2; ++k) {
        out[k] = static_cast<std::uint32_t>(data[2 * k]) * 256 + data[2 * k + 1];
    }
    return kOk;
}

// ---- Touch reports --------------------------------------------------------------------------

CommStatus CComm_Win7::ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceUsb) {
        return kCommError;
    }
    switch (g_PanelConf.nWin7Mode) {
        case kSerial:
            return readSerial(raw, frame);
        case kParallel:
            return readParallel(raw, frame);
        // An unknown mode is refused without a read, which leaves the pending report in place.
        default:
            return kCommError;
    }
}

CommStatus CComm_Win7::readSerial(RawTouchCopy* raw, TouchFrame* frame) {
    std::array<std::uint8_t, kSerialBytes> d{};
    std::uint32_t got = 0;
    const auto st = static_cast<CommStatus>(KV_USB_Read(m_hDevice, d.data(), kSerialBytes, &got, kNext));
    if (st != kOk) {
        return st;
    }
    // raw is filled before the count is judged, so the caller still sees the bytes of a report
    // that is then rejected.
    raw->length = kSerialBytes;
    std::copy(d.begin(), d.end(), raw->bytes);
    // A count no frame can hold means a report that is not one of ours: keep the frame as it was.
    if (d[6] > kTouchSlots) {
        return kCommError;
    }
    m_Frame.count = d[6];
    const std::uint8_t id = d[1];
    // An id outside the slots changes no point, but the new count is still taken over and the
    // frame is still handed out. A status other than lifted or touching likewise leaves the slot
    // as it was.
    if (id < kTouchSlots) {
        if (d[0] == w7::kPointLifted) {
            lift(m_Frame, id);
        } else if (d[0] == w7::kPointTouching) {
            touch(m_Frame, id, d.data());
        }
    }
    *frame = m_Frame;
    return kOk;
}

CommStatus CComm_Win7::readParallel(RawTouchCopy* raw, TouchFrame* frame) {
    const std::size_t m = parallelPoints();
    // Six bytes per point plus two more: 10 points ask for 62 bytes and fit, 11 would ask for 68
    // and are refused before the read.
    const std::size_t length = kPointBytes * m + 2;
    if (length > kMaxReport) {
        return kInvalidParameter;
    }
    std::array<std::uint8_t, kMaxReport> d{};
    std::uint32_t got = 0;
    const auto st = static_cast<CommStatus>(
        KV_USB_Read(m_hDevice, d.data(), static_cast<std::uint16_t>(length), &got, kNext));
    if (st != kOk) {
        return st;
    }
    // One byte less than was asked for is passed on, ending with the count byte: for 10 points
    // that is 61 bytes, with the count at index 60.
    raw->length = static_cast<std::uint8_t>(kPointBytes * m + 1);
    std::copy_n(d.begin(), raw->length, raw->bytes);
    const std::uint8_t count = d[kPointBytes * m];
    if (count > kTouchSlots) {
        return kCommError;
    }
    // Positions are emptied first, so a slot among the first m that this report does not mention
    // shows no stale coordinates.
    for (std::size_t k = 0; k < m; ++k) {
        frame->position[k] = {kEmptyCoordinate, kEmptyCoordinate};
    }
    frame->count = count;
    for (std::size_t k = 0; k < m; ++k) {
        const std::uint8_t* p = d.data() + kPointBytes * k;
        const std::uint8_t id = p[1];
        // Only the record with the bad id is skipped; the points after it are still taken.
        if (id >= kTouchSlots) {
            continue;
        }
        if (p[0] == w7::kPointLifted) {
            lift(*frame, id);
            lift(m_Frame, id);
        } else if (p[0] == w7::kPointTouching) {
            touch(*frame, id, p);
        }
    }
    return kOk;
}

// ---- Replay of a logged report --------------------------------------------------------------

CommStatus CComm_Win7::ParsePacketLine(std::string line, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // On another interface the line is not parsed and the frame is left untouched, yet the call
    // succeeds.
    if (m_nInterface != kInterfaceUsb) {
        return kOk;
    }
    const auto t = plaintouch::logBytes(line);
    // The reset comes before the length checks, so a line that is too short leaves the caller with
    // a reset frame and not the previous one.
    ResetTouchFrame(frame);
    // Status, id, x and y of a point are stored for either status; 0 lifts, 3 touches.
    const auto store = [&](const std::uint8_t* p) {
        const std::uint8_t id = p[1];
        if (id >= kTouchSlots) {
            return;
        }
        frame->position[id] = {coordinate(p[2], p[3]), coordinate(p[4], p[5])};
        if (p[0] == w7::kPointLifted) {
            frame->event[id] = kEventUp;
        } else if (p[0] == w7::kPointTouching) {
            frame->event[id] = kEventContact;
        }
    };
    if (g_PanelConf.nWin7Mode == kSerial) {
        if (t.size() < kPointBytes) {
            return kCommError;
        }
        frame->count = 1;
        store(t.data());
    } else if (g_PanelConf.nWin7Mode == kParallel) {
        const std::size_t m = parallelPoints();
        if (t.size() < kPointBytes * m + 1) {
            return kCommError;
        }
        const std::uint8_t count = t[kPointBytes * m];
        // The count comes from the line itself and may exceed the configured points, so the length
        // is checked again for the records about to be read.
        if (count > kTouchSlots || t.size() < kPointBytes * count) {
            return kCommError;
        }
        frame->count = count;
        for (std::size_t k = 0; k < count; ++k) {
            store(t.data() + kPointBytes * k);
        }
    }
    return kOk;
}
