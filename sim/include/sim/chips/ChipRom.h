#pragma once

#include "sim/chips/BootRom.h"
#include "sim/chips/ChipMemory.h"
#include "sim/chips/DebugMonitor.h"
#include "sim/chips/RomLoader.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// How a chip's mask ROM behaves, by family. forBootId gives the family defaults for the boot
// identifiers 0x7901 to 0x7908; tests change single fields from there.
struct RomConfig {
    enum class Loader {
        BootRom,    // the entry pattern hands the chip to its boot loader
        XmodemRom,  // the entry pattern hands the chip to its ROM loader (XMODEM, ROM flash commands)
    };

    std::uint16_t bootId = 0x7903;
    std::uint8_t resetRegister = 0x3C;  // the work-mode register that takes the reset key
    Loader loader = Loader::BootRom;
    // 0x7901 chips keep their boot loader after the reset key without waiting for the pattern.
    bool keepsLoaderAfterResetKey = false;
    // The first pattern byte is taken from windowOpenMs to windowCloseMs after a reset, the second
    // within patternGapMs after the first. Before the window the ROM is still starting; after it
    // the application runs.
    int windowOpenMs = 5;
    int windowCloseMs = 35;
    int patternGapMs = 5;
    // The pattern as one two-byte write (or the board's debug-mode entry) is taken from the reset up
    // to this many milliseconds after it, and starts the debug monitor.
    int debugWindowMs = 20;
    std::size_t flashSize = 0x10000;
    std::size_t infoSize = 1024;  // the information area: 1 or 2 KB
    bool debugWordAddressed = false;

    static RomConfig forBootId(std::uint16_t id);
};

// What a simulated chip does between a reset and its application, and the boot loader, ROM loader
// and debug monitor that may take over from it. The chip model passes every transfer here first;
// what the ROM does not take goes to the application.
//
// A reset happens when the reset key arrives in the reset register (onWorkRegisterWrite), when the
// reset pin is released, and when the supply comes on. The sleep value written to the sleep register
// (onWorkRegisterWrite) puts the chip to sleep: it answers nothing until the next reset (a pulse on
// the reset pin, a power cycle); a chip set to ignore sleep stays awake. While unpowered or held in reset the
// chip answers nothing. After a reset the ROM takes only the entry patterns, inside their windows (see
// RomConfig): the two single bytes of the entry pattern start the boot loader (or the ROM loader),
// those of the OTP entry pattern the boot loader on its OTP area, the entry pattern as one write
// the debug monitor. Once the windows have passed, the application runs; the boot loader's reset
// command, the debug monitor's system resets and the end of an XMODEM download start it as well.
// Time is platform::clock(). Thread-safe: tests script it while the board calls it.
class ChipRom {
public:
    enum class Owner {
        Application,
        Unpowered,
        HeldInReset,
        Starting,
        Asleep,
        BootLoader,
        RomLoader,
        DebugMonitor
    };

    // What the ROM made of a transfer: taken false leaves it to the application; otherwise bytes is
    // the answer, nullopt when nobody answers (a NACK on I2C, a floating line on SPI).
    struct Answer {
        bool taken = false;
        std::optional<std::vector<std::uint8_t>> bytes;
    };

    explicit ChipRom(const RomConfig& config = {});
    ChipRom(const ChipRom&) = delete;
    ChipRom& operator=(const ChipRom&) = delete;

    // ---- The chip model's side --------------------------------------------------------------
    Answer i2c(std::span<const std::uint8_t> write, std::size_t readLength);
    Answer spi(std::span<const std::uint8_t> write, std::size_t readLength);
    // nullopt when the application has the stream.
    std::optional<bool> stream(std::span<const std::uint8_t> data);
    // A work-mode register write the application took.
    void onWorkRegisterWrite(std::uint8_t reg, std::uint8_t value);
    void onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    void onPower(bool on);
    void onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b);
    // True once after each start of the application following a reset or a hand-back.
    bool takeApplicationRestart();
    bool applicationRuns();

    // ---- Scripting --------------------------------------------------------------------------
    Owner owner();
    RomConfig config() const;
    // Keeps the memory's contents where the new sizes allow.
    void configure(const RomConfig& config);
    // A chip that takes the sleep command and stays awake.
    void setIgnoresSleep(bool ignores);
    // Hands the chip to a personality (or the application) at once, as a test's starting point.
    void enter(Owner owner, bool otp = false);

    std::vector<std::uint8_t> flash() const;
    void setFlash(std::size_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> info() const;
    void setInfo(std::size_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> otp() const;
    std::vector<std::uint8_t> pram() const;
    void setPram(std::size_t address, std::span<const std::uint8_t> bytes);
    std::uint8_t sfr(std::uint8_t reg) const;
    void setSfr(std::uint8_t reg, std::uint8_t value);
    std::uint16_t xramWord(std::uint16_t address) const;
    void setXramWord(std::uint16_t address, std::uint16_t value);

    bool writeEnabled() const;
    std::uint8_t bootChecksum() const;
    int xmodemBlocksAccepted() const;
    int xmodemBlocksRejected() const;
    bool xmodemComplete() const;
    std::vector<std::vector<std::uint8_t>> debugBlockWrites() const;

    // The next frame written to a personality arrives with its middle byte inverted, as if the
    // line had damaged it.
    void damageNextFrame();

private:
    enum class Cause { ResetKey, Pins, Power, Board };
    void settle(std::int64_t now);
    void resetAt(std::int64_t now, Cause cause);
    void takeOver(Owner owner, bool otp);
    void handBack();
    Answer starting(std::span<const std::uint8_t> w, std::size_t n, std::int64_t now);
    Answer personality(std::span<const std::uint8_t> w, std::size_t n, bool spi);

    mutable std::mutex mutex_;
    RomConfig config_;
    ChipMemory memory_;
    BootRom boot_;
    RomLoader loader_;
    DebugMonitor monitor_;

    Owner owner_ = Owner::Application;
    bool powered_ = true;
    bool resetLine_ = true;  // the reset pin as the board drives it (low holds the chip)
    std::int64_t resetAtMs_ = 0;
    bool keyArmed_ = false;                      // the first reset-key value is in the reset register
    std::optional<std::uint8_t> pendingSecond_;  // the second byte of a pattern whose first came
    std::int64_t firstByteAtMs_ = 0;
    bool pendingIsOtp_ = false;
    bool restarted_ = false;
    bool damageNext_ = false;
    bool ignoresSleep_ = false;
};

}  // namespace sim
