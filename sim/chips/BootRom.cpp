/*
 * Answers the boot loader's commands on I2C and SPI and carries them out on the chip's memory.
 * Both buses meet in command, which drops an optional prefix and tries the shape of each command
 * in turn; nullopt means no answer, an empty vector a command taken with nothing to read. Written
 * bytes pass through program, which keeps the running XOR that the checksum command reports. start
 * has to run at each entry, as it chooses flash or OTP, closes the write latch and clears the
 * checksum.
 */
#include "sim/chips/BootRom.h"

#include "chip/ChipConstants.h"

#include <algorithm>

namespace sim {

namespace boot = chip::boot;

namespace {

using Bytes = std::vector<std::uint8_t>;

bool is(std::span<const std::uint8_t> w, std::size_t n, std::uint8_t command, std::size_t readLength) {
    return w.size() == 1 && w[0] == command && n == readLength;
}

}  // namespace

BootRom::BootRom(ChipMemory& memory, std::uint16_t id) : memory_(memory), id_(id) {}

void BootRom::start(bool otp) {
    otp_ = otp;
    lock_.reset();
    writeEnabled_ = false;
    checksum_ = 0;
    streamAddress_ = 0;
}

std::optional<Bytes> BootRom::i2c(std::span<const std::uint8_t> write, std::size_t readLength, bool* leave) {
    return command(write, readLength, false, leave);
}

std::optional<Bytes> BootRom::spi(std::span<const std::uint8_t> write, std::size_t readLength, bool* leave) {
    return command(write, readLength, true, leave);
}

std::uint32_t BootRom::packetAddress(std::span<const std::uint8_t> three) const {
    // The 16-bit form puts a sub-command byte where the 24-bit form has its top address byte; the
    // flash is written with sub-command 0, the OTP area with a running check in that byte.
    if (otp_) {
        // In OTP mode the first byte is left out: 0x00 0x12 0x34 is address 0x1234. In flash mode
        // 0x01 0x20 0x00 is 0x012000.
        return static_cast<std::uint32_t>(three[1] << 8 | three[2]);
    }
    return static_cast<std::uint32_t>(three[0] << 16 | three[1] << 8 | three[2]);
}

// Where the OTP is the program memory, both modes work on the flash and memory_.otp is not
// touched.
std::vector<std::uint8_t>& BootRom::area() {
    return otp_ && !otpIsProgram_ ? memory_.otp : memory_.flash;
}

// The checksum changes only after the whole write has fitted, so a refused one leaves memory and
// checksum as they were.
bool BootRom::program(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (!ChipMemory::write(area(), address, bytes)) {
        return false;
    }
    for (std::uint8_t b : bytes) {
        checksum_ ^= b;
    }
    return true;
}

std::optional<Bytes> BootRom::command(std::span<const std::uint8_t> w, std::size_t n, bool spi, bool* leave) {
    // The prefix is dropped only when at least one byte follows it.
    if (w.size() >= 3 && w[0] == boot::kPrefix && w[1] == boot::kPrefix) {
        w = w.subspan(2);
    }
    if (w.empty()) {
        return std::nullopt;
    }
    // The identifier goes out high byte first, 0x7903 as 0x79 0x03. Scripted failures are used up
    // one by one before it answers.
    if (w.size() == 4 && w[0] == boot::kReadId && w[1] == 0 && w[2] == 0 && w[3] == 0 && n == 2) {
        if (idReadsToFail_ > 0) {
            --idReadsToFail_;
            return std::nullopt;
        }
        return Bytes{static_cast<std::uint8_t>(id_ >> 8), static_cast<std::uint8_t>(id_)};
    }
    if (is(w, n, boot::kWriteEnable, 0) || is(w, n, boot::kWriteDisable, 0)) {
        writeEnabled_ = w[0] == boot::kWriteEnable;
        return Bytes{};
    }
    if (is(w, n, boot::kErase60, 0) || is(w, n, boot::kErase61, 0)) {
        // Like any flash, it ignores an erase while writes are not enabled.
        if (writeEnabled_) {
            std::fill(area().begin(), area().end(), 0xFF);
            checksum_ = 0;
        }
        return Bytes{};
    }
    // The erase is acknowledged even when it does nothing, because writes are off or the flash is
    // too small to hold the block.
    if (is(w, n, boot::kEraseConfig, 0)) {
        auto& flash = memory_.flash;
        if (writeEnabled_ && boot::kConfigBlockAddress + boot::kConfigBlockSize <= flash.size()) {
            std::fill_n(flash.begin() + boot::kConfigBlockAddress, boot::kConfigBlockSize, 0xFF);
            checksum_ = 0;
        }
        return Bytes{};
    }
    // The special function register write of the debug monitor's command set: families that
    // unlock their flash this way open the write-enable latch with it.
    if (lock_.kind() != FlashUnlock::None && w.size() == 4 && w[0] == chip::debug::kWriteSfr &&
        w[1] == static_cast<std::uint8_t>(~chip::debug::kWriteSfr) && n == 0) {
        // Each register write feeds the unlock sequence. Once the latch is open, further register
        // writes do not close it; the write-disable command or a new start does.
        lock_.sfrWrite(w[2], w[3]);
        writeEnabled_ = writeEnabled_ || lock_.open();
        return Bytes{};
    }
    if (is(w, n, boot::kChecksum, 1)) {
        return Bytes{checksum_};
    }
    if (is(w, n, boot::kReset, 0)) {
        *leave = true;
        return Bytes{};
    }
    if (w[0] == boot::kPacket && w.size() >= 6 && n == 0) {
        // The length is high byte first and must match the frame exactly: 0x01 0x00 is 256 data
        // bytes, so the whole packet has 262.
        const std::size_t length = static_cast<std::size_t>(w[4] << 8 | w[5]);
        if (w.size() != 6 + length || !program(packetAddress(w.subspan(1, 3)), w.subspan(6))) {
            return std::nullopt;
        }
        return Bytes{};
    }
    if (spi && w[0] == boot::kStreamByte && w.size() == 5 && n == 0) {
        const std::uint32_t address = packetAddress(w.subspan(1, 3));
        if (!program(address, w.subspan(4))) {
            return std::nullopt;
        }
        // The next stream continues right after this byte, so the single write also sets the
        // stream's start address.
        streamAddress_ = address + 1;
        return Bytes{};
    }
    if (w[0] == boot::kRead && w.size() == 4 && w[1] == 0 && n > 0) {
        Bytes out;
        if (!ChipMemory::read(area(), static_cast<std::size_t>(w[2] << 8 | w[3]), n, &out)) {
            return std::nullopt;
        }
        return out;
    }
    return std::nullopt;
}

// The data is pairs of a marker byte and a data byte, so six bytes store three.
bool BootRom::stream(std::span<const std::uint8_t> data) {
    if (data.empty() || data.size() % 2 != 0) {
        return false;
    }
    // All markers are checked before anything is written, so a malformed stream leaves the flash
    // unchanged. One that runs past the end of the area keeps the bytes stored up to there.
    for (std::size_t i = 0; i < data.size(); i += 2) {
        if (data[i] != boot::kStreamByte) {
            return false;
        }
    }
    for (std::size_t i = 0; i < data.size(); i += 2) {
        if (!program(streamAddress_, data.subspan(i + 1, 1))) {
            return false;
        }
        ++streamAddress_;
    }
    return true;
}

}  // namespace sim
