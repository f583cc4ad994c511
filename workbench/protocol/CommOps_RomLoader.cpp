// The ROM loader of the chips: main and information flash by address and end address, and the
// XMODEM-CRC download.

#include "protocol/CComm.h"

#include "chip/ChipConstants.h"
#include "chip/Xmodem.h"
#include "protocol/ChipFrames.h"

#include <algorithm>
#include <array>

using namespace comm_status;

namespace {

// The operand of ~ is promoted to int, so the cast back keeps just the low byte: 0x01 gives 0xFE.
std::uint8_t complement(std::uint8_t b) {
    return static_cast<std::uint8_t>(~b);
}

// The six-byte head of a ROM command on a block: command, complement, address, end address.
// Refuses an empty block or one that ends beyond last (3).
CommStatus romHead(std::uint8_t command, std::uint16_t address, std::uint16_t length, std::uint16_t last,
                   std::array<std::uint8_t, 6>* head) {
    // Zero length is tested first, so lastAddress is never asked for the end of an empty block.
    if (length == 0 || chipframe::lastAddress(address, length) > last) {
        return kInvalidParameter;
    }
    // Having passed the test against the 16-bit last, end fits the two bytes that high and low put
    // into the head.
    const std::uint32_t end = chipframe::lastAddress(address, length);
    *head = {command,
             complement(command),
             chipframe::high(address),
             chipframe::low(address),
             chipframe::high(end),
             chipframe::low(end)};
    return kOk;
}

// Takes length before address, while romHead and romRead take address first. Both are 16-bit, so
// swapped arguments compile without an error. The link is checked before the range, so a failing
// link is what the caller hears about when both are wrong.
CommStatus romWrite(const CComm& comm, std::uint8_t command, std::uint16_t length, std::uint16_t address,
                    const std::uint8_t* data, std::uint16_t last) {
    CommStatus st = chipframe::i2cLink(comm);
    if (st != kOk) {
        return st;
    }
    std::array<std::uint8_t, 6> head{};
    st = romHead(command, address, length, last, &head);
    if (st != kOk) {
        return st;
    }
    // The sum is formed in size_t, so a length near 65535 does not wrap when the six head bytes
    // are added.
    auto frame = chipframe::buffer(head.size() + length);
    if (!frame) {
        return kAllocError;
    }
    std::copy(head.begin(), head.end(), frame->begin());
    // data must hold at least length bytes; the pointer itself is not tested.
    std::copy_n(data, length, frame->begin() + head.size());
    return chipframe::i2c(comm, *frame);
}

CommStatus romRead(const CComm& comm, std::uint8_t command, std::uint16_t address, std::uint16_t length,
                   std::uint8_t* out, std::uint16_t last) {
    CommStatus st = chipframe::i2cLink(comm);
    if (st != kOk) {
        return st;
    }
    std::array<std::uint8_t, 6> head{};
    st = romHead(command, address, length, last, &head);
    if (st != kOk) {
        return st;
    }
    // The head is the written part and out the read part of the same call, so out needs room for
    // length bytes. It is not reached when the range is refused.
    return chipframe::i2c(comm, head, std::span(out, length));
}

}  // namespace

CommStatus CComm::WriteMainFlash(std::uint16_t length, std::uint16_t address, const std::uint8_t* data) {
    return romWrite(*this, chip::rom::kWriteMain, length, address, data, chip::rom::kMainLast);
}

CommStatus CComm::WriteInfoFlash(std::uint16_t length, std::uint16_t address, const std::uint8_t* data) {
    return romWrite(*this, chip::rom::kWriteInfo, length, address, data, chip::rom::kInfoLast);
}

CommStatus CComm::ReadMainFlash(std::uint16_t address, std::uint16_t length, std::uint8_t* out) {
    return romRead(*this, chip::rom::kReadMain, address, length, out, chip::rom::kMainLast);
}

CommStatus CComm::ReadInfoFlash(std::uint16_t address, std::uint16_t length, std::uint8_t* out) {
    return romRead(*this, chip::rom::kReadInfo, address, length, out, chip::rom::kInfoLast);
}

CommStatus CComm::EraseMainFlash() {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    // A main erase carries no address, so romHead and its range check are not involved.
    return chipframe::i2c(*this, std::array{chip::rom::kEraseMain, complement(chip::rom::kEraseMain)});
}

CommStatus CComm::EraseInfoFlash() {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    // The element type is spelled out because the two zeros are int literals, which would keep
    // std::array from deducing a single type.
    return chipframe::i2c(*this, std::array<std::uint8_t, 4>{chip::rom::kEraseInfo,
                                                             complement(chip::rom::kEraseInfo), 0x00, 0x00});
}

// ---- XMODEM ---------------------------------------------------------------------------------

CommStatus CComm::SendXmodemBlock(std::uint8_t block, const std::uint8_t* data) {
    namespace xm = chip::xmodem;
    // A missing handle is reported through FoldFailure, not as the plain kNoDevice status.
    if (m_hDevice == 0) {
        return FoldFailure(kNoDevice);
    }
    // SPI is accepted here as well as I2C, unlike the flash commands above, which go through
    // i2cLink.
    if (m_nInterface != kInterfaceI2c && m_nInterface != kInterfaceSpi) {
        return kCommError;
    }
    auto frame = chipframe::buffer(xm::kFrameLength);
    if (!frame) {
        return kAllocError;
    }
    // There is no length argument: data must always point to kBlockData bytes, so a shorter last
    // block has to be padded by the caller.
    const std::span<const std::uint8_t> payload(data, xm::kBlockData);
    // The CRC covers the payload alone; the block number is protected by its complement instead,
    // block 1 being followed by 0xFE.
    const std::uint16_t crc = xm::crc16(payload);
    auto& f = *frame;
    f[0] = xm::kSoh;
    f[1] = block;
    f[2] = complement(block);
    std::copy(payload.begin(), payload.end(), f.begin() + 3);
    // The CRC goes out high byte first: 0x1234 is sent as 0x12, 0x34.
    f[3 + xm::kBlockData] = chipframe::high(crc);
    f[4 + xm::kBlockData] = chipframe::low(crc);
    // Nothing is read back, so kOk tells that the block was sent, not that the receiver accepted
    // it.
    return Transfer(f.data(), static_cast<std::uint16_t>(f.size()), nullptr, 0);
}

// Sends the single end byte without block number or CRC, and like SendXmodemBlock leaves the
// receiver's answer unread.
CommStatus CComm::SendXmodemEot() {
    const std::uint8_t eot = chip::xmodem::kEot;
    return Transfer(&eot, 1, nullptr, 0);
}
