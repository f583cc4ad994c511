/*
 * Decides whether flash may be changed by watching the order of register and external RAM writes.
 * Both kinds go into one short history, and after each write its tail is compared with the unlock
 * sequence of the selected kind. Once open, the lock stays open through unrelated writes until a
 * reset or, for SetE and Any, the write-disable step.
 */
#include "sim/chips/FlashLock.h"

#include "chip/ChipConstants.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace sim {

namespace {

// The external RAM word the SetE sequence writes: bits 15-9 0x30, bits 8-1 0x0C.
constexpr std::uint16_t kKeyWord = 0x30 << 9 | 0x0C << 1;
// The history has to hold the longest sequences, SetA and SetC, which take four writes.
constexpr std::size_t kLongestSequence = 4;

}  // namespace

void FlashLock::setKind(FlashUnlock kind) {
    kind_ = kind;
    reset();
}

void FlashLock::reset() {
    open_ = false;
    history_.clear();
}

void FlashLock::sfrWrite(std::uint8_t reg, std::uint8_t value) {
    add({false, reg, value});
}

void FlashLock::xramWrite(std::uint16_t address, std::uint16_t value) {
    // Dropping bit 0 makes both byte addresses of a word compare equal.
    add({true, static_cast<std::uint16_t>(address & 0xFFFE), value});
}

void FlashLock::add(Write w) {
    history_.push_back(w);
    if (history_.size() > kLongestSequence) {
        history_.pop_front();
    }
    if (kind_ == FlashUnlock::SetE || kind_ == FlashUnlock::Any) {
        // The write-disable step: the key word cleared three times.
        const std::size_t n = history_.size();
        // The size test comes first because end() - 3 is valid only with three entries. Returning
        // here skips the unlock test for this write.
        if (n >= 3 && std::all_of(history_.end() - 3, history_.end(), [](const Write& x) {
                return x == Write{true, kKeyWord, 0};
            })) {
            open_ = false;
            return;
        }
    }
    if (kind_ == FlashUnlock::Any) {
        for (auto k : {FlashUnlock::SetA, FlashUnlock::SetB, FlashUnlock::SetC, FlashUnlock::SetD,
                       FlashUnlock::SetE}) {
            open_ = open_ || endsWith(k);
        }
    } else if (kind_ != FlashUnlock::None) {
        open_ = open_ || endsWith(kind_);
    }
}

bool FlashLock::endsWith(FlashUnlock sequence) const {
    const auto sfr = [](std::uint8_t reg, std::uint8_t value) { return Write{false, reg, value}; };
    const auto key = [](std::size_t i) { return Write{true, kKeyWord, chip::kSfrKey[i]}; };
    std::vector<Write> want;
    switch (sequence) {
        case FlashUnlock::SetA:
            want = {sfr(0xFD, 0x0D), sfr(0xFE, 0x84), sfr(0xFD, 0x0F), sfr(0xFE, 0x28)};
            break;
        case FlashUnlock::SetB:
            want = {sfr(0xFD, 0x0F), sfr(0xFE, 0x0F)};
            break;
        case FlashUnlock::SetC:
            want = {sfr(0xFD, 0x0B), sfr(0xFE, 0x0A), sfr(0xFD, 0x0D), sfr(0xFE, 0x90)};
            break;
        case FlashUnlock::SetD:
            want = {sfr(0xFB, chip::kSfrKey[0]), sfr(0xFB, chip::kSfrKey[1]), sfr(0xFB, chip::kSfrKey[2])};
            break;
        case FlashUnlock::SetE:
            want = {key(0), key(1), key(2)};
            break;
        case FlashUnlock::None:
        case FlashUnlock::Any:
            return false;
    }
    // Comparing from the newest write backwards lets older writes precede the sequence, but a
    // foreign write in the middle breaks it.
    return history_.size() >= want.size() && std::equal(want.rbegin(), want.rend(), history_.rbegin());
}

}  // namespace sim
