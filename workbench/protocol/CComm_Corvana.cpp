/*
 * Reads a fixed 46-byte touch report over I2C or SPI and turns it into a TouchFrame, and hands
 * work-mode register access and logged-line parsing to shared helpers. A live report passes the
 * header, checksum and count checks in that order before the frame is touched, so a rejected
 * report leaves the caller's frame as it was.
 */
#include "protocol/CComm_Corvana.h"

#include "chip/ChipConstants.h"
#include "protocol/ReferenceTouch.h"
#include "protocol/WorkModeFrames.h"

#include <algorithm>
#include <array>

using namespace comm_status;

namespace {
constexpr std::size_t kReportLength = 46;
constexpr std::size_t kCheckByte = 45;
}  // namespace

CommStatus CComm_Corvana::ReadReg(std::uint8_t reg, std::uint8_t* value) {
    return workmode::read(*this, workmode::CheckRule::WithCommand, reg, value);
}

CommStatus CComm_Corvana::WriteReg(std::uint8_t reg, std::uint8_t value) {
    return workmode::write(*this, workmode::CheckRule::WithCommand, reg, value);
}

CommStatus CComm_Corvana::ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return FoldFailure(kNoDevice);
    }
    if (m_nInterface != kInterfaceI2c && m_nInterface != kInterfaceSpi) {
        return kCommError;
    }
    const std::uint8_t command = chip::kTouchCommand;
    std::array<std::uint8_t, kReportLength> report{};
    if (const CommStatus st = Transfer(&command, 1, report.data(), kReportLength); st != kOk) {
        return FoldFailure(st);
    }
    // The raw copy is filled before the checks, so the caller also has the bytes of a report that
    // is then rejected.
    raw->length = kReportLength;
    std::copy(report.begin(), report.end(), raw->bytes);
    if (report[0] != chip::kReportHeader || report[1] != chip::kReportHeader) {
        return kCommError;
    }
    // Byte 45 must equal the XOR of bytes 0 to 44.
    if (reftouch::xorOf(std::span(report).first(kCheckByte)) != report[kCheckByte]) {
        return kChecksum;
    }
    const std::uint8_t count = report[3] & 0x0F;
    if (count >= 12) {
        return kCommError;
    }
    ResetTouchFrame(frame);
    frame->count = count;
    frame->gesture = report[4];
    reftouch::decodePoints(report, kCheckByte, 4, count, frame);
    return kOk;
}

CommStatus CComm_Corvana::ParsePacketLine(std::string line, TouchFrame* frame) {
    return reftouch::parseLine(line, 4, frame);
}
