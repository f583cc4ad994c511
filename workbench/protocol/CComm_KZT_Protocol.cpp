/*
 * Spreads per-channel settings over four register pages and reads touch reports whose size follows
 * the point setting. A channel setter or getter passes its register base to setChannel or
 * getChannel, which work out page and register, and the paged read or write adds the check byte
 * and does the transfer. Factory access takes the same path with page 0, while work-mode access
 * goes through the workmode helpers. EnterBootHandshake relies on that difference to tell which
 * mode the chip is in before resetting it.
 */
#include "protocol/CComm_KZT_Protocol.h"

#include "chip/ChipConstants.h"
#include "core/Records.h"
#include "platform/Clock.h"
#include "protocol/ReferenceTouch.h"
#include "protocol/WorkModeFrames.h"

#include <algorithm>
#include <array>

using namespace comm_status;

namespace {

// Each base starts a block of 20 registers that is repeated on every page. The bases lie 0x20
// apart, so offsets 0 to 19 never run into the next block.
constexpr std::uint8_t kTxOrderBase = 0x20;
constexpr std::uint8_t kTxCapBase = 0x40;
constexpr std::uint8_t kRxCapBase = 0x60;
constexpr std::uint8_t kTxOffsetBase = 0x80;
constexpr std::uint8_t kRxOffsetBase = 0xA0;
constexpr std::uint8_t kScanFreqRegister = 0x1A;

constexpr std::size_t kPointStride = 6;
// An SPI read has this length whatever the point setting, so the report array in ReadTouchData
// must hold at least 66 bytes, which takes a kTouchSlots of 10 or more.
constexpr std::size_t kSpiReportLength = 66;

constexpr int kResetKeyGapMs = 50;
constexpr int kI2cEntryWaitMs = 10;
constexpr int kSpiEntryWaitMs = 5;

}  // namespace

// ---- Paged registers ------------------------------------------------------------------------

CommStatus CComm_KZT_Protocol::ReadPagedReg(std::uint8_t page, std::uint8_t reg, std::uint8_t* value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (page >= kPages) {
        return kInvalidParameter;
    }
    // The page number sits in bits 2 and 3 of the command, so page 3 adds 0x0C. The range check
    // above keeps it out of the higher bits.
    const auto command = static_cast<std::uint8_t>(chip::kPagedReadCommand | (page << 2));
    const std::array<std::uint8_t, 2> frame{command, reg};
    std::array<std::uint8_t, 2> reply{};
    const CommStatus st = Transfer(frame.data(), 2, reply.data(), 2);
    if (st != kOk) {
        return st;
    }
    // The reply is the value followed by command ^ reg ^ value, so the check covers the request as
    // well as the answer. A mismatch leaves *value untouched.
    if (reply[1] != (command ^ reg ^ reply[0])) {
        return kChecksum;
    }
    *value = reply[0];
    return kOk;
}

CommStatus CComm_KZT_Protocol::WritePagedReg(std::uint8_t page, std::uint8_t reg, std::uint8_t value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (page >= kPages) {
        return kInvalidParameter;
    }
    const auto command = static_cast<std::uint8_t>(chip::kPagedWriteCommand | (page << 2));
    const std::array<std::uint8_t, 4> frame{command, reg, value,
                                            static_cast<std::uint8_t>(command ^ reg ^ value)};
    // A write has no reply to check; kOk means only that the transfer succeeded.
    return Transfer(frame.data(), 4, nullptr, 0);
}

CommStatus CComm_KZT_Protocol::ReadFactoryReg(std::uint8_t reg, std::uint8_t* value) {
    return ReadPagedReg(0, reg, value);
}

CommStatus CComm_KZT_Protocol::WriteFactoryReg(std::uint8_t reg, std::uint8_t value) {
    return WritePagedReg(0, reg, value);
}

CommStatus CComm_KZT_Protocol::ReadReg(std::uint8_t reg, std::uint8_t* value) {
    return workmode::read(*this, workmode::CheckRule::WithCommand, reg, value);
}

CommStatus CComm_KZT_Protocol::WriteReg(std::uint8_t reg, std::uint8_t value) {
    return workmode::write(*this, workmode::CheckRule::WithCommand, reg, value);
}

// ---- Per-channel settings -------------------------------------------------------------------

CommStatus CComm_KZT_Protocol::setChannel(std::uint8_t base, std::uint8_t channel, std::uint8_t value) {
    if (channel >= kChannels) {
        return kInvalidCommand;
    }
    // Channel 45 goes to page 2 at offset 5, so with kTxCapBase the register is 0x45. Channels
    // from 80 up have been refused with kInvalidCommand, whereas the paged functions report a bad
    // page as kInvalidParameter.
    return WritePagedReg(channel / kChannelsPerPage,
                         static_cast<std::uint8_t>(base + channel % kChannelsPerPage), value);
}

CommStatus CComm_KZT_Protocol::getChannel(std::uint8_t base, std::uint8_t channel, std::uint8_t* value) {
    if (channel >= kChannels) {
        return kInvalidCommand;
    }
    return ReadPagedReg(channel / kChannelsPerPage,
                        static_cast<std::uint8_t>(base + channel % kChannelsPerPage), value);
}

CommStatus CComm_KZT_Protocol::SetTxOrder(std::uint8_t channel, std::uint8_t value) {
    return setChannel(kTxOrderBase, channel, value);
}
CommStatus CComm_KZT_Protocol::GetTxOrder(std::uint8_t channel, std::uint8_t* value) {
    return getChannel(kTxOrderBase, channel, value);
}
CommStatus CComm_KZT_Protocol::SetTxCap(std::uint8_t channel, std::uint8_t value) {
    return setChannel(kTxCapBase, channel, value);
}
CommStatus CComm_KZT_Protocol::GetTxCap(std::uint8_t channel, std::uint8_t* value) {
    return getChannel(kTxCapBase, channel, value);
}
CommStatus CComm_KZT_Protocol::SetTxOffset(std::uint8_t channel, std::uint8_t value) {
    return setChannel(kTxOffsetBase, channel, value);
}
CommStatus CComm_KZT_Protocol::GetTxOffset(std::uint8_t channel, std::uint8_t* value) {
    return getChannel(kTxOffsetBase, channel, value);
}
CommStatus CComm_KZT_Protocol::SetRxCap(std::uint8_t channel, std::uint8_t value) {
    return setChannel(kRxCapBase, channel, value);
}
CommStatus CComm_KZT_Protocol::GetRxCap(std::uint8_t channel, std::uint8_t* value) {
    return getChannel(kRxCapBase, channel, value);
}
CommStatus CComm_KZT_Protocol::SetRxOffset(std::uint8_t channel, std::uint8_t value) {
    return setChannel(kRxOffsetBase, channel, value);
}
CommStatus CComm_KZT_Protocol::GetRxOffset(std::uint8_t channel, std::uint8_t* value) {
    return getChannel(kRxOffsetBase, channel, value);
}
CommStatus CComm_KZT_Protocol::GetScanFreq(std::uint8_t* value) {
    return ReadFactoryReg(kScanFreqRegister, value);
}
CommStatus CComm_KZT_Protocol::SetScanFreq(std::uint8_t value) {
    return WriteFactoryReg(kScanFreqRegister, value);
}

// ---- Touch report ---------------------------------------------------------------------------

CommStatus CComm_KZT_Protocol::ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return FoldFailure(kNoDevice);
    }
    if (m_nInterface != kInterfaceI2c && m_nInterface != kInterfaceSpi) {
        return kCommError;
    }
    // Six bytes per point plus six more: a setting of 5 gives 36. I2C reads just that many, while
    // SPI reads 66 and the raw copy is then cut to 36. The setting must not exceed kTouchSlots,
    // which sizes the array.
    const std::size_t wanted = kPointStride * reftouch::maxPointsSetting() + 6;
    const std::size_t got = m_nInterface == kInterfaceI2c ? wanted : kSpiReportLength;
    std::array<std::uint8_t, kPointStride * kTouchSlots + 6> report{};
    const std::uint8_t command = chip::kTouchCommand;
    if (const CommStatus st = Transfer(&command, 1, report.data(), static_cast<std::uint16_t>(got));
        st != kOk) {
        return FoldFailure(st);
    }
    const std::span<const std::uint8_t> bytes(report.data(), got);
    // The copy holds what was read, never more.
    raw->length = static_cast<std::uint8_t>(std::min(wanted, got));
    std::copy_n(bytes.begin(), raw->length, raw->bytes);
    if (bytes[0] != chip::kReportHeader || bytes[1] != chip::kReportHeader) {
        return kCommError;
    }
    // Byte 2 gives the report's length, with the check byte as its last byte. Zero must be caught
    // before length - 1 wraps round, and a length above got would reach past the bytes received.
    const std::size_t length = bytes[2];
    if (length == 0 || length > got || reftouch::xorOf(bytes.first(length - 1)) != bytes[length - 1]) {
        return kChecksum;
    }
    const std::uint8_t count = bytes[3] & 0x0F;
    if (count >= 12) {
        return kCommError;
    }
    // The frame is reset only once the report has passed every check, so a failed read keeps
    // whatever the frame held.
    ResetTouchFrame(frame);
    frame->count = count;
    frame->gesture = bytes[4];
    reftouch::decodePoints(bytes, length - 1, kPointStride, count, frame);
    return kOk;
}

CommStatus CComm_KZT_Protocol::ParsePacketLine(std::string line, TouchFrame* frame) {
    return reftouch::parseLine(line, kPointStride, frame);
}

// ---- Boot handshake -------------------------------------------------------------------------

bool CComm_KZT_Protocol::EnterBootHandshake() {
    if (m_hDevice == 0) {
        return false;
    }
    std::uint8_t value = 0;
    // An answer to the factory frame means the chip is not in work mode, so no reset is tried. The
    // work-mode read that follows must then succeed before any key is written.
    if (ReadFactoryReg(chip::kFactoryModeRegister, &value) == kOk) {
        return false;
    }
    if (ReadReg(chip::kWorkModeRegister, &value) != kOk) {
        return false;
    }
    const CommStatus first = WriteReg(chip::kKztResetRegister, chip::kResetKey[0]);
    platform::delayMs(kResetKeyGapMs);
    // The second key is sent even if the first write failed, but both must succeed for the entry
    // pattern to follow.
    const CommStatus second = WriteReg(chip::kKztResetRegister, chip::kResetKey[1]);
    const bool reset = first == kOk && second == kOk;
    if (reset) {
        // The wait is 10 ms on I2C and 5 ms otherwise. The pattern bytes go out one transfer each
        // and their results are dropped, so the return value speaks for the reset writes alone.
        platform::delayMs(m_nInterface == kInterfaceI2c ? kI2cEntryWaitMs : kSpiEntryWaitMs);
        for (std::uint8_t b : chip::kEntryPattern) {
            Transfer(&b, 1, nullptr, 0);
        }
    }
    return reset;
}
