// The chip's debug mode: entry, flash areas, PRAM, special function registers, external RAM and
// the fixed register sequences that unlock and erase the flash.

#include "protocol/CComm.h"

#include "chip/ChipConstants.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/ChipFrames.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace comm_status;
namespace dbg = chip::debug;

namespace {

// The pause DebugSfrSequenceA keeps between its two register writes.
constexpr int kSequenceAWaitMs = 100;

using Command = std::array<std::uint8_t, 2>;

constexpr Command kReadFlash{dbg::kReadFlash, 0xFD};
constexpr Command kWriteFlash{dbg::kWriteFlash, 0xFC};
constexpr Command kWriteInfoF0{dbg::kWriteInfoF0, 0x0F};
constexpr Command kReadPram{dbg::kReadPram, 0xFB};
constexpr Command kWritePram{dbg::kWritePram, 0xFA};
constexpr Command kReadSfr{dbg::kReadSfr, 0xF7};
// The second byte is the bitwise complement of the first: 0x09 and 0xF6 share no set bit and
// together make 0xFF.
constexpr Command kWriteSfr{dbg::kWriteSfr, 0xF6};

// Where a block goes and how its address and count are sent.
struct Block {
    // Counted in bytes even for a word block; blockHead does the halving.
    std::uint16_t length;
    std::uint16_t address;
    bool info;           // the information area (bit 7 of the address's high byte)
    // Inclusive: a block may end exactly on this address.
    std::uint16_t last;  // the highest byte address the area has
    bool words;          // address and count as 16-bit words
};

// The six-byte head: command pair, address with the area bit, count - 1. An empty block, a word
// block of less than one word, or one that ends beyond the area gives 3.
CommStatus blockHead(const Command& command, const Block& b, std::array<std::uint8_t, 6>* head) {
    // The empty block has to be caught before the address test: at address 0x100 a length of 0
    // would give a last address of 0xFF, which could pass, and count - 1 would wrap. The same wrap
    // threatens a word block of one byte, since 1 / 2 is 0.
    if (b.length == 0 || (b.words && b.length < 2) || chipframe::lastAddress(b.address, b.length) > b.last) {
        return kInvalidParameter;
    }
    // For a word block at byte address 0x0102 with 8 bytes, the head carries word address 0x0081
    // and count 3, that is 4 words less one.
    const std::uint32_t at = b.words ? b.address >> 1 : b.address;
    const std::uint32_t count = (b.words ? b.length / 2 : b.length) - 1;
    // The head masks bit 7 out of the address before this bit is merged in, so only info decides
    // the area and a high address cannot switch it.
    const auto areaBit = static_cast<std::uint8_t>(b.info ? dbg::kInfoAreaBit : 0);
    *head = {command[0],
             command[1],
             static_cast<std::uint8_t>((chipframe::high(at) & 0x7F) | areaBit),
             chipframe::low(at),
             chipframe::high(count),
             chipframe::low(count)};
    return kOk;
}

// Link and block are both checked before the transfer, so a refused block causes no bus traffic.
// out must have room for b.length bytes, also for word blocks.
CommStatus readBlock(const CComm& comm, const Command& command, const Block& b, std::uint8_t* out) {
    CommStatus st = chipframe::i2cLink(comm);
    if (st != kOk) {
        return st;
    }
    std::array<std::uint8_t, 6> head{};
    st = blockHead(command, b, &head);
    if (st != kOk) {
        return st;
    }
    return chipframe::i2c(comm, head, std::span(out, b.length));
}

// Head and data travel in one transfer, so data must supply b.length bytes. With the six head
// bytes added, a length above 65529 no longer fits the bridge's 16-bit limit and chipframe::i2c
// refuses it.
CommStatus writeBlock(const CComm& comm, const Command& command, const Block& b, const std::uint8_t* data) {
    CommStatus st = chipframe::i2cLink(comm);
    if (st != kOk) {
        return st;
    }
    std::array<std::uint8_t, 6> head{};
    st = blockHead(command, b, &head);
    if (st != kOk) {
        return st;
    }
    auto frame = chipframe::buffer(head.size() + b.length);
    // Running out of memory comes back as a status of its own, before anything has been sent.
    if (!frame) {
        return kAllocError;
    }
    std::copy(head.begin(), head.end(), frame->begin());
    std::copy_n(data, b.length, frame->begin() + head.size());
    return chipframe::i2c(comm, *frame);
}

// Builds the block for a flash call. infoLast matters only when main is false; the main area has
// the same limit in each variant, so the plain and 2K calls differ for the information area alone.
Block area(std::uint16_t length, std::uint16_t address, bool main, std::uint16_t infoLast,
           bool words = false) {
    return {length, address, !main, main ? dbg::kMainLast : infoLast, words};
}

// PRAM has a single area, so the area bit stays clear, and address and count go out in bytes.
Block pram(std::uint16_t length, std::uint16_t address) {
    return {length, address, false, dbg::kPramLast, false};
}

// Register writes 0x09 0xF6 register value, one transfer each, up to the first that fails.
CommStatus sfrWrites(const CComm& comm, std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> writes) {
    // Writes that went out before a failure stay in effect; nothing is rolled back. The status
    // returned is that of the write that failed.
    for (const auto& [reg, value] : writes) {
        const CommStatus st = chipframe::i2c(comm, std::array{kWriteSfr[0], kWriteSfr[1], reg, value});
        if (st != kOk) {
            return st;
        }
    }
    return kOk;
}

// A fixed series of transfers with waits after them; a failure before the last gives 12.
struct Step {
    std::vector<std::uint8_t> bytes;
    // Not used for the last step, whose transfer ends the series; the tables below put 0 there.
    int waitAfterMs;
};

// Needs at least one step, because the last one is sent through steps.back(). Its status is
// returned unchanged, unlike those of the steps before it.
CommStatus runSteps(const CComm& comm, const std::vector<Step>& steps) {
    const CommStatus st = chipframe::i2cLink(comm);
    if (st != kOk) {
        return st;
    }
    // Writing the bound as i + 1 < size keeps the unsigned arithmetic from wrapping, and leaves
    // the last step to the return below.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        if (const CommStatus sent = chipframe::i2c(comm, steps[i].bytes); sent != kOk) {
            return CComm::FoldFailure(sent);
        }
        platform::delayMs(steps[i].waitAfterMs);
    }
    return chipframe::i2c(comm, steps.back().bytes);
}

// Drives the output to 0 and then to 1, and sends the entry pattern as one transfer with no wait
// of its own between. A failed pin call stops the sequence before the pattern. Callers must have
// checked the link.
CommStatus resetPulseThenPattern(const CComm& comm) {
    CommStatus st = static_cast<CommStatus>(KV_Brodix_IO_Ctrl(comm.m_hDevice, 0, 1, 1));
    if (st != kOk) {
        return st;
    }
    st = static_cast<CommStatus>(KV_Brodix_IO_Ctrl(comm.m_hDevice, 1, 1, 1));
    if (st != kOk) {
        return st;
    }
    return chipframe::i2c(comm, chip::kEntryPattern);
}

}  // namespace

// ---- Entry and pins -------------------------------------------------------------------------

CommStatus CComm::EnterDebugMode(bool viaPins) {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    if (viaPins) {
        return resetPulseThenPattern(*this);
    }
    // The pattern goes out once over plain I2C and is then handed to the bridge's own entry call,
    // whose status alone decides the result.
    chipframe::i2c(*this, chip::kEntryPattern);
    return static_cast<CommStatus>(KV_ENTER_DEBUG_MODE(
        m_hDevice, chip::kEntryPattern.data(), static_cast<std::uint8_t>(chip::kEntryPattern.size()),
        dbg::kEntryBoardDelay, dbg::kEntryBoardC, dbg::kEntryBoardD));
}

CommStatus CComm::EnterDebugModeByPins() {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    return resetPulseThenPattern(*this);
}

// Needs only a device, not the I2C interface. The second call goes out whatever the first one
// returned, and its status is the answer.
CommStatus CComm::PulseResetPins() {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    KV_Brodix_IO_Ctrl(m_hDevice, 0, 1, 1);
    return static_cast<CommStatus>(KV_Brodix_IO_Ctrl(m_hDevice, 1, 1, 1));
}

// ---- Flash areas ----------------------------------------------------------------------------

CommStatus CComm::ReadFlashArea(std::uint16_t length, std::uint16_t address, bool main, std::uint8_t* out) {
    return readBlock(*this, kReadFlash, area(length, address, main, dbg::kInfoLast), out);
}

CommStatus CComm::ReadFlashArea2K(std::uint16_t length, std::uint16_t address, bool main, std::uint8_t* out) {
    return readBlock(*this, kReadFlash, area(length, address, main, dbg::kInfo2KLast), out);
}

// Length and address are still given in bytes by the caller; only the head on the wire is in
// words. An address of 0x0200 is sent as 0x0100.
CommStatus CComm::ReadFlashAreaWords(std::uint16_t length, std::uint16_t address, bool main,
                                     std::uint8_t* out) {
    return readBlock(*this, kReadFlash, area(length, address, main, dbg::kInfoLast, true), out);
}

CommStatus CComm::WriteFlashArea(std::uint16_t length, bool main, std::uint16_t address,
                                 const std::uint8_t* data) {
    return writeBlock(*this, kWriteFlash, area(length, address, main, dbg::kInfoLast), data);
}

CommStatus CComm::WriteFlashArea2K(std::uint16_t length, bool main, std::uint16_t address,
                                   const std::uint8_t* data) {
    return writeBlock(*this, kWriteFlash, area(length, address, main, dbg::kInfo2KLast), data);
}

// Differs from WriteFlashArea only for the information area, which gets its own command pair; the
// area bit is set in the head there as well.
CommStatus CComm::WriteFlashAreaF0(std::uint16_t length, bool main, std::uint16_t address,
                                   const std::uint8_t* data) {
    return writeBlock(*this, main ? kWriteFlash : kWriteInfoF0, area(length, address, main, dbg::kInfoLast),
                      data);
}

CommStatus CComm::WriteFlashAreaF0Words(std::uint16_t length, bool main, std::uint16_t address,
                                        const std::uint8_t* data) {
    return writeBlock(*this, main ? kWriteFlash : kWriteInfoF0,
                      area(length, address, main, dbg::kInfoLast, true), data);
}

bool CComm::WriteConfigPacket(std::uint16_t address, const std::uint8_t* data) {
    constexpr std::size_t kPacketData = 128;
    if (chipframe::i2cLink(*this) != kOk) {
        return false;
    }
    // Unlike the debug blocks, this head carries the full length and not the count less one: 128
    // goes out as 0x00 0x80. The frame is 134 bytes long.
    std::vector<std::uint8_t> frame{chip::boot::kPacket,          0x00,
                                    chipframe::high(address),     chipframe::low(address),
                                    chipframe::high(kPacketData), chipframe::low(kPacketData)};
    // The size is fixed, so data must point at 128 readable bytes.
    frame.insert(frame.end(), data, data + kPacketData);
    return chipframe::i2c(*this, frame) == kOk;
}

// ---- PRAM -----------------------------------------------------------------------------------

CommStatus CComm::ReadPram(std::uint16_t length, std::uint16_t address, std::uint8_t* out) {
    return readBlock(*this, kReadPram, pram(length, address), out);
}

CommStatus CComm::WritePram(std::uint16_t length, std::uint16_t address, const std::uint8_t* data) {
    return writeBlock(*this, kWritePram, pram(length, address), data);
}

// ---- System resets, SFR and external RAM ----------------------------------------------------

CommStatus CComm::SendCmd0A() {
    const CommStatus st = chipframe::i2cLink(*this);
    return st != kOk ? st : chipframe::i2c(*this, std::array<std::uint8_t, 2>{dbg::kReset0A, 0xF5});
}

CommStatus CComm::SendCmd0B() {
    const CommStatus st = chipframe::i2cLink(*this);
    return st != kOk ? st : chipframe::i2c(*this, std::array<std::uint8_t, 2>{dbg::kReset0B, 0xF4});
}

// Writes the command pair and the register, then reads one byte in the same transfer. *value keeps
// its old content on failure.
CommStatus CComm::ReadSfr(std::uint8_t reg, std::uint8_t* value) {
    CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    std::array<std::uint8_t, 1> answer{};
    st = chipframe::i2c(*this, std::array{kReadSfr[0], kReadSfr[1], reg}, answer);
    if (st == kOk) {
        *value = answer[0];
    }
    return st;
}

// Writes one of two values to the flash select register: true selects the main area, false the
// information area.
CommStatus CComm::WriteSfrF6(bool on) {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    return sfrWrites(*this, {{dbg::kFlashSelectSfr, on ? dbg::kFlashSelectMain : dbg::kFlashSelectInfo}});
}

CommStatus CComm::WriteXramWord(std::uint16_t address, std::uint16_t value) {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    // The byte address is halved to a word address and sent high byte first: 0x1234 becomes 0x091A
    // and goes out as 0x09 0x1A. The lowest bit is lost, so 0x1235 reaches the same word. The
    // value follows low byte first: 0xABCD as 0xCD 0xAB.
    const std::array<std::uint8_t, 6> frame{kWriteSfr[0],
                                            kWriteSfr[1],
                                            static_cast<std::uint8_t>(address >> 9),
                                            static_cast<std::uint8_t>(address >> 1),
                                            chipframe::low(value),
                                            chipframe::high(value)};
    return chipframe::i2c(*this, frame);
}

CommStatus CComm::ReadXramWord(std::uint16_t address, std::uint16_t* value) {
    CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    const std::array<std::uint8_t, 4> frame{kWriteSfr[0], kWriteSfr[1],
                                            static_cast<std::uint8_t>(address >> 9),
                                            static_cast<std::uint8_t>(address >> 1)};
    std::array<std::uint8_t, 2> answer{};
    st = chipframe::i2c(*this, frame, answer);
    // The low byte arrives first: answer bytes 0x34 0x12 give 0x1234.
    if (st == kOk) {
        *value = static_cast<std::uint16_t>(answer[0] | answer[1] << 8);
    }
    return st;
}

// ---- Fixed sequences ------------------------------------------------------------------------

// The unlock sequences A to D go out whether or not the object holds a device: the bridge answers
// for itself then.
CommStatus CComm::InitSfrSetA() {
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    // Four separate transfers in list order, the first being 0x09 0xF6 0xFD 0x0D. Both registers
    // are written twice with different values, so the order must be kept.
    return sfrWrites(*this, {{0xFD, 0x0D}, {0xFE, 0x84}, {0xFD, 0x0F}, {0xFE, 0x28}});
}

CommStatus CComm::InitSfrSetB() {
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    return sfrWrites(*this, {{0xFD, 0x0F}, {0xFE, 0x0F}});
}

CommStatus CComm::InitSfrSetC() {
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    return sfrWrites(*this, {{0xFD, 0x0B}, {0xFE, 0x0A}, {0xFD, 0x0D}, {0xFE, 0x90}});
}

CommStatus CComm::InitSfrSetD() {
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    // The three key bytes go to the same register one after another, so only their order
    // distinguishes them.
    return sfrWrites(*this, {{0xFB, chip::kSfrKey[0]}, {0xFB, chip::kSfrKey[1]}, {0xFB, chip::kSfrKey[2]}});
}

CommStatus CComm::InitSfrSetE(bool on) {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    // Each key byte is sent as a 16-bit value, low byte first, to the same address in the six-byte
    // layout of WriteXramWord. With on false the same number of writes goes out, carrying zeros.
    for (std::uint8_t key : chip::kSfrKey) {
        const std::uint8_t x = on ? key : 0x00;
        const CommStatus written = chipframe::i2c(
            *this, std::array<std::uint8_t, 6>{kWriteSfr[0], kWriteSfr[1], 0x30, 0x0C, x, 0x00});
        if (written != kOk) {
            return written;
        }
    }
    return kOk;
}

CommStatus CComm::DebugSfrSequenceA() {
    const CommStatus st = chipframe::i2cLink(*this);
    if (st != kOk) {
        return st;
    }
    // The information area is erased by the second write; a first write the chip refused leaves
    // it as it was, and says so.
    const CommStatus first = sfrWrites(*this, {{0xF2, 0x04}});
    if (first != kOk) {
        return first;
    }
    // The wait follows a successful first write only; a refused one has already returned.
    platform::delayMs(kSequenceAWaitMs);
    return sfrWrites(*this, {{dbg::kFlashSelectSfr, dbg::kFlashSelectInfo}});
}

// Sends one of two fixed series through runSteps: three transfers with waits of 30 ms and 1 ms
// when kind is true, two with a wait of 25 ms between them otherwise.
CommStatus CComm::PrepareFlashMode(bool kind) {
    if (kind) {
        return runSteps(
            *this,
            {{{0x09, 0xF6, 0xF3, 0x00, 0x07, 0xF8, 0x79, 0x00, 0x00, 0x06, 0x00, 0x14, 0x54, 0x55}, 30},
             {{0x15}, 1},
             {{0x14, 0x00}, 0}});
    }
    // The first transfer opens with three register writes in the form sfrWrites uses, to 0xF3,
    // 0xF1 and 0xF2 with value 0, joined into one frame and not sent one by one.
    return runSteps(*this, {{{0x09, 0xF6, 0xF3, 0x00, 0x09, 0xF6, 0xF1, 0x00, 0x09, 0xF6, 0xF2,
                              0x00, 0x07, 0xF8, 0x79, 0x00, 0x00, 0x05, 0x08, 0x58, 0x59},
                             25},
                            {{0x19, 0x18, 0x00}, 0}});
}

// Keeps the step counts and waits of PrepareFlashMode but sends wider frames, whose leading
// register writes use a two-byte address and a two-byte value.
CommStatus CComm::PrepareFlashModeB(bool kind) {
    if (kind) {
        return runSteps(*this, {{{0x09, 0xF6, 0x30, 0x02, 0x00, 0x00, 0x07, 0xF8, 0x30, 0x08, 0x00, 0x06,
                                  0x00, 0x00, 0x54, 0x00, 0x55, 0x00},
                                 30},
                                {{0x15, 0x00}, 1},
                                {{0x14, 0x00, 0x00, 0x00}, 0}});
    }
    // The first transfer starts with three writes of 0 in the layout of WriteXramWord, to word
    // addresses 0x3002, 0x3008 and 0x3000.
    return runSteps(
        *this, {{{0x09, 0xF6, 0x30, 0x02, 0x00, 0x00, 0x09, 0xF6, 0x30, 0x08, 0x00, 0x00, 0x09, 0xF6, 0x30,
                  0x00, 0x00, 0x00, 0x07, 0xF8, 0x30, 0x08, 0x00, 0x0C, 0x08, 0x00, 0x58, 0x00, 0x59, 0x00},
                 25},
                {{0x19, 0x00, 0x18, 0x00, 0x00, 0x00}, 0}});
}
