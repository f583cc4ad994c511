#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace sim {

// The Rx-trim register banks of a framed chip's factory map: the bank select register picks one of
// four banks, and the Rx capacitance and Rx offset registers read and write the trims of the bank
// selected. Bank 0 is the chip's own register file (the owner keeps it); banks 1 to 3 live here.
// A select of a bank above 3 is refused, and a test may have selects of a bank refused. Not
// thread-safe: its owner serialises the calls.
class RegisterBanks {
public:
    static constexpr int kBanks = 4;

    RegisterBanks();

    // Whether a 7-bit factory register is one of the banked Rx-trim registers.
    static bool isBanked(std::uint8_t reg);

    // A write of the bank select register: false (nothing selected) when the bank does not exist
    // or its select is to be refused.
    bool select(std::uint8_t bank);
    std::uint8_t selected() const { return selected_; }

    // A factory register access while banks 1 to 3 are selected: the banked registers are the
    // bank's. Nothing (the owner's register file answers) for other registers or bank 0.
    std::optional<std::uint8_t> read(std::uint8_t reg) const;
    bool write(std::uint8_t reg, std::uint8_t value);

    // Banks 1 to 3, whatever is selected.
    std::uint8_t value(std::uint8_t bank, std::uint8_t reg) const;
    void setValue(std::uint8_t bank, std::uint8_t reg, std::uint8_t value);

    // The next `count` selects of `bank` are refused (count < 0: every one).
    void refuseSelects(std::uint8_t bank, int count);

private:
    std::array<std::array<std::uint8_t, 128>, kBanks> cells_{};  // [0] unused: the owner's file
    std::array<int, kBanks> refusals_{};
    std::uint8_t selected_ = 0;
};

}  // namespace sim
