// The boot loader's commands: identifier, write enable and disable, erase, data packets, read-back,
// checksum and the reset back to the application.

#include "protocol/CComm.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "protocol/ChipFrames.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace comm_status;

namespace {

// The longest firmware stream the bridge takes in one call.
constexpr std::size_t kMaxStream = 512;

// A command for the boot loader on I2C, with the two-byte prefix when asked.
std::vector<std::uint8_t> onI2c(bool prefixed, std::initializer_list<std::uint8_t> command) {
    std::vector<std::uint8_t> frame;
    frame.reserve(command.size() + 2);
    if (prefixed) {
        frame.push_back(chip::boot::kPrefix);
        frame.push_back(chip::boot::kPrefix);
    }
    for (const std::uint8_t byte : command) {
        frame.push_back(byte);
    }
    return frame;
}

// Runs an SPI transfer with chip select held (mode 0) and lets it go (mode 1) afterwards. No device,
// or a board that refuses the mode, gives 12.
template <typename Transfer>
CommStatus withChipSelect(const CComm& comm, Transfer&& transfer) {
    if (comm.m_hDevice == 0) {
        return CComm::FoldFailure(kNoDevice);
    }
    if (const auto held = static_cast<CommStatus>(KV_SPI_CS_ModeConf(comm.m_hDevice, 0)); held != kOk) {
        return CComm::FoldFailure(held);
    }
    const CommStatus st = transfer();
    KV_SPI_CS_ModeConf(comm.m_hDevice, 1);
    return st;
}

// A command without operands on I2C (prefixed when asked) or SPI.
CommStatus singleCommand(const CComm& comm, bool prefixed, std::uint8_t command) {
    if (comm.m_hDevice == 0) {
        return kNoDevice;
    }
    if (comm.m_nInterface == kInterfaceI2c) {
        return chipframe::i2c(comm, onI2c(prefixed, {command}));
    }
    if (comm.m_nInterface == kInterfaceSpi) {
        return chipframe::spi(comm, std::array{command});
    }
    return kCommError;
}

// A query that writes the command and reads the answer: on SPI with chip select held around it.
CommStatus query(const CComm& comm, std::vector<std::uint8_t> i2cFrame, std::vector<std::uint8_t> spiFrame,
                 std::span<std::uint8_t> answer) {
    if (comm.m_nInterface == kInterfaceI2c) {
        if (comm.m_hDevice == 0) {
            return kNoDevice;
        }
        return chipframe::i2c(comm, i2cFrame, answer);
    }
    if (comm.m_nInterface == kInterfaceSpi) {
        return withChipSelect(comm, [&] { return chipframe::spi(comm, spiFrame, answer); });
    }
    return kCommError;
}

bool eraseFlash(CComm& comm, bool prefixed, std::uint8_t command) {
    if (comm.m_hDevice == 0) {
        return false;
    }
    CommStatus erased = kCommError;
    if (comm.FlashWriteEnable(prefixed) == kOk) {
        if (comm.m_nInterface == kInterfaceI2c) {
            erased = chipframe::i2c(comm, onI2c(prefixed, {command}));
        } else if (comm.m_nInterface == kInterfaceSpi) {
            erased = chipframe::spi(comm, std::array{command});
        }
    }
    comm.FlashWriteDisable(prefixed);
    return erased == kOk;
}

// One data packet. address holds the three bytes between the command and the data: the sub-command
// and a 16-bit address, or a 24-bit address.
bool writePacket(const CComm& comm, std::array<std::uint8_t, 3> address, bool addressFirst,
                 const std::uint8_t* data, std::uint16_t length, bool prefixed) {
    if (comm.m_hDevice == 0 || length == 0 || data == nullptr) {
        return false;
    }
    const std::span<const std::uint8_t> bytes(data, length);
    const bool i2c = comm.m_nInterface == kInterfaceI2c;
    if (i2c || (comm.m_nInterface == kInterfaceSpi && !prefixed)) {
        std::vector<std::uint8_t> frame = onI2c(i2c && prefixed, {chip::boot::kPacket});
        frame.insert(frame.end(), address.begin(), address.end());
        frame.push_back(chipframe::high(length));
        frame.push_back(chipframe::low(length));
        frame.insert(frame.end(), bytes.begin(), bytes.end());
        if (i2c) {
            return chipframe::i2c(comm, frame) == kOk;
        }
        return withChipSelect(comm, [&] { return chipframe::spi(comm, frame); }) == kOk;
    }
    if (comm.m_nInterface != kInterfaceSpi) {
        return false;
    }
    // The prefixed SPI form: every data byte as a 0xAF pair, streamed by the board. A stream the
    // board cannot take in one piece is refused before the chip select moves.
    const std::span<const std::uint8_t> streamed = addressFirst ? bytes.subspan(1) : bytes;
    if (2 * streamed.size() > kMaxStream) {
        return false;
    }
    std::vector<std::uint8_t> pairs;
    pairs.reserve(2 * streamed.size());
    for (std::uint8_t b : streamed) {
        pairs.push_back(chip::boot::kStreamByte);
        pairs.push_back(b);
    }
    const CommStatus st = withChipSelect(comm, [&] {
        CommStatus sent = kOk;
        if (addressFirst) {
            const std::array<std::uint8_t, 5> header{chip::boot::kStreamByte, address[0], address[1],
                                                     address[2], bytes[0]};
            sent = chipframe::spi(comm, header);
        }
        if (sent == kOk && !pairs.empty()) {
            sent = static_cast<CommStatus>(
                KV_SPI_Update_TP_FW(comm.m_hDevice, pairs.data(), static_cast<std::uint16_t>(pairs.size())));
        }
        return sent;
    });
    return st == kOk;
}

}  // namespace

CommStatus CComm::ReadBootId(bool prefixed, std::uint16_t* id) {
    std::array<std::uint8_t, 2> answer{};
    const std::initializer_list<std::uint8_t> command{chip::boot::kReadId, 0x00, 0x00, 0x00};
    const CommStatus st = query(*this, onI2c(prefixed, command), command, answer);
    if (st == kOk) {
        *id = static_cast<std::uint16_t>(answer[0] << 8 | answer[1]);
    }
    return st;
}

CommStatus CComm::FlashWriteEnable(bool prefixed) {
    return singleCommand(*this, prefixed, chip::boot::kWriteEnable);
}

CommStatus CComm::FlashWriteDisable(bool prefixed) {
    return singleCommand(*this, prefixed, chip::boot::kWriteDisable);
}

bool CComm::EraseFlash60(bool prefixed) {
    return eraseFlash(*this, prefixed, chip::boot::kErase60);
}

bool CComm::EraseFlash61(bool prefixed) {
    return eraseFlash(*this, prefixed, chip::boot::kErase61);
}

bool CComm::WriteFlashPacket(std::uint16_t length, bool addressFirst, std::uint16_t address,
                             const std::uint8_t* data, bool prefixed, std::uint8_t sub) {
    return writePacket(*this, {sub, chipframe::high(address), chipframe::low(address)}, addressFirst, data,
                       length, prefixed);
}

bool CComm::WriteFlashPacket24(std::uint32_t address, bool addressFirst, const std::uint8_t* data,
                               std::uint16_t length, bool prefixed) {
    return writePacket(
        *this, {static_cast<std::uint8_t>(address >> 16), chipframe::high(address), chipframe::low(address)},
        addressFirst, data, length, prefixed);
}

CommStatus CComm::ReadFlash(std::uint16_t address, std::uint16_t length, std::uint8_t* out) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (length == 0) {
        return kInvalidParameter;
    }
    const std::array<std::uint8_t, 6> frame{chip::boot::kPrefix,      chip::boot::kPrefix,
                                            chip::boot::kRead,        0x00,
                                            chipframe::high(address), chipframe::low(address)};
    return chipframe::i2c(*this, frame, std::span(out, length));
}

CommStatus CComm::ReadFlashChecksum(bool prefixed, std::uint8_t* sum) {
    std::array<std::uint8_t, 1> answer{};
    // The prefix goes out on SPI as well here.
    const auto frame = onI2c(prefixed, {chip::boot::kChecksum});
    const CommStatus st = query(*this, frame, frame, answer);
    if (st == kOk) {
        *sum = answer[0];
    }
    return st;
}

CommStatus CComm::BootReset(bool prefixed) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    if (m_nInterface == kInterfaceI2c) {
        return chipframe::i2c(*this, onI2c(prefixed, {chip::boot::kReset}));
    }
    return chipframe::spi(*this, std::array{chip::boot::kReset});
}
