/*
 * Builds the chip's command frames, sends them through the bridge library and checks the replies.
 * Named settings go through the virtual ReadFactoryReg and WriteFactoryReg, which frame the bytes
 * and call Transfer; Transfer picks I2C or SPI from m_nInterface. Row and block reads call the
 * bridge directly and turn byte pairs into values. Mode changes and calibration start from
 * ProbeMode, which needs work-mode register access that this base class only answers with
 * kCommError, so a variant has to override ReadReg and WriteReg for them. Operations share only
 * the link fields and expect m_hDevice to be set first.
 */
#include "protocol/CComm.h"

#include "chip/ChipConstants.h"
#include "core/LinkDown.h"
#include "hidbridge.h"
#include "platform/Clock.h"

#include <array>
#include <new>
#include <optional>
#include <vector>

using namespace comm_status;

namespace {

// The bridge moves at most this many bytes from the chip in one transfer.
constexpr std::uint32_t kMaxBusRead = 360;

// StartScan waits before each poll, so a scan gets about 30 * 8 = 240 ms plus the transfer times.
constexpr int kScanPolls = 30;
constexpr int kScanPollMs = 8;
// The calibration budget is 40 * 500 ms, about 20 seconds of waiting plus the transfer times.
constexpr int kCalibrationPolls = 40;
constexpr int kCalibrationPollMs = 500;

// The seed lets a check run on from bytes held elsewhere: the row reads pass the XOR of the
// command bytes, so command and data are covered by one check byte. With n = 0 the seed comes back
// unchanged.
std::uint8_t xorOf(const std::uint8_t* data, std::size_t n, std::uint8_t seed = 0) {
    for (std::size_t i = 0; i < n; ++i) {
        seed ^= data[i];
    }
    return seed;
}

// Pairs are big-endian: the bytes 0x01 0x2C become 1 * 256 + 44 = 300. Each pair fills one 32-bit
// value, so out needs room for nbytes / 2 of them; the last byte of an odd count is ignored.
void toWords(const std::uint8_t* data, std::uint32_t nbytes, std::uint32_t* out) {
    for (std::uint32_t i = 0; i < nbytes / 2; ++i) {
        out[i] = static_cast<std::uint32_t>(data[2 * i]) * 256 + data[2 * i + 1];
    }
}

// The trims lie in the factory register map, which ends at 0x7F: a channel whose trim would lie
// beyond it has no register here (the frame's 7-bit register field would address another one).
std::optional<std::uint8_t> trimRegister(std::uint8_t base, unsigned index) {
    // The sum is kept wider than a byte so that it cannot wrap before the test. With base 0x52,
    // channel 45 gives 0x7F and is accepted, while channel 46 gives 0x80 and is refused.
    const unsigned reg = base + index;
    if (reg > 0x7F) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(reg);
}

}  // namespace

// The device token is a plain number that several protocol objects may hold a copy of, so
// destroying one object does not close the device.
CComm::~CComm() = default;

// ---- Link settings --------------------------------------------------------------------------

CommStatus CComm::SetInterface(std::uint8_t iface) {
    // A token of 0 means no device; the check keeps it from reaching the bridge library.
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    const auto st = static_cast<CommStatus>(KV_SetInterface(m_hDevice, iface));
    // The field follows the board only after the board accepted the change. Transfer chooses the
    // bus by this field, so storing a refused value would send later frames over a bus the board
    // is not set to.
    if (st == kOk) {
        m_nInterface = iface;
    }
    return st;
}

CommStatus CComm::SetSlaveAddr(std::uint8_t address) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    const auto st = static_cast<CommStatus>(KV_SetSlaveAddr(m_hDevice, address));
    // A refused address leaves the previous one in the field, which still matches the board.
    if (st == kOk) {
        m_nSlaveAddr = address;
    }
    return st;
}

CommStatus CComm::GetSlaveAddr(std::uint8_t* address) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    std::uint8_t value = 0;
    const auto st = static_cast<CommStatus>(KV_GetSlaveAddr(m_hDevice, &value));
    // Reading also brings the field up to date with the board. On failure both the field and
    // *address keep their old values.
    if (st == kOk) {
        m_nSlaveAddr = value;
        *address = value;
    }
    return st;
}

CommStatus CComm::SetSPIConf(std::uint8_t clock, std::uint8_t mode) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // Clock and mode are not remembered in the object, so they cannot be read back from it or
    // copied along with the link fields.
    return static_cast<CommStatus>(KV_SPIConf(m_hDevice, clock, mode));
}

CommStatus CComm::Transfer(const std::uint8_t* write, std::uint16_t writeLength, std::uint8_t* read,
                           std::uint16_t readLength) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    switch (m_nInterface) {
        case kInterfaceI2c:
            return static_cast<CommStatus>(KV_IIC_IO(m_hDevice, write, writeLength, read, readLength));
        case kInterfaceSpi:
            return static_cast<CommStatus>(KV_SPI_IO(m_hDevice, write, writeLength, read, readLength));
        // The USB interface also ends here: SetInterface can store it, but this function has no
        // bus transfer for it.
        default:
            return kCommError;
    }
}

CommStatus CComm::ProbeMode(std::uint8_t* mode) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    std::uint8_t value = 0;
    // Only the status counts, the value read is not used: a reply that passes ReadFactoryReg's
    // check byte shows that the chip is in factory mode. This probe comes first because a failure
    // here is what leads on to the work-mode probe.
    const CommStatus factory = ReadFactoryReg(chip::kFactoryModeRegister, &value);
    if (factory == kOk) {
        *mode = chip::kModeFactory;
        return kOk;
    }
    // A board that stopped answering would only make the second probe wait out its reply too.
    if (LinkIsDown(factory)) {
        return factory;
    }
    // This is a virtual call. In the base class it answers kCommError, so without an override only
    // factory mode can be recognised. When both probes fail *mode is left untouched.
    const CommStatus st = ReadReg(chip::kWorkModeRegister, &value);
    if (st == kOk) {
        *mode = chip::kModeWork;
    }
    return st;
}

// ---- Factory registers ----------------------------------------------------------------------

CommStatus CComm::ReadFactoryReg(std::uint8_t reg, std::uint8_t* value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // The register number has seven bits, and the read bit added to it tells a read from a write.
    // Masking first keeps a stray high bit in reg from altering the command.
    const std::array<std::uint8_t, 2> command{
        chip::kFactoryCommand, static_cast<std::uint8_t>(chip::kFactoryReadBit | (reg & 0x7F))};
    std::array<std::uint8_t, 2> reply{};
    const CommStatus st = Transfer(command.data(), 2, reply.data(), 2);
    if (st != kOk) {
        return st;
    }
    // The chip answers with the value and a check byte, which is the XOR of both command bytes and
    // the value. *value is written only after the check holds, so a caller keeps its old value on
    // any failure.
    if (reply[1] != (command[0] ^ command[1] ^ reply[0])) {
        return kChecksum;
    }
    *value = reply[0];
    return kOk;
}

CommStatus CComm::WriteFactoryReg(std::uint8_t reg, std::uint8_t value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // The mask keeps the frame a write: a high bit left in reg would fall outside the 7-bit
    // register field. The check byte is built from the masked number, the same one that is sent.
    const auto r = static_cast<std::uint8_t>(reg & 0x7F);
    const std::array<std::uint8_t, 4> frame{chip::kFactoryCommand, r, value,
                                            static_cast<std::uint8_t>(chip::kFactoryCommand ^ r ^ value)};
    return Transfer(frame.data(), 4, nullptr, 0);
}

// ---- Chip settings --------------------------------------------------------------------------

CommStatus CComm::StoreCalibration() {
    // Like the setters and getters below, this goes through the virtual register access, so a
    // variant that overrides WriteFactoryReg or ReadFactoryReg changes the framing of all of them.
    return WriteFactoryReg(chip::kStoreCalibrationRegister, 0);
}
CommStatus CComm::SetChipVol(std::uint8_t value) {
    return WriteFactoryReg(0x0C, value);
}
CommStatus CComm::GetChipVol(std::uint8_t* value) {
    return ReadFactoryReg(0x0C, value);
}
CommStatus CComm::SetGain(std::uint8_t value) {
    return WriteFactoryReg(0x0E, value);
}
CommStatus CComm::GetGain(std::uint8_t* value) {
    return ReadFactoryReg(0x0E, value);
}
CommStatus CComm::SetStartRxNo(std::uint8_t value) {
    return WriteFactoryReg(0x0D, value);
}
CommStatus CComm::GetStartRxNo(std::uint8_t* value) {
    return ReadFactoryReg(0x0D, value);
}
CommStatus CComm::SetTxNum(std::uint8_t value) {
    return WriteFactoryReg(0x0A, value);
}
CommStatus CComm::GetTxNum(std::uint8_t* value) {
    return ReadFactoryReg(0x0A, value);
}
CommStatus CComm::SetRxNum(std::uint8_t value) {
    return WriteFactoryReg(0x0B, value);
}
CommStatus CComm::GetRxNum(std::uint8_t* value) {
    return ReadFactoryReg(0x0B, value);
}
CommStatus CComm::SetTxOrder(std::uint8_t channel, std::uint8_t value) {
    return WriteFactoryReg(static_cast<std::uint8_t>(0x1A + channel), value);
}
CommStatus CComm::GetTxOrder(std::uint8_t channel, std::uint8_t* value) {
    return ReadFactoryReg(static_cast<std::uint8_t>(0x1A + channel), value);
}
CommStatus CComm::SetTxCap(std::uint8_t channel, std::uint8_t value) {
    // The register is checked before the device, so a channel out of range answers
    // kInvalidParameter even without a device. From base 0x36 the last channel accepted is 73,
    // which lands on 0x7F.
    const auto reg = trimRegister(0x36, channel);
    return reg ? WriteFactoryReg(*reg, value) : kInvalidParameter;
}
CommStatus CComm::GetTxCap(std::uint8_t channel, std::uint8_t* value) {
    const auto reg = trimRegister(0x36, channel);
    return reg ? ReadFactoryReg(*reg, value) : kInvalidParameter;
}
CommStatus CComm::SetTxOffset(std::uint8_t channel, std::uint8_t value) {
    // Two channels share a register, hence channel / 2: channels 4 and 5 both use 0x62 + 2 = 0x64.
    // The full channel number is still passed on, because its lowest bit selects the nibble.
    const auto reg = trimRegister(0x62, channel / 2);
    return reg ? SetNibble(*reg, channel, value) : kInvalidParameter;
}
CommStatus CComm::GetTxOffset(std::uint8_t channel, std::uint8_t* value) {
    const auto reg = trimRegister(0x62, channel / 2);
    return reg ? GetNibble(*reg, channel, value) : kInvalidParameter;
}
CommStatus CComm::SetRxCap(std::uint8_t channel, std::uint8_t value) {
    const auto reg = trimRegister(0x52, channel);
    return reg ? WriteFactoryReg(*reg, value) : kInvalidParameter;
}
CommStatus CComm::GetRxCap(std::uint8_t channel, std::uint8_t* value) {
    const auto reg = trimRegister(0x52, channel);
    return reg ? ReadFactoryReg(*reg, value) : kInvalidParameter;
}
CommStatus CComm::SetRxOffset(std::uint8_t channel, std::uint8_t value) {
    const auto reg = trimRegister(0x70, channel / 2);
    return reg ? SetNibble(*reg, channel, value) : kInvalidParameter;
}
CommStatus CComm::GetRxOffset(std::uint8_t channel, std::uint8_t* value) {
    const auto reg = trimRegister(0x70, channel / 2);
    return reg ? GetNibble(*reg, channel, value) : kInvalidParameter;
}
CommStatus CComm::GetScanFreq(std::uint8_t* value) {
    return ReadFactoryReg(0x4E, value);
}
CommStatus CComm::SetScanFreq(std::uint8_t value) {
    return WriteFactoryReg(0x4E, value);
}

CommStatus CComm::SetNibble(std::uint8_t reg, std::uint8_t channel, std::uint8_t value) {
    std::uint8_t current = 0;
    // The register also holds the neighbouring channel's trim, so nothing is written when the old
    // content cannot be read. A read failure is folded to 12, while a failure of the write below
    // reaches the caller as it is.
    if (const CommStatus st = ReadFactoryReg(reg, &current); st != kOk) {
        return FoldFailure(st);
    }
    // With 0x37 in the register and the value 0x0A, an odd channel gives 0xA7 and an even one
    // 0x3A. Only the low four bits of value count: the shift pushes the upper ones out of the byte
    // for an odd channel, the mask removes them for an even one.
    const auto updated = (channel & 1) ? static_cast<std::uint8_t>((value << 4) | (current & 0x0F))
                                       : static_cast<std::uint8_t>((current & 0xF0) | (value & 0x0F));
    return WriteFactoryReg(reg, updated);
}

CommStatus CComm::GetNibble(std::uint8_t reg, std::uint8_t channel, std::uint8_t* value) {
    std::uint8_t current = 0;
    if (const CommStatus st = ReadFactoryReg(reg, &current); st != kOk) {
        return FoldFailure(st);
    }
    *value =
        (channel & 1) ? static_cast<std::uint8_t>(current >> 4) : static_cast<std::uint8_t>(current & 0x0F);
    return kOk;
}

// The 16-bit pairs: every register is tried whatever the others gave, and the first failure is
// what the caller hears (a half-written pair must not pass for success).
namespace {
// The list is in register order, so the status returned belongs to the lowest register that
// failed. All transfers are over by the time this runs.
CommStatus firstFailure(std::initializer_list<CommStatus> statuses) {
    for (CommStatus st : statuses) {
        if (st != kOk) {
            return st;
        }
    }
    return kOk;
}
}  // namespace

CommStatus CComm::SetRegs0F12(std::uint16_t first, std::uint16_t second) {
    // High byte first: 0x1234 puts 0x12 into register 0x0F and 0x34 into 0x10. The four writes are
    // separate transfers, so the chip can hold a mix of old and new bytes between them or after a
    // failure.
    const CommStatus a = WriteFactoryReg(0x0F, static_cast<std::uint8_t>(first >> 8));
    const CommStatus b = WriteFactoryReg(0x10, static_cast<std::uint8_t>(first));
    const CommStatus c = WriteFactoryReg(0x11, static_cast<std::uint8_t>(second >> 8));
    const CommStatus d = WriteFactoryReg(0x12, static_cast<std::uint8_t>(second));
    return firstFailure({a, b, c, d});
}

CommStatus CComm::GetRegs0F12(std::uint16_t* first, std::uint16_t* second) {
    // Both outputs are written even when a read failed, and a byte that could not be read counts
    // as 0. The values mean something only when the status is kOk.
    std::array<std::uint8_t, 4> v{};
    const CommStatus a = ReadFactoryReg(0x0F, &v[0]);
    const CommStatus b = ReadFactoryReg(0x10, &v[1]);
    const CommStatus c = ReadFactoryReg(0x11, &v[2]);
    const CommStatus d = ReadFactoryReg(0x12, &v[3]);
    *first = static_cast<std::uint16_t>(v[0] * 256 + v[1]);
    *second = static_cast<std::uint16_t>(v[2] * 256 + v[3]);
    return firstFailure({a, b, c, d});
}

CommStatus CComm::SetRegs1316(std::uint16_t first, std::uint16_t second) {
    const CommStatus a = WriteFactoryReg(0x13, static_cast<std::uint8_t>(first >> 8));
    const CommStatus b = WriteFactoryReg(0x14, static_cast<std::uint8_t>(first));
    const CommStatus c = WriteFactoryReg(0x15, static_cast<std::uint8_t>(second >> 8));
    const CommStatus d = WriteFactoryReg(0x16, static_cast<std::uint8_t>(second));
    return firstFailure({a, b, c, d});
}

CommStatus CComm::GetRegs1316(std::uint16_t* first, std::uint16_t* second) {
    std::array<std::uint8_t, 4> v{};
    const CommStatus a = ReadFactoryReg(0x13, &v[0]);
    const CommStatus b = ReadFactoryReg(0x14, &v[1]);
    const CommStatus c = ReadFactoryReg(0x15, &v[2]);
    const CommStatus d = ReadFactoryReg(0x16, &v[3]);
    *first = static_cast<std::uint16_t>(v[0] * 256 + v[1]);
    *second = static_cast<std::uint16_t>(v[2] * 256 + v[3]);
    return firstFailure({a, b, c, d});
}

CommStatus CComm::SetReg17(std::uint8_t value) {
    return WriteFactoryReg(0x17, value);
}

CommStatus CComm::GetReg17(std::uint8_t* value) {
    return ReadFactoryReg(0x17, value);
}

CommStatus CComm::SetRegs1819(std::uint16_t value) {
    // Unlike the four-register writes above, this stops at the first failure: if the high byte is
    // refused, the low byte is not sent and register 0x19 keeps its content.
    const CommStatus st = WriteFactoryReg(0x18, static_cast<std::uint8_t>(value >> 8));
    if (st != kOk) {
        return st;
    }
    return WriteFactoryReg(0x19, static_cast<std::uint8_t>(value));
}

CommStatus CComm::GetRegs1819(std::uint16_t* value) {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    CommStatus st = ReadFactoryReg(0x18, &high);
    if (st != kOk) {
        return st;
    }
    st = ReadFactoryReg(0x19, &low);
    // The output is assigned only when both halves arrived, so a failure leaves the caller's value
    // as it was.
    if (st == kOk) {
        *value = static_cast<std::uint16_t>(high * 256 + low);
    }
    return st;
}

// ---- Calibration, modes, scans --------------------------------------------------------------

CommStatus CComm::AutoCalibrate(std::uint8_t* done, std::stop_token stop) {
    if (m_hDevice == 0) {
        return FoldFailure(kNoDevice);
    }
    std::uint8_t mode = 0;
    if (const CommStatus probed = ProbeMode(&mode); probed != kOk) {
        return FoldFailure(probed);
    }
    // The mode found decides which register takes the calibration request: the factory-mode
    // register in factory mode, the work-mode register otherwise. A failed start is returned
    // unfolded, unlike the two failures before it.
    const CommStatus started = mode == chip::kModeFactory
                                   ? WriteFactoryReg(chip::kFactoryModeRegister, chip::kModeCalibration)
                                   : WriteReg(chip::kWorkModeRegister, chip::kModeCalibration);
    if (started != kOk) {
        return started;
    }
    for (int poll = 1; poll <= kCalibrationPolls; ++poll) {
        // The wait comes before the read, giving the chip time to start, and a stop request cuts
        // it short.
        if (!platform::delayMs(kCalibrationPollMs, stop)) {
            return kOk;
        }
        std::uint8_t value = 0;
        const CommStatus st = ReadReg(chip::kWorkModeRegister, &value);
        if (st != kOk) {
            if (poll == kCalibrationPolls) {
                *done = 0;
            }
            return st;
        }
        // Work mode in this register is the sign that calibration has ended; any other value means
        // another poll.
        if (value == chip::kModeWork) {
            *done = 1;
            return kOk;
        }
    }
    return kOk;
}

CommStatus CComm::EnterWorkMode() {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    std::uint8_t mode = 0;
    const CommStatus st = ProbeMode(&mode);
    if (st != kOk) {
        return st;
    }
    // A chip already in work mode gets no write. After a switch the mode is not probed again, so
    // kOk here means that the write was transferred, not that the chip was seen in work mode.
    if (mode == chip::kModeFactory) {
        return WriteFactoryReg(chip::kFactoryModeRegister, chip::kModeWork);
    }
    return kOk;
}

CommStatus CComm::EnterFactoryMode() {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    std::uint8_t mode = 0;
    CommStatus st = ProbeMode(&mode);
    if (st != kOk) {
        return st;
    }
    if (mode == chip::kModeFactory) {
        return kOk;
    }
    st = WriteReg(chip::kWorkModeRegister, chip::kModeFactory);
    if (st != kOk) {
        return st;
    }
    // The second probe overwrites mode with what the chip answers now, which the comparison below
    // relies on.
    st = ProbeMode(&mode);
    if (st != kOk) {
        return st;
    }
    // A chip that took the write but still answers in work mode did not switch.
    return mode == chip::kModeFactory ? kOk : kCommError;
}

CommStatus CComm::EnterAuxMode() {
    return kInvalidCommand;
}

CommStatus CComm::FoldFailure(CommStatus failure) {
    // The original status would be lost in the plain kCommError, so it is noted before it is
    // replaced.
    NoteFoldedStatus(failure);
    return kCommError;
}

CommStatus CComm::StartScan(std::uint8_t flag) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // The chip shows the end of a scan by a zero in this same register, so writing zero would look
    // like a scan that had already finished.
    if (flag == 0) {
        return kInvalidParameter;
    }
    if (const CommStatus st = WriteFactoryReg(chip::kScanRegister, flag); st != kOk) {
        return FoldFailure(st);
    }
    for (int poll = 0; poll < kScanPolls; ++poll) {
        platform::delayMs(kScanPollMs);
        std::uint8_t value = 0;
        if (const CommStatus st = ReadFactoryReg(chip::kScanRegister, &value); st != kOk) {
            return FoldFailure(st);
        }
        // The register keeps a nonzero value while the scan runs. When it has not cleared within
        // all the polls the answer is kCommError without a noted failure, since every transfer
        // worked and the link is alive.
        if (value == 0) {
            return kOk;
        }
    }
    return kCommError;
}

CommStatus CComm::ReadRawDataRow(std::uint8_t type, std::uint8_t row, std::uint32_t nbytes,
                                 std::uint32_t* out) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // The data and the check byte come in one transfer.
    if (nbytes + 1 > kMaxBusRead) {
        return kInvalidParameter;
    }
    std::vector<std::uint8_t> buffer;
    try {
        // Room for three command bytes, the data and one check byte. The command part is used only
        // on SPI.
        buffer.assign(nbytes + 4, 0);
    } catch (const std::bad_alloc&) {
        return kAllocError;
    }
    const std::array<std::uint8_t, 3> command{chip::kRowCommand,
                                              static_cast<std::uint8_t>(type + chip::kRowTypeOffset), row};
    std::uint8_t* data = nullptr;
    CommStatus st = kOk;
    const auto readLength = static_cast<std::uint16_t>(nbytes + 1);
    if (m_nInterface == kInterfaceI2c) {
        data = buffer.data();
        st = static_cast<CommStatus>(KV_IIC_IO(m_hDevice, command.data(), 3, data, readLength));
    } else if (m_nInterface == kInterfaceSpi) {
        // On SPI the command sits at the front of the buffer and the reply is placed right behind
        // it; on I2C the reply starts at the front. From here on, data points at the first reply
        // byte in both cases.
        std::copy(command.begin(), command.end(), buffer.begin());
        data = buffer.data() + 3;
        st = static_cast<CommStatus>(KV_SPI_IO(m_hDevice, buffer.data(), 3, data, readLength));
    } else {
        return kChecksum;
    }
    if (st != kOk) {
        return st;
    }
    // The check byte follows the data, at index nbytes, and covers the three command bytes as
    // well, so a reply to a different type or row does not match. out is filled only after this
    // test.
    if (xorOf(data, nbytes, xorOf(command.data(), 3)) != data[nbytes]) {
        return kChecksum;
    }
    toWords(data, nbytes, out);
    return kOk;
}

CommStatus CComm::ReadTouchData(RawTouchCopy*, TouchFrame*) {
    return kCommError;
}

CommStatus CComm::ParsePacketLine(std::string, TouchFrame*) {
    return kCommError;
}

// ---- Work-mode registers, debug log ---------------------------------------------------------

CommStatus CComm::ReadReg(std::uint8_t, std::uint8_t*) {
    // No bus traffic here: work-mode access is left to the variants that override this and
    // WriteReg. *value stays untouched.
    return kCommError;
}

CommStatus CComm::WriteReg(std::uint8_t, std::uint8_t) {
    return kCommError;
}

CommStatus CComm::ReadDebugLog(std::uint8_t*, std::uint32_t*) {
    // Neither buffer nor *length is written, so a caller that looks at the length after kOk has to
    // set it beforehand.
    return kOk;
}

bool CComm::WriteDebugData(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t) {
    return false;
}

// ---- Self-capacitance and banks -------------------------------------------------------------

CommStatus CComm::WriteSCapReg(std::uint8_t reg, std::uint8_t value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // The register number is sent with all eight bits, without the 7-bit mask of the factory
    // frames. The last byte is the XOR of the three before it.
    const std::array<std::uint8_t, 4> frame{chip::kSCapWriteCommand, reg, value,
                                            static_cast<std::uint8_t>(chip::kSCapWriteCommand ^ reg ^ value)};
    return Transfer(frame.data(), 4, nullptr, 0);
}

CommStatus CComm::ReadSCapReg(std::uint8_t reg, std::uint8_t* value) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    const std::array<std::uint8_t, 2> command{chip::kFactoryCommand, reg};
    std::array<std::uint8_t, 2> reply{};
    const CommStatus st = Transfer(command.data(), 2, reply.data(), 2);
    if (st != kOk) {
        return st;
    }
    // Over SPI the chip folds the factory-read bit into its check.
    const std::uint8_t spiTerm = m_nInterface == kInterfaceSpi ? chip::kFactoryReadBit : 0;
    if (reply[1] != (command[0] ^ reg ^ reply[0] ^ spiTerm)) {
        return kChecksum;
    }
    *value = reply[0];
    return kOk;
}

CommStatus CComm::WriteSCapChannel(std::uint8_t channel, std::uint8_t value, bool first) {
    // The first flag moves the base down by one: channel 2 is register 0x37 with it and 0x38
    // without.
    return WriteSCapReg(static_cast<std::uint8_t>((first ? 0x35 : 0x36) + channel), value);
}

CommStatus CComm::ReadSCapBlock(std::uint32_t, std::uint32_t, std::uint32_t n, std::uint32_t* out) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    // n travels as one byte, and data and check come in one transfer.
    if (n > 0xFF || n + 1 > kMaxBusRead) {
        return kInvalidParameter;
    }
    std::vector<std::uint8_t> buffer;
    try {
        buffer.assign(n + 4, 0);
    } catch (const std::bad_alloc&) {
        return kAllocError;
    }
    const std::array<std::uint8_t, 3> command{chip::kRowCommand, static_cast<std::uint8_t>(n), 0x00};
    std::uint8_t* data = nullptr;
    CommStatus st = kOk;
    const auto readLength = static_cast<std::uint16_t>(n + 1);
    if (m_nInterface == kInterfaceI2c) {
        data = buffer.data();
        st = static_cast<CommStatus>(KV_IIC_IO(m_hDevice, command.data(), 2, data, readLength));
    } else if (m_nInterface == kInterfaceSpi) {
        buffer[0] = command[0];
        buffer[1] = command[1];
        data = buffer.data() + 2;
        st = static_cast<CommStatus>(KV_SPI_IO(m_hDevice, command.data(), 3, data, readLength));
    } else {
        return kChecksum;
    }
    if (st != kOk) {
        return st;
    }
    // The third command byte is zero and would not change an XOR, so seeding with the first two is
    // enough.
    if (xorOf(data, n, static_cast<std::uint8_t>(command[0] ^ command[1])) != data[n]) {
        return kChecksum;
    }
    toWords(data, n, out);
    return kOk;
}

CommStatus CComm::WriteSCapReg2(std::uint8_t reg, std::uint8_t value) {
    // The qualified call bypasses virtual dispatch: a variant that overrides WriteSCapReg does not
    // change this operation and has to override WriteSCapReg2 too. The same holds for ReadSCapReg2
    // and ReadSCapBlock2.
    return CComm::WriteSCapReg(reg, value);
}

CommStatus CComm::ReadSCapReg2(std::uint8_t reg, std::uint8_t* value) {
    return CComm::ReadSCapReg(reg, value);
}

CommStatus CComm::WriteSCapChannel2(std::uint8_t channel, std::uint8_t value) {
    // This call is virtual, so an override of WriteSCapReg2 takes effect here. Channel 3 goes to
    // register 0x14.
    return WriteSCapReg2(static_cast<std::uint8_t>(0x11 + channel), value);
}

CommStatus CComm::ReadSCapBlock2(std::uint32_t unused1, std::uint32_t unused2, std::uint32_t n,
                                 std::uint32_t* out) {
    return CComm::ReadSCapBlock(unused1, unused2, n, out);
}

CommStatus CComm::SelectRegBank(std::uint8_t bank) {
    return WriteFactoryReg(chip::kBankRegister, bank);
}
