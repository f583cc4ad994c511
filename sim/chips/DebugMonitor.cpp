/*
 * Answers debug frames by reading and changing the registers and memory areas of a ChipMemory held
 * by reference. i2c sorts a frame by its leading bytes and length and hands it to a register,
 * chained-register or block handler; a refused frame gives nullopt, an accepted write an empty
 * vector. Register and external RAM writes also feed the flash lock, and flash erases and writes
 * change bytes only while that lock is open, so the unlock sequence has to come first. start sets
 * the addressing unit and closes the lock again.
 */
#include "sim/chips/DebugMonitor.h"

#include "chip/ChipConstants.h"

#include <algorithm>

namespace sim {

namespace dbg = chip::debug;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMainSize = dbg::kMainLast + 1;

// A command counts only with its complement behind it, as in 0x09 0xF6. Longer frames match too,
// so callers check the length themselves.
bool pair(std::span<const std::uint8_t> w, std::uint8_t command) {
    return w.size() >= 2 && w[0] == command && w[1] == static_cast<std::uint8_t>(~command);
}

// The whole frame has to equal head, length included; a longer frame with the same beginning does
// not match.
bool starts(std::span<const std::uint8_t> w, std::initializer_list<std::uint8_t> head) {
    return w.size() == head.size() && std::equal(head.begin(), head.end(), w.begin());
}

}  // namespace

DebugMonitor::DebugMonitor(ChipMemory& memory) : memory_(memory) {}

void DebugMonitor::start(bool wordAddressed, FlashUnlock unlock) {
    words_ = wordAddressed;
    lock_.setKind(unlock);
    blockWrites_.clear();
}

// With the lock closed the bytes stay as they are, but the callers still accept the frame.
void DebugMonitor::erase(std::vector<std::uint8_t>& area, std::size_t size) {
    if (lock_.open()) {
        std::fill_n(area.begin(), std::min(size, area.size()), 0xFF);
    }
}

void DebugMonitor::sfrWritten(std::uint8_t reg, std::uint8_t value) {
    memory_.sfr[reg] = value;
    // The lock sees the write before the erase test below, so the erase goes by a lock state that
    // includes this write.
    lock_.sfrWrite(reg, value);
    if (reg == dbg::kFlashSelectSfr && value == dbg::kFlashSelectMain) {
        erase(memory_.flash, kMainSize);
    } else if (reg == dbg::kFlashSelectSfr && value == dbg::kFlashSelectInfo) {
        erase(memory_.info, memory_.info.size());
    }
}

std::optional<Bytes> DebugMonitor::i2c(std::span<const std::uint8_t> w, std::size_t n, bool* leave) {
    if (w.empty()) {
        return std::nullopt;
    }
    if ((pair(w, dbg::kReset0A) || pair(w, dbg::kReset0B)) && w.size() == 2 && n == 0) {
        *leave = true;
        return Bytes{};
    }
    // Four or six bytes are one access and go to registers, which refuses other write lengths; a
    // chain therefore has to be split here first.
    if (pair(w, dbg::kWriteSfr) && n == 0 && w.size() > 6) {
        return sequence(w);
    }
    if (pair(w, dbg::kReadSfr) || pair(w, dbg::kWriteSfr)) {
        return registers(w, n);
    }
    // The frame is only recorded in blockWrites_; no memory area changes.
    if (pair(w, dbg::kWriteBlock) && n == 0) {
        blockWrites_.emplace_back(w.begin(), w.end());
        return Bytes{};
    }
    // The last frame of an erase sequence: the area goes back to 0xFF.
    if (n == 0 && (starts(w, {0x14, 0x00}) || starts(w, {0x14, 0x00, 0x00, 0x00}))) {
        erase(memory_.flash, kMainSize);
        return Bytes{};
    }
    if (n == 0 && (starts(w, {0x19, 0x18, 0x00}) || starts(w, {0x19, 0x00, 0x18, 0x00, 0x00, 0x00}))) {
        erase(memory_.info, memory_.info.size());
        return Bytes{};
    }
    if (n == 0 && (starts(w, {0x15}) || starts(w, {0x15, 0x00}))) {
        return Bytes{};
    }
    return block(w, n);
}

// Register writes chained in one write: an SFR write takes four bytes, an external RAM word six;
// a write-block frame takes the rest.
std::optional<Bytes> DebugMonitor::sequence(std::span<const std::uint8_t> w) {
    const auto commandAt = [](std::span<const std::uint8_t> rest) {
        return pair(rest, dbg::kWriteSfr) || pair(rest, dbg::kWriteBlock);
    };
    while (!w.empty()) {
        if (pair(w, dbg::kWriteBlock)) {
            blockWrites_.emplace_back(w.begin(), w.end());
            break;
        }
        if (!pair(w, dbg::kWriteSfr) || w.size() < 4) {
            return std::nullopt;
        }
        // Four bytes are taken when they end the frame or when a new command pair follows them: 09
        // F6 r v 09 F6 ... splits after v. Otherwise the next two bytes belong to an external RAM
        // word. Frames applied before a refused one stay applied.
        const std::size_t length = (w.size() == 4 || commandAt(w.subspan(4))) ? 4 : 6;
        if (w.size() < length || !registers(w.first(length), 0)) {
            return std::nullopt;
        }
        w = w.subspan(length);
    }
    return Bytes{};
}

std::optional<Bytes> DebugMonitor::registers(std::span<const std::uint8_t> w, std::size_t n) {
    if (w[0] == dbg::kReadSfr) {
        if (w.size() != 3 || n != 1) {
            return std::nullopt;
        }
        return Bytes{memory_.sfr[w[2]]};
    }
    // 0x09 0xF6 serves the SFR write (register, value) and the external RAM word access, whose
    // address comes as bits 15-9 and 8-1 and whose value goes low byte first.
    if (w.size() != 4 && w.size() != 6) {
        return std::nullopt;
    }
    if (w.size() == 4 && n == 0) {
        sfrWritten(w[2], w[3]);
        return Bytes{};
    }
    // Bytes 0x30 0x0C give 0x6000 | 0x18 = 0x6018. The address is even by construction, so the
    // check below has to cover address + 1 as well.
    const std::size_t address = static_cast<std::size_t>(w[2] << 9 | w[3] << 1);
    if (address + 1 >= memory_.xram.size()) {
        return std::nullopt;
    }
    if (w.size() == 4 && n == 2) {
        return Bytes{memory_.xram[address], memory_.xram[address + 1]};
    }
    if (w.size() == 6 && n == 0) {
        memory_.xram[address] = w[4];
        memory_.xram[address + 1] = w[5];
        lock_.xramWrite(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(w[4] | w[5] << 8));
        return Bytes{};
    }
    return std::nullopt;
}

std::optional<Bytes> DebugMonitor::block(std::span<const std::uint8_t> w, std::size_t n) {
    const bool flashRead = pair(w, dbg::kReadFlash);
    const bool flashWrite = pair(w, dbg::kWriteFlash) || pair(w, dbg::kWriteInfoF0);
    const bool pramRead = pair(w, dbg::kReadPram);
    const bool pramWrite = pair(w, dbg::kWritePram);
    if (w.size() < 6 || !(flashRead || flashWrite || pramRead || pramWrite)) {
        return std::nullopt;
    }
    const bool flash = flashRead || flashWrite;
    const bool info = flash && ((w[2] & dbg::kInfoAreaBit) != 0 || w[0] == dbg::kWriteInfoF0);
    const bool words = flash && words_;
    const std::size_t unit = words ? 2 : 1;
    // The header holds a 15-bit address and the length minus one. Bytes 01 00 00 0F mean address
    // 0x100 and 16 bytes; with word-addressed flash both double, to 0x200 and 32. PRAM stays
    // byte-addressed.
    const std::size_t address = static_cast<std::size_t>((w[2] & 0x7F) << 8 | w[3]) * unit;
    const std::size_t length = (static_cast<std::size_t>(w[4] << 8 | w[5]) + 1) * unit;
    std::vector<std::uint8_t>& area = !flash ? memory_.pram : info ? memory_.info : memory_.flash;
    // The monitor reaches the first 32 KB of the main flash.
    if (flash && !info && address + length > kMainSize) {
        return std::nullopt;
    }
    if (flashRead || pramRead) {
        Bytes out;
        if (n != length || !ChipMemory::read(area, address, length, &out)) {
            return std::nullopt;
        }
        return out;
    }
    // Testing address first keeps the subtraction from wrapping below zero.
    if (n != 0 || w.size() != 6 + length || address > area.size() || length > area.size() - address) {
        return std::nullopt;
    }
    // PRAM needs no unlock. A write to locked flash is accepted and leaves the area unchanged.
    if (!flash) {
        ChipMemory::write(area, address, w.subspan(6));
    } else if (lock_.open()) {
        ChipMemory::program(area, address, w.subspan(6));
    }
    return Bytes{};
}

}  // namespace sim
