/*
 * Keeps the register cells of banks 1 and up, and decides which bank a host transfer sees.
 * select() picks the bank, and read() and write() then act on it, but only inside two banked
 * register ranges. For bank 0 or any other register they decline, which leaves the access to the
 * caller. The FramedChip methods at the end let a test reach the same cells under the chip's
 * mutex, with bank 0 served from factory_.
 */
#include "sim/chips/RegisterBanks.h"

#include "sim/chips/FramedChip.h"

namespace sim {

namespace {

// The Rx capacitance registers (one per channel) up to where the Tx offsets begin, and the Rx
// offset registers (two channels each).
constexpr std::uint8_t kRxCapFirst = 0x52;
constexpr std::uint8_t kRxCapEnd = 0x62;
constexpr std::uint8_t kRxOffsetFirst = 0x70;
constexpr std::uint8_t kRxOffsetEnd = 0x80;

}  // namespace

RegisterBanks::RegisterBanks() {
    // Each bank leaves the factory with trims of its own, so a bank view shows which bank it read.
    for (int b = 1; b < kBanks; ++b) {
        for (int reg = kRxCapFirst; reg < kRxCapEnd; ++reg) {
            // Bank 1 starts at 0x24 here and at 0x99 in the offset registers below.
            cells_[b][reg] = static_cast<std::uint8_t>(0x20 + 4 * b);
        }
        for (int reg = kRxOffsetFirst; reg < kRxOffsetEnd; ++reg) {
            cells_[b][reg] = static_cast<std::uint8_t>(0x88 + 0x11 * b);
        }
    }
}

bool RegisterBanks::isBanked(std::uint8_t reg) {
    return (reg >= kRxCapFirst && reg < kRxCapEnd) || (reg >= kRxOffsetFirst && reg < kRxOffsetEnd);
}

bool RegisterBanks::select(std::uint8_t bank) {
    if (bank >= kBanks) {
        return false;
    }
    // A positive count uses up one refusal per call, a negative one refuses for good, and zero
    // lets the select through. A refused select leaves the earlier bank selected.
    int& refusals = refusals_[bank];
    if (refusals != 0) {
        if (refusals > 0) {
            --refusals;
        }
        return false;
    }
    selected_ = bank;
    return true;
}

std::optional<std::uint8_t> RegisterBanks::read(std::uint8_t reg) const {
    if (selected_ == 0 || !isBanked(reg)) {
        return std::nullopt;
    }
    // isBanked() has already kept reg below 0x80, so no mask is needed.
    return cells_[selected_][reg];
}

bool RegisterBanks::write(std::uint8_t reg, std::uint8_t value) {
    if (selected_ == 0 || !isBanked(reg)) {
        return false;
    }
    cells_[selected_][reg] = value;
    return true;
}

std::uint8_t RegisterBanks::value(std::uint8_t bank, std::uint8_t reg) const {
    // Out-of-range arguments wrap, so register 0xF0 lands on 0x70. Unlike read(), this ignores the
    // selection and the banked ranges.
    return cells_[bank % kBanks][reg & 0x7F];
}

void RegisterBanks::setValue(std::uint8_t bank, std::uint8_t reg, std::uint8_t value) {
    cells_[bank % kBanks][reg & 0x7F] = value;
}

void RegisterBanks::refuseSelects(std::uint8_t bank, int count) {
    refusals_[bank % kBanks] = count;
}

// ---- The framed chip's scripting of its banks -------------------------------------------------------

std::uint8_t FramedChip::bankRegister(std::uint8_t bank, std::uint8_t reg) const {
    std::lock_guard lock(mutex_);
    return bank == 0 ? factory_[reg & 0x7F] : banks_.value(bank, reg);
}

void FramedChip::setBankRegister(std::uint8_t bank, std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    if (bank == 0) {
        factory_[reg & 0x7F] = value;
    } else {
        banks_.setValue(bank, reg, value);
    }
}

std::uint8_t FramedChip::selectedBank() const {
    std::lock_guard lock(mutex_);
    return banks_.selected();
}

void FramedChip::refuseBankSelects(std::uint8_t bank, int count) {
    std::lock_guard lock(mutex_);
    banks_.refuseSelects(bank, count);
}

}  // namespace sim
