/*
 * Keeps track of who holds the simulated chip and routes each bus transfer to that owner: the boot
 * loader, the ROM loader, the debug monitor, the application, or nobody while the chip is silent.
 * A reset puts the chip in Starting, where an entry pattern sent in time picks a ROM program and
 * otherwise the application takes over. No timer runs; settle works out from the clock whether the
 * start window has passed, so it has to come before owner_ is judged. Methods that take mutex_
 * call helpers that expect it to be held. An empty Answer is returned only while the application
 * owns the chip.
 */
#include "sim/chips/ChipRom.h"

#include "chip/ChipConstants.h"
#include "platform/Clock.h"

#include <algorithm>
#include <utility>

namespace sim {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::int64_t nowMs() {
    return platform::clock().nowMs();
}

}  // namespace

// An identifier without a case of its own keeps the default settings.
RomConfig RomConfig::forBootId(std::uint16_t id) {
    RomConfig c;
    c.bootId = id;
    switch (id) {
        case 0x7901:
            // resetAt reads this flag: the loader starts on the reset key without an entry
            // pattern.
            c.keepsLoaderAfterResetKey = true;
            break;
        case 0x7904:
            c.flashSize = 0x20000;  // packets go up to 24-bit addresses
            break;
        case 0x7905:
            c.resetRegister = chip::kResetRegisterBC;
            break;
        case 0x7906:
            c.resetRegister = chip::kResetRegisterFC;
            break;
        default:
            break;
    }
    return c;
}

// The boot loader, ROM loader and debug monitor are all built on the one memory_. Flash and info
// start as 0xFF, the erased state.
ChipRom::ChipRom(const RomConfig& config)
    : config_(config), boot_(memory_, config.bootId), loader_(memory_), monitor_(memory_) {
    memory_.flash.assign(config.flashSize, 0xFF);
    memory_.info.assign(config.infoSize, 0xFF);
    boot_.setUnlock(config.bootUnlock);
    boot_.setOtpIsProgramMemory(config.otpIsProgramMemory);
}

// ---- State ------------------------------------------------------------------------------------

void ChipRom::settle(std::int64_t now) {
    if (owner_ != Owner::Starting) {
        return;
    }
    // The later of the two windows counts, because either way in may still be used until then.
    const std::int64_t close = std::max(config_.windowCloseMs, config_.debugWindowMs);
    // A first entry byte sent just before the end keeps the window open for its partner. With a
    // close at 100 ms and a gap of 20 ms, a first byte at 95 ms holds the chip until 115 ms.
    const bool secondDue = pendingSecond_ && now - firstByteAtMs_ <= config_.patternGapMs;
    if (now - resetAtMs_ > close && !secondDue) {
        handBack();
    }
}

// A reset forgets a half-sent entry pattern and a half-written reset key, so neither can be
// completed across it.
void ChipRom::resetAt(std::int64_t now, Cause cause) {
    owner_ = Owner::Starting;
    resetAtMs_ = now;
    keyArmed_ = false;
    pendingSecond_.reset();
    // Only the reset key starts the loader by itself; after a pin or power reset these chips need
    // the entry pattern too.
    if (cause == Cause::ResetKey && config_.keepsLoaderAfterResetKey) {
        takeOver(Owner::BootLoader, false);
    }
}

// Starts the chosen program afresh. otp matters to the boot loader only.
void ChipRom::takeOver(Owner owner, bool otp) {
    owner_ = owner;
    pendingSecond_.reset();
    switch (owner) {
        case Owner::BootLoader:
            boot_.start(otp);
            break;
        case Owner::RomLoader:
            loader_.start();
            break;
        case Owner::DebugMonitor:
            // The debug settings are handed over at each start, so a changed configuration takes
            // effect at the next entry.
            monitor_.start(config_.debugWordAddressed, config_.debugUnlock);
            break;
        default:
            break;
    }
}

void ChipRom::handBack() {
    // A restart is noted only when something other than the application held the chip;
    // takeApplicationRestart reports it later.
    if (owner_ != Owner::Application) {
        restarted_ = true;
    }
    owner_ = Owner::Application;
    pendingSecond_.reset();
    keyArmed_ = false;
}

// ---- Bus --------------------------------------------------------------------------------------

ChipRom::Answer ChipRom::starting(std::span<const std::uint8_t> w, std::size_t n, std::int64_t now) {
    const std::int64_t elapsed = now - resetAtMs_;
    if (w.size() == 1 && n == 0) {
        // The second byte is tested before the window, so it may arrive after windowCloseMs as
        // long as the gap is kept.
        if (pendingSecond_ && w[0] == *pendingSecond_ && now - firstByteAtMs_ <= config_.patternGapMs) {
            const bool otp = pendingIsOtp_;
            // The OTP pattern leads to the boot loader even on a chip with an XMODEM loader.
            const bool xmodem = !otp && config_.loader == RomConfig::Loader::XmodemRom;
            takeOver(xmodem ? Owner::RomLoader : Owner::BootLoader, otp);
            return {true, Bytes{}};
        }
        // A wrong second byte drops the pending pattern, but it may itself be the first byte of a
        // new one, so it is still tested below.
        pendingSecond_.reset();
        if (elapsed >= config_.windowOpenMs && elapsed <= config_.windowCloseMs) {
            for (const auto& [pattern, otp] :
                 {std::pair{chip::kEntryPattern, false}, std::pair{chip::kOtpEntryPattern, true}}) {
                if (w[0] == pattern[0]) {
                    pendingSecond_ = pattern[1];
                    pendingIsOtp_ = otp;
                    firstByteAtMs_ = now;
                    return {true, Bytes{}};
                }
            }
        }
        // The transfer is claimed without an answer, so the application does not reply while the
        // chip is starting.
        return {true, std::nullopt};
    }
    // The same two bytes mean different things by framing: in one transfer they start the debug
    // monitor, as two single-byte transfers the loader. This way in has no opening time, only a
    // latest one.
    if (n == 0 && std::ranges::equal(w, chip::kEntryPattern) && elapsed <= config_.debugWindowMs) {
        takeOver(Owner::DebugMonitor, false);
        return {true, Bytes{}};
    }
    return {true, std::nullopt};
}

// Inverts the middle byte once to play a transmission error: in a six-byte frame byte 3 changes,
// for example from 0x0F to 0xF0. An empty frame has nothing to damage and leaves the request
// pending.
Bytes ChipRom::received(std::span<const std::uint8_t> w) {
    Bytes frame(w.begin(), w.end());
    if (damageNext_ && !frame.empty()) {
        frame[frame.size() / 2] = static_cast<std::uint8_t>(~frame[frame.size() / 2]);
        damageNext_ = false;
    }
    return frame;
}

ChipRom::Answer ChipRom::personality(std::span<const std::uint8_t> w, std::size_t n, bool spi) {
    const Bytes frame = received(w);
    bool leave = false;
    std::optional<Bytes> reply;
    switch (owner_) {
        case Owner::BootLoader:
            reply = spi ? boot_.spi(frame, n, &leave) : boot_.i2c(frame, n, &leave);
            break;
        case Owner::RomLoader:
            reply = spi ? loader_.spi(frame, n, &leave) : loader_.i2c(frame, n, &leave);
            break;
        case Owner::DebugMonitor:
            // The debug monitor works over I2C only; an SPI transfer finds it silent.
            if (!spi) {
                reply = monitor_.i2c(frame, n, &leave);
            }
            break;
        default:
            break;
    }
    // Put back after each command, so that a following read or verify sees the stuck values.
    memory_.holdStuckCells();
    // The chip is handed back after the reply is made, so the ROM still answers the command that
    // leaves it.
    if (leave) {
        handBack();
    }
    return {true, reply};
}

std::optional<Bytes> ChipRom::flashPort(std::span<const std::uint8_t> write, std::size_t readLength) {
    std::lock_guard lock(mutex_);
    settle(nowMs());
    // This port works only in flash mode, and in that mode i2c and spi stay silent.
    if (owner_ != Owner::FlashMode) {
        return std::nullopt;
    }
    auto reply = loader_.flashCommand(received(write), readLength);
    memory_.holdStuckCells();
    return reply;
}

ChipRom::Answer ChipRom::i2c(std::span<const std::uint8_t> write, std::size_t readLength) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = nowMs();
    settle(now);
    switch (owner_) {
        case Owner::Application:
            return {};
        case Owner::Unpowered:
        case Owner::HeldInReset:
        case Owner::Asleep:
        case Owner::FlashMode:
            // These states claim the transfer without an answer; an empty Answer would let the
            // application reply from a chip that is off, held or asleep.
            return {true, std::nullopt};
        case Owner::Starting:
            return starting(write, readLength, now);
        default:
            return personality(write, readLength, false);
    }
}

ChipRom::Answer ChipRom::spi(std::span<const std::uint8_t> write, std::size_t readLength) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = nowMs();
    settle(now);
    switch (owner_) {
        case Owner::Application:
            return {};
        case Owner::Unpowered:
        case Owner::HeldInReset:
        case Owner::Asleep:
        case Owner::FlashMode:
            return {true, std::nullopt};
        case Owner::Starting:
            return starting(write, readLength, now);
        default:
            return personality(write, readLength, true);
    }
}

// No value means the application has the chip and the stream is not for the ROM. false means the
// ROM has it and did not take the data, as only the boot loader accepts streams.
std::optional<bool> ChipRom::stream(std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    settle(nowMs());
    if (owner_ == Owner::Application) {
        return std::nullopt;
    }
    return owner_ == Owner::BootLoader && boot_.stream(data);
}

void ChipRom::onWorkRegisterWrite(std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    if (reg == chip::kSleepRegister && value == chip::kSleepValue) {
        settle(nowMs());
        // Only a running application can fall asleep. No bus transfer wakes the chip here: it
        // takes a reset, a power change or enter.
        if (!ignoresSleep_ && owner_ == Owner::Application) {
            owner_ = Owner::Asleep;
        }
        return;
    }
    if (reg != config_.resetRegister || ignoresResetKey_) {
        return;
    }
    // The key is two values written one after the other to the reset register. Another value there
    // disarms it, but writes to other registers in between do not.
    if (keyArmed_ && value == chip::kResetKey[1]) {
        resetAt(nowMs(), Cause::ResetKey);
        return;
    }
    // Writing the first value again keeps the key armed.
    keyArmed_ = value == chip::kResetKey[0];
}

void ChipRom::onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = nowMs();
    settle(now);
    const std::array<std::uint8_t, 3> pins{a, b, c};
    const bool released = a != 0;
    // Only a change of the reset line starts or holds the chip; repeating the same level does not
    // reset it again.
    if (released != resetLine_) {
        resetLine_ = released;
        if (powered_ && released) {
            resetAt(now, Cause::Pins);
        } else if (powered_) {
            owner_ = Owner::HeldInReset;
            pendingSecond_.reset();
        }
    } else if (owner_ == Owner::BootLoader && pins == std::array<std::uint8_t, 3>{1, 1, 1}) {
        // With the reset line already released, setting all three pins high ends the boot loader
        // and runs the application.
        handBack();
    }
    // The order matters: the tracker needs the new resetLine_ but the previous pins_, so pins_ is
    // updated last.
    trackFlashModePins(pins);
    pins_ = pins;
}

// Flash mode is entered by a pulse on the second pin while reset is held: 0,1,1 then 0,0,1 then
// 0,1,1. Repeating a state does no harm, but a different change, releasing reset or losing power
// breaks off the sequence.
void ChipRom::trackFlashModePins(const std::array<std::uint8_t, 3>& pins) {
    using Pins = std::array<std::uint8_t, 3>;
    constexpr Pins kHeld{0, 1, 1};
    constexpr Pins kPulsed{0, 0, 1};
    if (!powered_ || resetLine_ || !config_.flashMode) {
        flashModeArmed_ = false;
        return;
    }
    if (pins == kPulsed && pins_ == kHeld) {
        flashModeArmed_ = true;
    } else if (pins == kHeld && pins_ == kPulsed && flashModeArmed_) {
        flashModeArmed_ = false;
        owner_ = Owner::FlashMode;
        pendingSecond_.reset();
    } else if (pins != pins_) {
        flashModeArmed_ = false;
    }
}

void ChipRom::onPower(bool on) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = nowMs();
    settle(now);
    // A repeated power level is ignored, so switching on a running chip does not reset it.
    if (on == powered_) {
        return;
    }
    powered_ = on;
    flashModeArmed_ = false;
    if (!on) {
        owner_ = Owner::Unpowered;
        pendingSecond_.reset();
    } else if (resetLine_) {
        resetAt(now, Cause::Power);
    } else {
        // With the reset line low the chip does not start yet; its window opens when onPins sees
        // the release.
        owner_ = Owner::HeldInReset;
    }
}

void ChipRom::onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b) {
    std::lock_guard lock(mutex_);
    if (!powered_) {
        return;
    }
    // The board pulses the reset line and clocks the pattern b milliseconds later.
    if (std::ranges::equal(pattern, chip::kEntryPattern) && b <= config_.debugWindowMs) {
        takeOver(Owner::DebugMonitor, false);
    } else {
        // With another pattern, or one clocked too late, only the reset pulse has an effect and
        // the chip goes through a normal start.
        resetAt(nowMs(), Cause::Board);
    }
}

// Reading clears the flag, so each restart is reported once. settle comes first so that a window
// that has just run out counts too.
bool ChipRom::takeApplicationRestart() {
    std::lock_guard lock(mutex_);
    settle(nowMs());
    return std::exchange(restarted_, false);
}

bool ChipRom::applicationRuns() {
    std::lock_guard lock(mutex_);
    settle(nowMs());
    return owner_ == Owner::Application;
}

// ---- Scripting --------------------------------------------------------------------------------

void ChipRom::setIgnoresSleep(bool ignores) {
    std::lock_guard lock(mutex_);
    ignoresSleep_ = ignores;
}

// Asking for the owner can change it, since settle may hand the chip to the application.
ChipRom::Owner ChipRom::owner() {
    std::lock_guard lock(mutex_);
    settle(nowMs());
    return owner_;
}

RomConfig ChipRom::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// Changes the chip's kind without resetting it: the owner stays, and memory contents are kept as
// far as the new sizes reach, with added bytes as 0xFF.
void ChipRom::configure(const RomConfig& config) {
    std::lock_guard lock(mutex_);
    config_ = config;
    memory_.flash.resize(config.flashSize, 0xFF);
    memory_.info.resize(config.infoSize, 0xFF);
    boot_.setId(config.bootId);
    boot_.setUnlock(config.bootUnlock);
    boot_.setOtpIsProgramMemory(config.otpIsProgramMemory);
    // A larger area may now contain stuck addresses that lay outside it before.
    memory_.holdStuckCells();
}

// Puts the chip into a state directly, without pins, windows or patterns. otp is used only for the
// boot loader.
void ChipRom::enter(Owner owner, bool otp) {
    std::lock_guard lock(mutex_);
    switch (owner) {
        case Owner::Application:
            handBack();
            break;
        case Owner::BootLoader:
        case Owner::RomLoader:
        case Owner::DebugMonitor:
            takeOver(owner, otp);
            break;
        case Owner::Asleep:
            owner_ = Owner::Asleep;
            pendingSecond_.reset();
            break;
        case Owner::FlashMode:
            owner_ = Owner::FlashMode;
            pendingSecond_.reset();
            break;
        default:
            // The remaining states begin a normal start, as after a release of the reset line.
            resetAt(nowMs(), Cause::Pins);
            break;
    }
}

std::vector<std::uint8_t> ChipRom::flash() const {
    std::lock_guard lock(mutex_);
    return memory_.flash;
}

// Bytes that do not fit whole are dropped without a report, and stuck cells keep their values.
// setInfo and setPram work the same way.
void ChipRom::setFlash(std::size_t address, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    ChipMemory::write(memory_.flash, address, bytes);
    memory_.holdStuckCells();
}

std::vector<std::uint8_t> ChipRom::info() const {
    std::lock_guard lock(mutex_);
    return memory_.info;
}

void ChipRom::setInfo(std::size_t address, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    ChipMemory::write(memory_.info, address, bytes);
    memory_.holdStuckCells();
}

std::vector<std::uint8_t> ChipRom::otp() const {
    std::lock_guard lock(mutex_);
    // On these chips the boot loader's OTP mode writes the flash, so that is where the OTP
    // contents are.
    return config_.otpIsProgramMemory ? memory_.flash : memory_.otp;
}

std::vector<std::uint8_t> ChipRom::pram() const {
    std::lock_guard lock(mutex_);
    return memory_.pram;
}

void ChipRom::setPram(std::size_t address, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    ChipMemory::write(memory_.pram, address, bytes);
    memory_.holdStuckCells();
}

std::uint8_t ChipRom::sfr(std::uint8_t reg) const {
    std::lock_guard lock(mutex_);
    return memory_.sfr[reg];
}

void ChipRom::setSfr(std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    memory_.sfr[reg] = value;
}

std::uint16_t ChipRom::xramWord(std::uint16_t address) const {
    std::lock_guard lock(mutex_);
    // Words are aligned, so an odd address means the word it lies in: 0x1235 reads 0x1234 and
    // 0x1235. The low byte comes first.
    const std::size_t at = address & 0xFFFEu;
    return static_cast<std::uint16_t>(memory_.xram[at] | memory_.xram[at + 1] << 8);
}

// Uses the same alignment and byte order as xramWord: 0xABCD is stored as 0xCD, then 0xAB.
void ChipRom::setXramWord(std::uint16_t address, std::uint16_t value) {
    std::lock_guard lock(mutex_);
    const std::size_t at = address & 0xFFFEu;
    memory_.xram[at] = static_cast<std::uint8_t>(value);
    memory_.xram[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool ChipRom::writeEnabled() const {
    std::lock_guard lock(mutex_);
    return boot_.writeEnabled();
}

std::uint8_t ChipRom::bootChecksum() const {
    std::lock_guard lock(mutex_);
    return boot_.checksum();
}

int ChipRom::xmodemBlocksAccepted() const {
    std::lock_guard lock(mutex_);
    return loader_.blocksAccepted();
}

int ChipRom::xmodemBlocksRejected() const {
    std::lock_guard lock(mutex_);
    return loader_.blocksRejected();
}

bool ChipRom::xmodemComplete() const {
    std::lock_guard lock(mutex_);
    return loader_.downloadComplete();
}

std::vector<std::vector<std::uint8_t>> ChipRom::debugBlockWrites() const {
    std::lock_guard lock(mutex_);
    return monitor_.blockWrites();
}

// Hits the next frame that reaches a ROM program or the flash port; entry bytes and application
// transfers pass undamaged and leave it pending.
void ChipRom::damageNextFrame() {
    std::lock_guard lock(mutex_);
    damageNext_ = true;
}

void ChipRom::setIgnoresResetKey(bool ignores) {
    std::lock_guard lock(mutex_);
    ignoresResetKey_ = ignores;
    // Drops a half-written key, so that a value from before the change cannot complete it
    // afterwards.
    keyArmed_ = false;
}

void ChipRom::failBootIdReads(int count) {
    std::lock_guard lock(mutex_);
    boot_.failIdReads(count);
}

// Takes effect at once and again after later changes, until clearStuckBytes.
void ChipRom::setStuckByte(ChipMemory::Area area, std::size_t address, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    memory_.stuck.push_back({area, address, value});
    memory_.holdStuckCells();
}

// The bytes keep their last stuck value until something writes them.
void ChipRom::clearStuckBytes() {
    std::lock_guard lock(mutex_);
    memory_.stuck.clear();
}

}  // namespace sim
