#pragma once

#include "sim/chips/BootRom.h"
#include "sim/chips/ChipMemory.h"
#include "sim/chips/DebugMonitor.h"
#include "sim/chips/FlashLock.h"
#include "sim/chips/RomLoader.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sim {

// How a chip's mask ROM behaves, by family. forBootId gives the defaults for the boot identifiers
// 0x7901 to 0x7908, forFamily those of a chip family by the name the tools page knows it under;
// tests change single fields from there.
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
    // What the debug monitor wants before it erases or programs the flash.
    FlashUnlock debugUnlock = FlashUnlock::None;
    // Register writes that open the boot loader's write-enable latch besides its 0x06 command.
    FlashUnlock bootUnlock = FlashUnlock::None;
    // The OTP is the program memory: the OTP entry and the plain entry reach the same bytes.
    bool otpIsProgramMemory = false;
    // The pins (0,1,1), (0,0,1), (0,1,1) put the chip into flash mode (see ChipRom).
    bool flashMode = true;

    static RomConfig forBootId(std::uint16_t id);
    // The families: "KR3x05", "KR3x07", "KR3x04", "KR3x54", "KR4x04", "KR3x57", "NUC_MCU", "KR3404",
    // "KR4x01", "KR3674", "KR4701" (case does not matter). nullopt for any other name.
    static std::optional<RomConfig> forFamily(std::string_view name);
    static std::vector<std::string_view> familyNames();
};

// What a simulated chip does between a reset and its application, and the boot loader, ROM loader,
// debug monitor and flash mode that may take over from it. The chip model passes every transfer
// here first; what the ROM does not take goes to the application.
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
//
// Flash mode: with the reset line held low, the second pin pulsed low and high again (the pins
// (0,1,1), (0,0,1), (0,1,1)) hands the chip's flash to its programming port, which answers the ROM
// loader's flash commands at chip::rom::kFlashModeAddress (flashPort) and nothing anywhere else.
// Releasing the reset line (pins (1,1,1)) or switching the supply off ends it.
//
// Hand-back: a boot loader gives the chip back to its application when the board drives all three
// pins high (1,1,1) while it runs, as the chips do when the board releases their lines after a
// read through the boot loader; a flow that enters the boot loader again afterwards finds the
// application in work mode.
//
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
        DebugMonitor,
        FlashMode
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
    // A transfer to the flash-mode port: the answer, nullopt (a NACK) unless flash mode is on.
    std::optional<std::vector<std::uint8_t>> flashPort(std::span<const std::uint8_t> write,
                                                       std::size_t readLength);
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
    // The OTP area (the program memory for a family whose OTP it is).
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
    // The reset key no longer restarts the chip (a chip that ignores the register reset): only the
    // pins and the supply do.
    void setIgnoresResetKey(bool ignores);
    // The next `count` boot identifier reads reaching the boot loader go unanswered.
    void failBootIdReads(int count);
    // The byte keeps `value` whatever is written to it or erased: a compare after a write finds it.
    void setStuckByte(ChipMemory::Area area, std::size_t address, std::uint8_t value);
    void clearStuckBytes();

private:
    enum class Cause { ResetKey, Pins, Power, Board };
    void settle(std::int64_t now);
    void resetAt(std::int64_t now, Cause cause);
    void takeOver(Owner owner, bool otp);
    void handBack();
    Answer starting(std::span<const std::uint8_t> w, std::size_t n, std::int64_t now);
    Answer personality(std::span<const std::uint8_t> w, std::size_t n, bool spi);
    // The frame as the personality receives it (damaged when a test asked for that).
    std::vector<std::uint8_t> received(std::span<const std::uint8_t> w);
    void trackFlashModePins(const std::array<std::uint8_t, 3>& pins);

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
    bool ignoresResetKey_ = false;
    std::array<std::uint8_t, 3> pins_{1, 1, 1};
    bool flashModeArmed_ = false;  // the second pin went low while the chip is held in reset
};

}  // namespace sim
