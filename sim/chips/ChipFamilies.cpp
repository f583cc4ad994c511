// The chip families the simulated chip can play, by the names the tools page lists them under:
// what their mask ROM answers and how their flash is reached.

#include "sim/chips/ChipRom.h"

#include "chip/ChipConstants.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sim {

namespace {

struct Family {
    std::string_view name;
    RomConfig (*make)();
};

RomConfig family(std::uint16_t bootId) {
    RomConfig c = RomConfig::forBootId(bootId);
    c.flashMode = false;
    // Families without a debug-mode writer of their own take any of the unlock sequences.
    c.debugUnlock = FlashUnlock::Any;
    return c;
}

constexpr std::array kFamilies{
    // Boot loader 0x7901, kept after the reset key alone.
    Family{"KR3x05", [] { return family(0x7901); }},
    // An XMODEM ROM loader behind the entry pattern after a pin reset, and a boot loader 0x7902
    // that the reset key alone starts (the register handshake and the soft reset reach it). Its
    // ROM listens from the moment the reset line is released: the download's last entry sends the
    // pattern without a wait.
    Family{"KR3x07",
           [] {
               RomConfig c = family(0x7902);
               c.loader = RomConfig::Loader::XmodemRom;
               c.keepsLoaderAfterResetKey = true;
               c.windowOpenMs = 0;
               return c;
           }},
    // Boot loader 0x7903 and flash mode at chip::rom::kFlashModeAddress: the default chip.
    Family{"KR3x04",
           [] {
               RomConfig c = family(0x7903);
               c.flashMode = true;
               return c;
           }},
    Family{"KR3x54",
           [] {
               RomConfig c = family(0x7907);
               c.debugUnlock = FlashUnlock::SetB;
               c.bootUnlock = FlashUnlock::SetB;
               return c;
           }},
    Family{"KR4x04",
           [] {
               RomConfig c = family(0x7908);
               c.debugUnlock = FlashUnlock::SetD;
               return c;
           }},
    // 20 KB of one-time-programmable program memory: the OTP and the flash are the same bytes. Its
    // ROM listens from the moment the reset line is released, so the entry bytes may follow the
    // pin reset without a wait.
    Family{"KR3x57",
           [] {
               RomConfig c = family(0x7902);
               c.flashSize = 0x5000;
               c.otpIsProgramMemory = true;
               c.windowOpenMs = 0;
               return c;
           }},
    Family{"NUC_MCU", [] { return family(0x7904); }},
    Family{"KR3404",
           [] {
               RomConfig c = family(0x7906);
               c.debugUnlock = FlashUnlock::SetA;
               return c;
           }},
    Family{"KR4x01",
           [] {
               RomConfig c = family(0x7905);
               c.infoSize = 2048;
               c.debugUnlock = FlashUnlock::SetC;
               return c;
           }},
    Family{"KR3674",
           [] {
               RomConfig c = family(0x7903);
               c.debugWordAddressed = true;
               c.debugUnlock = FlashUnlock::SetE;
               return c;
           }},
    // The KR4x01's boot loader, which the flash configuration editor writes through.
    Family{"KR4701",
           [] {
               RomConfig c = family(0x7905);
               c.infoSize = 2048;
               c.debugUnlock = FlashUnlock::SetC;
               return c;
           }},
};

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::optional<RomConfig> RomConfig::forFamily(std::string_view name) {
    for (const Family& f : kFamilies) {
        if (sameName(f.name, name)) {
            return f.make();
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> RomConfig::familyNames() {
    std::vector<std::string_view> out;
    for (const Family& f : kFamilies) {
        out.push_back(f.name);
    }
    return out;
}

}  // namespace sim
