#pragma once

#include <cstdint>
#include <deque>

namespace sim {

// The register writes a chip family wants before its flash may be erased or programmed.
enum class FlashUnlock {
    None,  // the flash is always open
    SetA,  // SFR FD := 0D, FE := 84, FD := 0F, FE := 28
    SetB,  // SFR FD := 0F, FE := 0F
    SetC,  // SFR FD := 0B, FE := 0A, FD := 0D, FE := 90
    SetD,  // SFR FB := each value of the SFR key in order
    SetE,  // external RAM word 0x6018 := each value of the SFR key in order; three zeros lock again
    Any,   // any of SetA to SetE
};

// The flash controller's write lock, as the debug monitor (and some boot loaders) keep it: it
// watches the special function register and external RAM writes in order and opens when the last
// of them complete the family's unlock sequence. It stays open until the chip leaves the mode that
// opened it (reset()) or, for SetE, until the lock sequence comes. Not thread-safe: its owner
// serialises the calls.
class FlashLock {
public:
    explicit FlashLock(FlashUnlock kind = FlashUnlock::None) : kind_(kind) {}

    void setKind(FlashUnlock kind);
    FlashUnlock kind() const { return kind_; }

    // Locked again (always open for None); the write history forgotten.
    void reset();
    void sfrWrite(std::uint8_t reg, std::uint8_t value);
    void xramWrite(std::uint16_t address, std::uint16_t value);
    bool open() const { return kind_ == FlashUnlock::None || open_; }

private:
    struct Write {
        bool xram = false;
        std::uint16_t where = 0;
        std::uint16_t value = 0;
        bool operator==(const Write&) const = default;
    };
    void add(Write w);
    bool endsWith(FlashUnlock sequence) const;

    FlashUnlock kind_;
    bool open_ = false;
    std::deque<Write> history_;
};

}  // namespace sim
