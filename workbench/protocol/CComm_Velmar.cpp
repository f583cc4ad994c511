/*
 * Turns touch reports into TouchFrame entries and hands register access to the shared work-mode
 * frame helpers, with the check rule that leaves the command out. Reports arrive either as a
 * 46-byte transfer from the chip or as a text line of hex bytes. Both paths reset the frame, take
 * the point count and gesture, and then decode four bytes a point. The global g_PanelConf.bPointId
 * selects whether points are filed under the identifier they carry or by their order in the
 * report.
 */
#include "protocol/CComm_Velmar.h"

#include "chip/ChipConstants.h"
#include "core/Records.h"
#include "core/TextUtils.h"
#include "protocol/ReferenceTouch.h"
#include "protocol/WorkModeFrames.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace comm_status;

namespace {

constexpr std::size_t kReportLength = 46;
constexpr std::size_t kCheckByte = 45;
constexpr std::size_t kReportPoints = 10;  // bytes 5 to 44

// One point in the Velmar layout: event in bits 7-6 and four further bits in bits 5-2 of the first
// byte, X bits 9-8 in its bits 1-0; identifier and Y bits 11-8 in the third byte, whose bits 7-3
// also give the area.
void storeById(const std::uint8_t* p, std::uint8_t id, TouchFrame* frame) {
    // With bytes 81 2C 35 10 the event is 2, X is 0x12C = 300 and Y is 0x510 = 1296. The caller
    // has already range-checked id, which indexes the arrays here.
    const std::uint8_t ev = p[0] >> 6;
    frame->event[id] = ev;
    frame->extra[id] = (p[0] >> 2) & 0x0F;
    if (ev == kEventDown || ev == kEventContact) {
        frame->position[id] = {static_cast<std::uint32_t>((p[0] & 0x03) << 8 | p[1]),
                               static_cast<std::uint32_t>((p[2] & 0x0F) << 8 | p[3])};
        frame->area[id] = p[2] >> 3;
    } else {
        frame->position[id] = {kEmptyCoordinate, kEmptyCoordinate};
        frame->area[id] = 0xFF;
    }
}

// Here both coordinates are full 16-bit big-endian values, so 01 2C gives 300. Event, extra and
// area keep what ResetTouchFrame left.
void storeInOrder(const std::uint8_t* p, std::size_t slot, TouchFrame* frame) {
    frame->position[slot] = {static_cast<std::uint32_t>(p[0] << 8 | p[1]),
                             static_cast<std::uint32_t>(p[2] << 8 | p[3])};
}

}  // namespace

CommStatus CComm_Velmar::ReadReg(std::uint8_t reg, std::uint8_t* value) {
    return workmode::read(*this, workmode::CheckRule::WithoutCommand, reg, value);
}

CommStatus CComm_Velmar::WriteReg(std::uint8_t reg, std::uint8_t value) {
    return workmode::write(*this, workmode::CheckRule::WithoutCommand, reg, value);
}

CommStatus CComm_Velmar::Reserved61(std::uint32_t, std::uint32_t) {
    return kOk;
}

CommStatus CComm_Velmar::ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c && m_nInterface != kInterfaceSpi) {
        return kCommError;
    }
    const std::uint8_t command = chip::kTouchCommand;
    std::array<std::uint8_t, kReportLength> report{};
    const CommStatus st = Transfer(&command, 1, report.data(), kReportLength);
    if (st != kOk) {
        return st;
    }
    // The raw copy is filled before validation, so the caller can still inspect a report that is
    // then rejected.
    raw->length = kReportLength;
    std::copy(report.begin(), report.end(), raw->bytes);
    if (report[0] != chip::kReportHeader || report[1] != chip::kReportHeader ||
        report[2] != chip::kVelmarReportTag) {
        return kCommError;
    }
    // The XOR covers bytes 0 to 44 and leaves out the check byte itself.
    if (reftouch::xorOf(std::span(report).first(kCheckByte)) != report[kCheckByte]) {
        return kChecksum;
    }
    // Resetting only now leaves the caller's frame unchanged when the transfer, header or checksum
    // fails.
    ResetTouchFrame(frame);
    const std::uint8_t count = report[3] & 0x0F;
    if (count >= 12) {
        return kCommError;
    }
    frame->count = count;
    frame->gesture = report[4];
    // A count of 11 passes the test above, but the report has room for ten points, so decoding
    // stops at the check byte.
    const std::size_t present = std::min<std::size_t>(count, kReportPoints);
    if (g_PanelConf.bPointId) {
        for (std::size_t i = 0; i < present; ++i) {
            const std::uint8_t* p = report.data() + reftouch::kFirstPoint + 4 * i;
            const std::uint8_t id = p[2] >> 4;
            // Returning here leaves the count and any earlier points in the frame.
            if (id >= kTouchSlots) {
                return kCommError;
            }
            storeById(p, id, frame);
        }
    } else {
        const std::size_t slots = std::min<std::size_t>(present, reftouch::maxPointsSetting());
        for (std::size_t i = 0; i < slots; ++i) {
            storeInOrder(report.data() + reftouch::kFirstPoint + 4 * i, i, frame);
        }
    }
    return kOk;
}

// Decodes the same layout from text, without testing the header, tag or check byte. An open device
// is required although nothing is transferred.
CommStatus CComm_Velmar::ParsePacketLine(std::string line, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    std::vector<std::string> pieces;
    SplitByBlank(line, pieces);
    std::vector<std::uint8_t> t;
    t.reserve(pieces.size());
    for (const auto& p : pieces) {
        t.push_back(static_cast<std::uint8_t>(HexTextToInt(p)));
    }
    if (t.size() < reftouch::kFirstPoint) {
        return kCommError;
    }
    const std::uint8_t count = t[3] & 0x0F;
    const std::uint8_t gesture = t[4];
    ResetTouchFrame(frame);
    if (count >= 12) {
        return kCommError;
    }
    // Three points need 12 bytes from kFirstPoint on; a shorter line fails with the frame already
    // reset.
    if (count > 0 && t.size() < reftouch::kFirstPoint + 4 * (count - 1u) + 4) {
        return kCommError;
    }
    frame->count = count;
    frame->gesture = gesture;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = t.data() + reftouch::kFirstPoint + 4 * i;
        if (g_PanelConf.bPointId) {
            const std::uint8_t id = p[2] >> 4;
            if (id >= kTouchSlots) {
                return kCommError;
            }
            storeById(p, id, frame);
        } else {
            storeInOrder(p, i, frame);
        }
    }
    return kOk;
}
