/*
 * Drives a chip over I2C: settings, calibration, scans, bulk data, touch reports, debug data and
 * boot-loader entry. Settings off page 0 are reached by writing a page number to the mode
 * register; onPage and readPieces then write factory mode back, so callers should be in factory
 * mode before using them. The global g_ChipClass decides where trims lie, how a scan starts and
 * how data is split over pages, so it must match the attached chip first. Bulk reads fill a byte
 * buffer and reach the caller's words only when all pieces have arrived.
 */
#include "protocol/CComm_Qindo.h"

#include "chip/ChipConstants.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/PlainFrames.h"
#include "protocol/PlainOps.h"
#include "protocol/PlainTouch.h"
#include "protocol/ReferenceTouch.h"

#include <algorithm>
#include <array>
#include <new>

using namespace comm_status;
namespace reg = chip::plain;
using qindopages::Trim;

namespace {

constexpr std::uint8_t kByteDelay = 2;
constexpr int kAddressToReadMs = 1;
constexpr std::uint32_t kSelfCapacitanceClass = 1;
constexpr std::uint32_t kNarrowPagesClass = 2;
// Limits for splitting a block read over pages: once a page has given this many bytes, the rest
// comes from the next page in the list.
constexpr std::uint32_t kWideRowPiece = 60;
constexpr std::uint32_t kNarrowRowPiece = 40;
constexpr std::uint32_t kSelfCapPiece = 80;
constexpr std::uint32_t kDebugPiece = 220;
constexpr std::uint32_t kMaxDebugWrite = 200;
constexpr int kCalibrationPolls = 50;
constexpr int kCalibrationPollMs = 100;
constexpr int kModeCalibrationPolls = 10;
constexpr int kModeCalibrationPollMs = 500;
constexpr int kResetReadBackMs = 10;
constexpr int kResetKeyGapMs = 50;
constexpr int kEntryWaitMs = 30;

// Turns a failed allocation into false, so that callers can return kAllocError instead of letting
// std::bad_alloc escape. The buffer comes back zero-filled.
bool allocate(std::vector<std::uint8_t>& buffer, std::uint32_t n) {
    try {
        buffer.assign(n, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// ---- Register access ------------------------------------------------------------------------

CommStatus CComm_Qindo::ReadReg(std::uint8_t r, std::uint8_t* value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    KV_Set_IIC_ByteDelay(m_hDevice, kByteDelay);
    // A read after a failed address write would return whatever register the chip points at.
    CommStatus st = plainframe::writeAddress(*this, r, 1);
    if (st != kOk) {
        return st;
    }
    platform::delayMs(kAddressToReadMs);
    std::uint8_t v = 0;
    st = plainframe::readOnly(*this, std::span(&v, 1));
    if (st == kOk) {
        *value = v;
    }
    return st;
}

CommStatus CComm_Qindo::WriteReg(std::uint8_t r, std::uint8_t value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    KV_Set_IIC_ByteDelay(m_hDevice, kByteDelay);
    return plainframe::write(*this, r, value);
}

CommStatus CComm_Qindo::onPage(std::uint8_t page, const std::function<CommStatus()>& access) {
    // Page 0 needs no switch and no restore, so access runs in whatever mode the chip is in.
    if (page == 0) {
        return access();
    }
    CommStatus st = WriteReg(reg::kModeRegister, page);
    if (st == kOk) {
        st = access();
    }
    // The mode is written back even when the page write or the access failed, and it becomes
    // factory mode, not the mode found on entry. The first error is the one returned; a failed
    // restore counts only when the access went well.
    const CommStatus restored = WriteReg(reg::kModeRegister, reg::kModeFactory);
    if (st != kOk) {
        return st;
    }
    // The chip would be left on another page: whatever comes next would reach the wrong registers.
    return restored == kOk ? kOk : FoldFailure(restored);
}

// ---- Chip settings --------------------------------------------------------------------------

CommStatus CComm_Qindo::StoreCalibration() {
    return WriteReg(reg::kCommandRegister, reg::kCommandStoreCalibration);
}
CommStatus CComm_Qindo::SetChipVol(std::uint8_t value) {
    return WriteReg(reg::kChipVolRegister, value);
}
CommStatus CComm_Qindo::GetChipVol(std::uint8_t* value) {
    return ReadReg(reg::kChipVolRegister, value);
}
CommStatus CComm_Qindo::SetGain(std::uint8_t value) {
    return WriteReg(reg::kGainRegister, value);
}
CommStatus CComm_Qindo::GetGain(std::uint8_t* value) {
    return ReadReg(reg::kGainRegister, value);
}
CommStatus CComm_Qindo::SetStartRxNo(std::uint8_t value) {
    return WriteReg(reg::kStartRxRegister, value);
}
CommStatus CComm_Qindo::GetStartRxNo(std::uint8_t* value) {
    return ReadReg(reg::kStartRxRegister, value);
}
CommStatus CComm_Qindo::SetTxNum(std::uint8_t value) {
    return WriteReg(reg::kTxNumRegister, value);
}
CommStatus CComm_Qindo::GetTxNum(std::uint8_t* value) {
    return ReadReg(reg::kTxNumRegister, value);
}
CommStatus CComm_Qindo::SetRxNum(std::uint8_t value) {
    return WriteReg(reg::kRxNumRegister, value);
}
CommStatus CComm_Qindo::GetRxNum(std::uint8_t* value) {
    return ReadReg(reg::kRxNumRegister, value);
}
CommStatus CComm_Qindo::GetScanFreq(std::uint8_t* value) {
    return ReadReg(reg::kScanFreqRegister, value);
}
CommStatus CComm_Qindo::SetScanFreq(std::uint8_t value) {
    return WriteReg(reg::kScanFreqRegister, value);
}

// placeOf gives the page, register and width of the setting for this chip class. A nibble setting
// passes the channel on too, as the register alone does not say which half to change. The lambda
// may capture by reference because onPage runs it before returning.
CommStatus CComm_Qindo::setTrim(Trim trim, std::uint8_t channel, std::uint8_t value) {
    const auto place = qindopages::placeOf(trim, channel, g_ChipClass);
    return onPage(place.page, [&] {
        return place.nibble ? plainops::setNibble(*this, place.reg, channel, value)
                            : WriteReg(place.reg, value);
    });
}

CommStatus CComm_Qindo::getTrim(Trim trim, std::uint8_t channel, std::uint8_t* value) {
    const auto place = qindopages::placeOf(trim, channel, g_ChipClass);
    return onPage(place.page, [&] {
        return place.nibble ? plainops::getNibble(*this, place.reg, channel, value)
                            : ReadReg(place.reg, value);
    });
}

CommStatus CComm_Qindo::SetTxOrder(std::uint8_t channel, std::uint8_t value) {
    return setTrim(Trim::TxOrder, channel, value);
}
CommStatus CComm_Qindo::GetTxOrder(std::uint8_t channel, std::uint8_t* value) {
    return getTrim(Trim::TxOrder, channel, value);
}
CommStatus CComm_Qindo::SetTxCap(std::uint8_t channel, std::uint8_t value) {
    return setTrim(Trim::TxCap, channel, value);
}
CommStatus CComm_Qindo::GetTxCap(std::uint8_t channel, std::uint8_t* value) {
    return getTrim(Trim::TxCap, channel, value);
}
CommStatus CComm_Qindo::SetTxOffset(std::uint8_t channel, std::uint8_t value) {
    return setTrim(Trim::TxOffset, channel, value);
}
CommStatus CComm_Qindo::GetTxOffset(std::uint8_t channel, std::uint8_t* value) {
    return getTrim(Trim::TxOffset, channel, value);
}
CommStatus CComm_Qindo::SetRxCap(std::uint8_t channel, std::uint8_t value) {
    return setTrim(Trim::RxCap, channel, value);
}
CommStatus CComm_Qindo::GetRxCap(std::uint8_t channel, std::uint8_t* value) {
    return getTrim(Trim::RxCap, channel, value);
}
CommStatus CComm_Qindo::SetRxOffset(std::uint8_t channel, std::uint8_t value) {
    return setTrim(Trim::RxOffset, channel, value);
}
CommStatus CComm_Qindo::GetRxOffset(std::uint8_t channel, std::uint8_t* value) {
    return getTrim(Trim::RxOffset, channel, value);
}

// ---- Calibration, modes, scans --------------------------------------------------------------

CommStatus CComm_Qindo::AutoCalibrate(std::uint8_t* done, std::stop_token stop) {
    return plainops::calibrate(*this, kCalibrationPolls, kCalibrationPollMs, false, done, stop);
}

CommStatus CComm_Qindo::AutoCalibrateMode(std::uint8_t* done) {
    // An empty stop_token never reports a stop request, so unlike AutoCalibrate this call cannot
    // be cancelled by its caller.
    return plainops::calibrate(*this, kModeCalibrationPolls, kModeCalibrationPollMs, true, done, {});
}

CommStatus CComm_Qindo::EnterWorkMode() {
    return plainops::switchMode(*this, reg::kModeWork);
}

CommStatus CComm_Qindo::EnterFactoryMode() {
    return plainops::switchMode(*this, reg::kModeFactory);
}

CommStatus CComm_Qindo::EnterAuxMode() {
    return plainops::switchMode(*this, reg::kModeAux);
}

CommStatus CComm_Qindo::StartScan(std::uint8_t flag) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (flag == 0) {
        return kInvalidParameter;
    }
    std::uint8_t value = 0;
    if (g_ChipClass == kSelfCapacitanceClass) {
        // The value read is not used further; the read must merely succeed before 1 is written to
        // start the scan. The poll then waits for the register to return to 0.
        CommStatus st = ReadReg(reg::kSelfScanRegister, &value);
        if (st != kOk) {
            return st;
        }
        st = WriteReg(reg::kSelfScanRegister, 1);
        if (st != kOk) {
            return st;
        }
        return plainops::pollScan(*this, reg::kSelfScanRegister, [](std::uint8_t v) { return v == 0; });
    }
    CommStatus st = ReadReg(reg::kModeRegister, &value);
    if (st != kOk) {
        return st;
    }
    // The busy bit is ORed into the value just read so that the other bits of the mode register
    // stay as they are. The scan is over when that bit reads back clear.
    st = WriteReg(reg::kModeRegister, static_cast<std::uint8_t>(value | reg::kScanBusy));
    if (st != kOk) {
        return st;
    }
    return plainops::pollScan(*this, reg::kModeRegister,
                              [](std::uint8_t v) { return (v & reg::kScanBusy) == 0; });
}

// ---- Raw data and self-capacitance blocks ---------------------------------------------------

CommStatus CComm_Qindo::readPieces(std::uint8_t r, std::uint8_t* buffer, const std::vector<Piece>& pieces,
                                   bool alwaysRestore) {
    // Fills buffer piece by piece, so it must hold the sum of all piece sizes. Page 0 in a piece
    // means no page write, which works for the first piece because nothing has been switched yet;
    // a later piece with page 0 would read from the page before it.
    CommStatus st = kOk;
    bool switched = false;
    std::uint32_t offset = 0;
    for (const Piece& piece : pieces) {
        if (piece.page != 0) {
            st = WriteReg(reg::kModeRegister, piece.page);
            if (st != kOk) {
                if (!alwaysRestore) {
                    return st;
                }
                break;
            }
            switched = true;
        }
        st = plainframe::readBlock(*this, r, std::span(buffer + offset, piece.bytes));
        if (st != kOk) {
            break;
        }
        offset += piece.bytes;
    }
    // A read that stayed on the starting page has nothing to restore, unless the caller asked for
    // the mode write in any case.
    if (!alwaysRestore && !switched) {
        return st;
    }
    const CommStatus restored = WriteReg(reg::kModeRegister, reg::kModeFactory);
    if (st != kOk) {
        return st;
    }
    return restored == kOk ? kOk : FoldFailure(restored);
}

CommStatus CComm_Qindo::ReadRawDataRow(std::uint8_t type, std::uint8_t row, std::uint32_t nbytes,
                                       std::uint32_t* out) {
    std::vector<std::uint8_t> buffer;
    if (!allocate(buffer, nbytes)) {
        return kAllocError;
    }
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    if (g_ChipClass == kSelfCapacitanceClass) {
        return ReadSCapBlock(type, row, nbytes, out);
    }
    // The row must be selected before the first data read, as readPieces knows only pages and the
    // data register.
    CommStatus st = WriteReg(reg::kRowSelectRegister, row);
    if (st != kOk) {
        return st;
    }
    std::vector<Piece> pieces;
    const bool narrow = g_ChipClass == kNarrowPagesClass;
    if (narrow) {
        static constexpr std::array<std::uint8_t, 4> pages{0, reg::kPage60, reg::kPage70, reg::kPage30};
        std::uint32_t left = nbytes;
        // Each page gives up to 40 bytes and the last takes all that is left: 100 bytes become 40,
        // 40 and 20, and 150 become 40, 40, 40 and 30. The i == 0 test keeps one piece, of length
        // zero, even for an empty request.
        for (std::size_t i = 0; i < pages.size() && (left > 0 || i == 0); ++i) {
            const std::uint32_t n = i + 1 == pages.size() ? left : std::min(left, kNarrowRowPiece);
            pieces.push_back({pages[i], n});
            left -= n;
        }
    } else {
        // A request of 100 bytes is split into 60 from the current page and 40 from kPage50. Up to
        // 60 bytes need no page switch, and readPieces then leaves the mode register alone.
        pieces.push_back({0, std::min(nbytes, kWideRowPiece)});
        if (nbytes > kWideRowPiece) {
            pieces.push_back({reg::kPage50, nbytes - kWideRowPiece});
        }
    }
    st = readPieces(reg::kRawDataRegister, buffer.data(), pieces, narrow);
    if (st != kOk) {
        return st;
    }
    // nbytes counts bytes in the buffer, while out receives words, and only after every piece has
    // been read.
    plainops::toWords(buffer.data(), nbytes, out);
    return kOk;
}

CommStatus CComm_Qindo::ReadSCapBlock(std::uint32_t, std::uint32_t, std::uint32_t n, std::uint32_t* out) {
    std::vector<std::uint8_t> buffer;
    if (!allocate(buffer, n)) {
        return kAllocError;
    }
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    // Selects the self-capacitance data; the same two bytes whatever the length-byte option.
    static constexpr std::array<std::uint8_t, 2> select{reg::kRowSelectRegister, 0x00};
    CommStatus st = plainframe::writeRaw(*this, select);
    if (st != kOk) {
        return st;
    }
    // The split works as for a wide row, but with 80 bytes first: 100 bytes become 80 and 20. The
    // two leading parameters play no part in it.
    std::vector<Piece> pieces{{0, std::min(n, kSelfCapPiece)}};
    if (n > kSelfCapPiece) {
        pieces.push_back({reg::kPage50, n - kSelfCapPiece});
    }
    st = readPieces(reg::kSelfCapDataRegister, buffer.data(), pieces, false);
    if (st != kOk) {
        return st;
    }
    plainops::toWords(buffer.data(), n, out);
    return kOk;
}

CommStatus CComm_Qindo::ReadSCapBlock2(std::uint32_t unused1, std::uint32_t unused2, std::uint32_t n,
                                       std::uint32_t* out) {
    return ReadSCapBlock(unused1, unused2, n, out);
}

CommStatus CComm_Qindo::WriteSCapReg(std::uint8_t r, std::uint8_t value) {
    return WriteReg(r, value);
}
CommStatus CComm_Qindo::ReadSCapReg(std::uint8_t r, std::uint8_t* value) {
    return ReadReg(r, value);
}
CommStatus CComm_Qindo::WriteSCapReg2(std::uint8_t r, std::uint8_t value) {
    return WriteReg(r, value);
}
CommStatus CComm_Qindo::ReadSCapReg2(std::uint8_t r, std::uint8_t* value) {
    return ReadReg(r, value);
}
CommStatus CComm_Qindo::WriteSCapChannel(std::uint8_t channel, std::uint8_t value, bool first) {
    // The register is the base plus the channel, or one higher when first is false: channel 4 then
    // gives base + 5.
    const std::uint8_t base =
        first ? reg::kSCapChannelBase : static_cast<std::uint8_t>(reg::kSCapChannelBase + 1);
    return WriteReg(static_cast<std::uint8_t>(base + channel), value);
}
CommStatus CComm_Qindo::WriteSCapChannel2(std::uint8_t channel, std::uint8_t value) {
    return WriteReg(static_cast<std::uint8_t>(reg::kSCapChannel2Base + channel), value);
}
CommStatus CComm_Qindo::SelectRegBank(std::uint8_t bank) {
    return WriteReg(reg::kBankRegister, bank);
}

// ---- Touch report ---------------------------------------------------------------------------

CommStatus CComm_Qindo::ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return FoldFailure(kNoDevice);
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    // Two bytes plus six per point: a setting of 5 gives 32. The setting must not exceed
    // kTouchSlots, which sizes the array.
    const std::size_t n = reftouch::maxPointsSetting() * 6 + 2;
    std::array<std::uint8_t, kTouchSlots * 6 + 2> report{};
    const CommStatus st = plainframe::readBlock(*this, reg::kQindoTouchRegister, std::span(report).first(n));
    if (st != kOk) {
        return st;
    }
    // The raw copy is made before decoding, so the bytes are there even when decodeReport refuses
    // them. A failed transfer leaves both raw and frame as they were.
    raw->length = static_cast<std::uint8_t>(n);
    std::copy_n(report.begin(), n, raw->bytes);
    return plaintouch::decodeReport(plaintouch::Layout::Qindo, std::span(report).first(n), frame);
}

CommStatus CComm_Qindo::ParsePacketLine(std::string line, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    return plaintouch::parseLine(plaintouch::Layout::Qindo, line, frame);
}

// ---- Debug log ------------------------------------------------------------------------------

CommStatus CComm_Qindo::ReadDebugLog(std::uint8_t* buffer, std::uint32_t* length) {
    // The result is 0 or 1 rather than a status code. Zero covers a missing device, another
    // interface, a null pointer, a failed length read and an empty log.
    if (m_hDevice == 0 || m_nInterface != kInterfaceI2c || !buffer || !length) {
        return 0;
    }
    std::uint8_t pending = 0;
    if (ReadReg(reg::kDebugLengthRegister, &pending) != kOk) {
        return 0;
    }
    *length = pending;
    if (pending == 0) {
        return 0;
    }
    // pending comes from one register byte, so at most 255 bytes are read, in pieces of 220 and
    // 35. *length is only written, not taken as a capacity, so the caller's buffer needs room for
    // 255 bytes.
    for (std::uint32_t offset = 0; offset < pending; offset += kDebugPiece) {
        const std::uint32_t n = std::min(kDebugPiece, pending - offset);
        // The chip takes 1 as the length byte of every piece.
        if (plainframe::readBlockWithLength(*this, reg::kDebugDataRegister, 1,
                                            std::span(buffer + offset, n)) != kOk) {
            break;
        }
    }
    return 1;
}

bool CComm_Qindo::WriteDebugData(const std::uint8_t* data, std::uint32_t count, std::uint32_t,
                                 std::uint32_t) {
    if (m_hDevice == 0 || m_nInterface != kInterfaceI2c) {
        return false;
    }
    // A count of 250 is cut to the first 200 bytes. Null data is accepted only with a count of
    // zero, which still sends a block write without data.
    const std::uint32_t n = std::min(count, kMaxDebugWrite);
    if (n > 0 && !data) {
        return false;
    }
    return plainframe::writeBlock(*this, reg::kDebugWriteRegister, std::span(data, n)) == kOk;
}

// ---- Reset and boot-loader entries ----------------------------------------------------------

bool CComm_Qindo::SoftReset() {
    if (m_hDevice == 0) {
        return false;
    }
    if (WriteReg(reg::kResetRegister, chip::kResetKey[0]) != kOk) {
        return false;
    }
    platform::delayMs(kResetReadBackMs);
    std::uint8_t value = 0;
    if (ReadReg(reg::kResetRegister, &value) != kOk) {
        return false;
    }
    // A chip that no longer reads back the first key has restarted already.
    if (value != chip::kResetKey[0]) {
        return true;
    }
    platform::delayMs(kResetReadBackMs);
    return WriteReg(reg::kResetRegister, chip::kResetKey[1]) == kOk;
}

bool CComm_Qindo::resetHandshake() {
    std::uint8_t value = 0;
    // A chip that answers the factory frame is in factory mode, where the reset is not taken.
    if (ReadFactoryReg(chip::kFactoryModeRegister, &value) == kOk) {
        return false;
    }
    // The work-mode read must succeed before any key is written, so a chip that answers neither
    // frame gets no reset.
    if (ReadReg(reg::kWorkProbeRegister, &value) != kOk) {
        return false;
    }
    WriteReg(reg::kResetRegister, chip::kResetKey[0]);
    platform::delayMs(kResetKeyGapMs);
    return WriteReg(reg::kResetRegister, chip::kResetKey[1]) == kOk;
}

void CComm_Qindo::sendEntryPattern() {
    // Each byte is a transfer of its own and its result is dropped, so callers cannot learn from
    // here whether the chip took the pattern. On an interface other than I2C or SPI nothing is
    // sent.
    for (std::uint8_t b : chip::kEntryPattern) {
        if (m_nInterface == kInterfaceI2c) {
            KV_IIC_IO(m_hDevice, &b, 1, nullptr, 0);
        } else if (m_nInterface == kInterfaceSpi) {
            KV_SPI_IO(m_hDevice, &b, 1, nullptr, 0);
        }
    }
}

bool CComm_Qindo::EnterBoot7904(int delay, bool check) {
    if (m_hDevice == 0) {
        return false;
    }
    // Without the check no reset is made, and true says only that the pattern was sent. With it,
    // resetHandshake must succeed first, which requires I2C because ReadReg refuses other
    // interfaces.
    if (!check) {
        platform::delayMs(delay + kEntryWaitMs);
        sendEntryPattern();
        return true;
    }
    const bool reset = resetHandshake();
    if (reset) {
        platform::delayMs(delay + kEntryWaitMs);
        sendEntryPattern();
    }
    return reset;
}

bool CComm_Qindo::EnterBootFC(int delay) {
    if (m_hDevice == 0) {
        return false;
    }
    const bool reset = resetHandshake();
    // The delay is used as given, without the 30 ms that EnterBoot7904 adds.
    if (reset && m_nInterface == kInterfaceI2c) {
        platform::delayMs(delay);
        sendEntryPattern();
    }
    return reset;
}

bool CComm_Qindo::EnterBootHandshake(int delay) {
    if (m_hDevice == 0 || m_nInterface != kInterfaceI2c) {
        return false;
    }
    // No reset keys are sent here; the chip gets just the entry pattern after the wait, which is
    // 130 ms for a delay of 100.
    platform::delayMs(delay + kEntryWaitMs);
    sendEntryPattern();
    return false;
}
