/*
 * Plays the chip's ROM loader on top of a ChipMemory. Both buses accept an XMODEM download into
 * main flash, and I2C also takes direct erase, read and write commands. A download is a dialogue:
 * the host writes a frame, the verdict is parked in answer_, and a later read-only transfer
 * fetches it. start() resets that dialogue but leaves the memory as it is. In the replies nullopt
 * means not accepted, while an empty vector is success with nothing to read.
 */
#include "sim/chips/RomLoader.h"

#include "chip/ChipConstants.h"
#include "chip/Xmodem.h"

#include <algorithm>

namespace sim {

namespace rom = chip::rom;
namespace xm = chip::xmodem;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMainSize = rom::kMainLast + 1;
constexpr std::size_t kInfoSize = rom::kInfoLast + 1;

bool pair(std::span<const std::uint8_t> w, std::uint8_t command) {
    // The cast matters: ~ works on int, so without it the complement would never equal a byte.
    return w.size() >= 2 && w[0] == command && w[1] == static_cast<std::uint8_t>(~command);
}

}  // namespace

RomLoader::RomLoader(ChipMemory& memory) : memory_(memory) {}

void RomLoader::start() {
    answer_ = 0;
    waitingFirst_ = true;
    expected_ = 1;
    accepted_ = 0;
    rejected_ = 0;
    complete_ = false;
}

std::optional<Bytes> RomLoader::i2c(std::span<const std::uint8_t> write, std::size_t readLength,
                                    bool* leave) {
    // XMODEM gets the first look, so a read-only transfer is always a poll and never reaches
    // flashCommand().
    if (auto reply = xmodem(write, readLength, leave)) {
        return reply;
    }
    return flashCommand(write, readLength);
}

std::optional<Bytes> RomLoader::spi(std::span<const std::uint8_t> write, std::size_t readLength,
                                    bool* leave) {
    return xmodem(write, readLength, leave);
}

// leave must point to a flag the caller has cleared, since it is only ever set to true here.
std::optional<Bytes> RomLoader::xmodem(std::span<const std::uint8_t> w, std::size_t n, bool* leave) {
    if (w.empty() && n > 0) {
        Bytes out(n, 0);
        // Until the first frame arrives each poll repeats the CRC request. After that an answer is
        // handed out once, and further polls read 0.
        out[0] = waitingFirst_ ? xm::kCrcRequest : answer_;
        answer_ = 0;
        return out;
    }
    if (w.size() == 1 && w[0] == xm::kEot && n == 0) {
        complete_ = true;
        answer_ = xm::kAck;
        *leave = true;
        return Bytes{};
    }
    if (w.size() == xm::kFrameLength && w[0] == xm::kSoh && n == 0) {
        waitingFirst_ = false;
        answer_ = takeBlock(w);
        return Bytes{};
    }
    return std::nullopt;
}

std::uint8_t RomLoader::takeBlock(std::span<const std::uint8_t> frame) {
    const std::uint8_t number = frame[1];
    const auto data = frame.subspan(3, xm::kBlockData);
    // The checksum is sent high byte first, so 0x12 then 0x34 gives 0x1234.
    const auto crc = static_cast<std::uint16_t>(frame[3 + xm::kBlockData] << 8 | frame[4 + xm::kBlockData]);
    const bool intact = frame[2] == static_cast<std::uint8_t>(~number) && crc == xm::crc16(data);
    // This must come before the sequence check, which would reject the repeat. It is acknowledged
    // without being written or counted again.
    if (intact && accepted_ > 0 && xm::nextBlock(number) == expected_) {
        return xm::kAck;  // our acknowledgement got lost and the sender repeats itself
    }
    // The place in flash follows from the count of accepted blocks, because the one-byte block
    // number is too small to address by. With two blocks accepted, the next goes to 2 *
    // kBlockData.
    const std::size_t offset = static_cast<std::size_t>(accepted_) * xm::kBlockData;
    if (!intact || number != expected_ || offset + xm::kBlockData > kMainSize ||
        !ChipMemory::write(memory_.flash, offset, data)) {
        ++rejected_;
        return xm::kNak;
    }
    ++accepted_;
    expected_ = xm::nextBlock(expected_);
    return xm::kAck;
}

std::optional<Bytes> RomLoader::flashCommand(std::span<const std::uint8_t> w, std::size_t n) {
    if (pair(w, rom::kEraseMain) && w.size() == 2 && n == 0) {
        std::fill_n(memory_.flash.begin(), std::min(kMainSize, memory_.flash.size()), 0xFF);
        return Bytes{};
    }
    if (pair(w, rom::kEraseInfo) && w.size() == 4 && w[2] == 0 && w[3] == 0 && n == 0) {
        std::fill_n(memory_.info.begin(), std::min(kInfoSize, memory_.info.size()), 0xFF);
        return Bytes{};
    }
    if (w.size() < 6) {
        return std::nullopt;
    }
    const bool main = pair(w, rom::kReadMain) || pair(w, rom::kWriteMain);
    const bool info = pair(w, rom::kReadInfo) || pair(w, rom::kWriteInfo);
    const bool reading = pair(w, rom::kReadMain) || pair(w, rom::kReadInfo);
    if (!main && !info) {
        return std::nullopt;
    }
    const std::size_t address = static_cast<std::size_t>(w[2] << 8 | w[3]);
    const std::size_t end = static_cast<std::size_t>(w[4] << 8 | w[5]);
    const std::size_t size = main ? kMainSize : kInfoSize;
    // Both addresses are inclusive: 0x0100 to 0x01FF is 256 bytes, and a write of that range needs
    // a frame of 6 + 256 = 262 bytes.
    if (end < address || end >= size) {
        return std::nullopt;
    }
    const std::size_t length = end - address + 1;
    auto& area = main ? memory_.flash : memory_.info;
    if (reading) {
        Bytes out;
        if (n != length || !ChipMemory::read(area, address, length, &out)) {
            return std::nullopt;
        }
        return out;
    }
    if (n != 0 || w.size() != 6 + length || !ChipMemory::program(area, address, w.subspan(6))) {
        return std::nullopt;
    }
    return Bytes{};
}

}  // namespace sim
