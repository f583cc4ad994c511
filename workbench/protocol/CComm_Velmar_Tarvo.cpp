/*
 * Drives a chip over I2C through a plain register map. Settings, per-channel trims and mode
 * changes become single register accesses, most of them through ReadReg and WriteReg, which check
 * the device and the interface first. Scans and calibration are started and then polled by shared
 * helpers, which receive this object to work on. Raw rows and touch reports are read as blocks,
 * the former after a row has been selected. No state is kept here beyond the inherited device
 * handle and interface.
 */
#include "protocol/CComm_Velmar_Tarvo.h"

#include "chip/ChipConstants.h"
#include "protocol/PlainFrames.h"
#include "protocol/PlainOps.h"
#include "protocol/PlainTouch.h"
#include "protocol/ReferenceTouch.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

using namespace comm_status;
namespace reg = chip::plain;

namespace {

// Ten polls at 500 ms apart give a calibration about five seconds to finish.
constexpr int kCalibrationPolls = 10;
constexpr int kCalibrationPollMs = 500;

// The sum is cut to eight bits, so a channel too large for its block wraps round to another
// register instead of failing. Callers must keep channel in range.
std::uint8_t at(std::uint8_t base, std::uint8_t channel) {
    return static_cast<std::uint8_t>(base + channel);
}

// Integer division puts an even channel and the next odd one in the same register: channels 4 and
// 5 both map to base + 2.
std::uint8_t pairOf(std::uint8_t base, std::uint8_t channel) {
    return static_cast<std::uint8_t>(base + channel / 2);
}

}  // namespace

// ---- Register access ------------------------------------------------------------------------

CommStatus CComm_Velmar_Tarvo::ReadReg(std::uint8_t r, std::uint8_t* value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    // Reading into a local keeps the caller's value unchanged when the transfer fails.
    std::uint8_t v = 0;
    const CommStatus st = plainframe::readBlock(*this, r, std::span(&v, 1));
    if (st == kOk) {
        *value = v;
    }
    return st;
}

CommStatus CComm_Velmar_Tarvo::WriteReg(std::uint8_t r, std::uint8_t value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    return plainframe::write(*this, r, value);
}

// ---- Chip settings --------------------------------------------------------------------------

CommStatus CComm_Velmar_Tarvo::StoreCalibration() {
    // Success means only that the command was written; nothing here waits for the chip to carry it
    // out.
    return WriteReg(reg::kCommandRegister, reg::kCommandStoreCalibration);
}
CommStatus CComm_Velmar_Tarvo::SetChipVol(std::uint8_t value) {
    return WriteReg(reg::kChipVolRegister, value);
}
CommStatus CComm_Velmar_Tarvo::GetChipVol(std::uint8_t* value) {
    return ReadReg(reg::kChipVolRegister, value);
}
CommStatus CComm_Velmar_Tarvo::SetGain(std::uint8_t value) {
    return WriteReg(reg::kGainRegister, value);
}
CommStatus CComm_Velmar_Tarvo::GetGain(std::uint8_t* value) {
    return ReadReg(reg::kGainRegister, value);
}
CommStatus CComm_Velmar_Tarvo::SetStartRxNo(std::uint8_t value) {
    return WriteReg(reg::kStartRxRegister, value);
}
CommStatus CComm_Velmar_Tarvo::GetStartRxNo(std::uint8_t* value) {
    return ReadReg(reg::kStartRxRegister, value);
}
CommStatus CComm_Velmar_Tarvo::SetTxNum(std::uint8_t value) {
    return WriteReg(reg::kTxNumRegister, value);
}
CommStatus CComm_Velmar_Tarvo::GetTxNum(std::uint8_t* value) {
    return ReadReg(reg::kTxNumRegister, value);
}
CommStatus CComm_Velmar_Tarvo::SetRxNum(std::uint8_t value) {
    return WriteReg(reg::kRxNumRegister, value);
}
CommStatus CComm_Velmar_Tarvo::GetRxNum(std::uint8_t* value) {
    return ReadReg(reg::kRxNumRegister, value);
}

// Orders and capacitances take a whole register per channel, so a plain write cannot disturb a
// neighbouring channel.
CommStatus CComm_Velmar_Tarvo::SetTxOrder(std::uint8_t channel, std::uint8_t value) {
    return WriteReg(at(reg::kTxOrderBase, channel), value);
}
CommStatus CComm_Velmar_Tarvo::GetTxOrder(std::uint8_t channel, std::uint8_t* value) {
    return ReadReg(at(reg::kTxOrderBase, channel), value);
}
CommStatus CComm_Velmar_Tarvo::SetTxCap(std::uint8_t channel, std::uint8_t value) {
    return WriteReg(at(reg::kTxCapBase, channel), value);
}
CommStatus CComm_Velmar_Tarvo::GetTxCap(std::uint8_t channel, std::uint8_t* value) {
    return ReadReg(at(reg::kTxCapBase, channel), value);
}
CommStatus CComm_Velmar_Tarvo::SetRxCap(std::uint8_t channel, std::uint8_t value) {
    return WriteReg(at(reg::kRxCapBase, channel), value);
}
CommStatus CComm_Velmar_Tarvo::GetRxCap(std::uint8_t channel, std::uint8_t* value) {
    return ReadReg(at(reg::kRxCapBase, channel), value);
}
// Two channels share each offset register, so a write must preserve the other half. The channel is
// passed along with the register address because the address alone does not tell which half is
// meant.
CommStatus CComm_Velmar_Tarvo::SetTxOffset(std::uint8_t channel, std::uint8_t value) {
    return plainops::setNibble(*this, pairOf(reg::kTxOffsetBase, channel), channel, value);
}
CommStatus CComm_Velmar_Tarvo::GetTxOffset(std::uint8_t channel, std::uint8_t* value) {
    return plainops::getNibble(*this, pairOf(reg::kTxOffsetBase, channel), channel, value);
}
CommStatus CComm_Velmar_Tarvo::SetRxOffset(std::uint8_t channel, std::uint8_t value) {
    return plainops::setNibble(*this, pairOf(reg::kRxOffsetBase, channel), channel, value);
}
CommStatus CComm_Velmar_Tarvo::GetRxOffset(std::uint8_t channel, std::uint8_t* value) {
    return plainops::getNibble(*this, pairOf(reg::kRxOffsetBase, channel), channel, value);
}

// ---- Calibration, modes, scans, raw data ----------------------------------------------------

CommStatus CComm_Velmar_Tarvo::AutoCalibrate(std::uint8_t* done, std::stop_token stop) {
    // The stop token is handed on so that the caller can end the wait early.
    return plainops::calibrate(*this, kCalibrationPolls, kCalibrationPollMs, false, done, stop);
}

CommStatus CComm_Velmar_Tarvo::EnterWorkMode() {
    return plainops::switchMode(*this, reg::kModeWork);
}

CommStatus CComm_Velmar_Tarvo::EnterFactoryMode() {
    return plainops::switchMode(*this, reg::kModeFactory);
}

CommStatus CComm_Velmar_Tarvo::StartScan(std::uint8_t flag) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // Zero is refused before any bus traffic; every other flag value starts the same scan.
    if (flag == 0) {
        return kCommError;
    }
    // The busy bit is ORed into the value just read, because the same register holds the operating
    // mode and a bare write of the bit would change it.
    std::uint8_t value = 0;
    CommStatus st = ReadReg(reg::kModeRegister, &value);
    if (st != kOk) {
        return st;
    }
    st = WriteReg(reg::kModeRegister, static_cast<std::uint8_t>(value | reg::kScanBusy));
    if (st != kOk) {
        return st;
    }
    // The scan counts as finished once the busy bit reads back as zero. Call this before
    // ReadRawDataRow when fresh data are needed, since that method starts no scan itself.
    return plainops::pollScan(*this, reg::kModeRegister,
                              [](std::uint8_t v) { return (v & reg::kScanBusy) == 0; });
}

CommStatus CComm_Velmar_Tarvo::ReadRawDataRow(std::uint8_t, std::uint8_t row, std::uint32_t nbytes,
                                              std::uint32_t* out) {
    // The buffer is allocated before the device is checked, so an impossible nbytes reports
    // kAllocError even with no device open. The data type argument is ignored.
    std::vector<std::uint8_t> buffer;
    try {
        buffer.assign(nbytes, 0);
    } catch (const std::bad_alloc&) {
        return kAllocError;
    }
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    // The row must be selected first, as the data register is the same for every row. If selection
    // fails, reading on would return data for some other row.
    CommStatus st = WriteReg(reg::kRowSelectRegister, row);
    if (st != kOk) {
        return st;
    }
    st = plainframe::readBlock(*this, reg::kRawDataRegister, buffer);
    if (st != kOk) {
        return st;
    }
    // The output is written only after the whole block has arrived, so a failed read leaves it as
    // it was.
    plainops::toWords(buffer.data(), nbytes, out);
    return kOk;
}

// ---- Touch report ---------------------------------------------------------------------------

CommStatus CComm_Velmar_Tarvo::ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return FoldFailure(kNoDevice);
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    // The read length follows the configured point limit: two leading bytes plus six for each
    // point, so a limit of 5 reads 32 bytes. The limit must not exceed kTouchSlots, which sizes
    // the array below.
    const std::size_t n = reftouch::maxPointsSetting() * 6 + 2;
    std::array<std::uint8_t, kTouchSlots * 6 + 2> report{};
    const CommStatus st = plainframe::readBlock(*this, reg::kTarvoTouchRegister, std::span(report).first(n));
    if (st != kOk) {
        return st;
    }
    // The raw bytes are handed over before decoding, so they are available even if decodeReport
    // rejects them. Only the n bytes requested are copied and decoded, not the unused rest of the
    // array.
    raw->length = static_cast<std::uint8_t>(n);
    std::copy_n(report.begin(), n, raw->bytes);
    return plaintouch::decodeReport(plaintouch::Layout::Tarvo, std::span(report).first(n), frame);
}

CommStatus CComm_Velmar_Tarvo::ParsePacketLine(std::string line, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // The text goes through the same Tarvo layout as a live report. Only the device handle is
    // checked, not the interface, because nothing is read from the bus here.
    return plaintouch::parseLine(plaintouch::Layout::Tarvo, line, frame);
}
