/*
 * Simulates a touch controller on I2C and SPI, with work, factory and calibration modes. A
 * transfer goes to the ROM model first; what that does not take is decoded by handle, which checks
 * the frame's XOR byte, touches the register maps and builds the reply from a frozen raw frame or
 * the touch source. Register writes drive the mode, and polling the mode or scan register moves
 * calibrations and scans towards their end. Bus entry points and scripting setters share this
 * state under mutex_, while the private handlers expect the lock to be held already.
 */
#include "sim/chips/FramedChip.h"
#include "sim/chips/SelfCapRegisters.h"

#include "chip/ChipConstants.h"
#include "platform/Clock.h"
#include "sim/SimWorld.h"
#include "sim/chips/FlashModePort.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::size_t kReportPoints = 10;
constexpr std::uint8_t kCorvanaLengthByte = 0x2D;

// Bits 2 and 3 of the command carry the page number, so the mask leaves them out of the
// comparison.
bool isPagedRead(std::uint8_t b) {
    return (b & 0xF3) == chip::kPagedReadCommand;
}
bool isPagedWrite(std::uint8_t b) {
    return (b & 0xF3) == chip::kPagedWriteCommand;
}

// The seed brings in bytes that belong to the check but are not in the buffer, such as the command
// that asked for a reply.
std::uint8_t xorAll(std::span<const std::uint8_t> bytes, std::uint8_t seed = 0) {
    for (std::uint8_t b : bytes) {
        seed ^= b;
    }
    return seed;
}

}  // namespace

namespace {

RomConfig romFor(FramedVariant variant) {
    RomConfig config;
    if (variant == FramedVariant::Kzt) {
        config.resetRegister = chip::kKztResetRegister;
    }
    return config;
}

}  // namespace

FramedChip::FramedChip(FramedVariant variant, std::shared_ptr<const Scenario> scenario)
    : variant_(variant), scenario_(std::move(scenario)), rom_(romFor(variant)), touch_(scenario_) {
    // The settings a chip leaves the factory with: the panel's channel counts, mid-range trims.
    const auto init = [&](std::uint8_t reg, std::uint8_t value) { factoryCell(reg) = value; };
    const int tx = scenario_ ? scenario_->config().txNum : 15;
    const int rx = scenario_ ? scenario_->config().rxNum : 10;
    // takeSnapshot reads these two counts back as the frame size, so a later write to them changes
    // the size of generated frames.
    init(0x0A, static_cast<std::uint8_t>(tx));
    init(0x0B, static_cast<std::uint8_t>(rx));
    init(0x0C, 2);
    init(0x0E, 8);
    selfCap_ = selfCapRegisterDefaults(0);
    // On the other variants 0x1A is the first cell of the channel map filled below, so the value
    // goes to 0x4E there.
    init(variant_ == FramedVariant::Kzt ? 0x1A : 0x4E, 5);
    if (variant_ != FramedVariant::Kzt) {
        for (int c = 0; c < tx; ++c) {
            init(static_cast<std::uint8_t>(0x1A + c), static_cast<std::uint8_t>(c));
            init(static_cast<std::uint8_t>(0x36 + c), 0x20);
        }
        for (int c = 0; c < rx; ++c) {
            init(static_cast<std::uint8_t>(0x52 + c), 0x20);
        }
        for (int r = 0; r < 8; ++r) {
            init(static_cast<std::uint8_t>(0x62 + r), 0x88);
            init(static_cast<std::uint8_t>(0x70 + r), 0x88);
        }
    } else {
        for (int c = 0; c < 80; ++c) {
            // The 80 channels are spread over four pages of 20. Channel 45 goes to page 2 at
            // offset 5, so its map entry is cell 0x25 of that page.
            auto& page = pages_[static_cast<std::size_t>(c / 20)];
            page[static_cast<std::size_t>(0x20 + c % 20)] = static_cast<std::uint8_t>(c);
            page[static_cast<std::size_t>(0x40 + c % 20)] = 0x20;
            page[static_cast<std::size_t>(0x60 + c % 20)] = 0x20;
            page[static_cast<std::size_t>(0x80 + c % 20)] = 0x08;
            page[static_cast<std::size_t>(0xA0 + c % 20)] = 0x08;
        }
    }
    work_[chip::kWorkModeRegister] = chip::kModeWork;
}

// ---- Bus ----------------------------------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> FramedChip::i2cTransfer(std::span<const std::uint8_t> write,
                                                                 std::size_t readLength) {
    std::lock_guard lock(mutex_);
    // An old firmware answers this read even while the boot loader owns the chip, so the case is
    // settled before the ROM model sees the frame. This early reply is logged but skips damage.
    const bool workRead = write.size() == 2 && write[0] == chip::kWorkCommand && readLength == 2;
    if (oldFirmware_ && workRead && rom_.owner() == ChipRom::Owner::BootLoader) {
        constexpr std::uint8_t kOldAnswer = 0xCD;
        const std::uint8_t seed = variant_ == FramedVariant::Velmar ? 0 : chip::kWorkCommand;
        const std::vector<std::uint8_t> reply{kOldAnswer,
                                              static_cast<std::uint8_t>(seed ^ write[1] ^ kOldAnswer)};
        log_.record(BusFrame::Bus::I2c, write, reply);
        return reply;
    }
    // A taken frame is finished even if its bytes are nullopt; the application handlers must not
    // see it again.
    auto answer = rom_.i2c(write, readLength);
    std::optional<std::vector<std::uint8_t>> reply;
    if (answer.taken) {
        reply = std::move(answer.bytes);
    } else {
        // Has to precede handle, so that the first frame after an application restart is judged in
        // work mode and not in the mode left over from before.
        followRestart();
        reply = handle(write, readLength, false);
    }
    if (reply) {
        // The host gets exactly the length it asked for: a short answer is padded with zeros, a
        // long one cut.
        reply->resize(readLength, 0);
    }
    // Damage comes after the resize so that it hits the last byte delivered, and before the log so
    // that the log shows what the host received.
    damage(reply);
    log_.record(BusFrame::Bus::I2c, write, reply);
    return reply;
}

std::vector<std::uint8_t> FramedChip::spiTransfer(std::span<const std::uint8_t> write,
                                                  std::size_t readLength) {
    std::lock_guard lock(mutex_);
    auto answer = rom_.spi(write, readLength);
    std::optional<std::vector<std::uint8_t>> reply;
    if (answer.taken) {
        reply = std::move(answer.bytes);
    } else {
        followRestart();
        reply = handle(write, readLength, true);
    }
    if (reply) {
        reply->resize(readLength, 0);
    }
    damage(reply);
    log_.record(BusFrame::Bus::Spi, write, reply);
    // Without a reply the host reads 0xFF bytes, while the log keeps the missing answer as
    // nullopt.
    return reply ? *reply : std::vector<std::uint8_t>(readLength, 0xFF);
}

// This path talks to the ROM model alone: the application's mode, the responding switch and the
// reply damage have no influence here.
std::optional<std::vector<std::uint8_t>> FramedChip::flashModeTransfer(std::span<const std::uint8_t> write,
                                                                       std::size_t readLength) {
    std::lock_guard lock(mutex_);
    auto reply = rom_.flashPort(write, readLength);
    if (reply) {
        reply->resize(readLength, 0);
    }
    log_.record(BusFrame::Bus::FlashMode, write, reply);
    return reply;
}

std::shared_ptr<BusDevice> FramedChip::flashModePort() {
    // weak_from_this gives a usable pointer only while a shared_ptr owns the chip, so a chip on
    // the stack cannot hand out a working port.
    return makeFlashModePort(weak_from_this());
}

bool FramedChip::spiFirmwareStream(std::span<const std::uint8_t> data) {
    std::lock_guard lock(mutex_);
    // The application takes no firmware streams.
    const bool taken = rom_.stream(data).value_or(false);
    log_.record(BusFrame::Bus::SpiStream, data,
                taken ? std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{}) : std::nullopt);
    return taken;
}

void FramedChip::onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    rom_.onPins(a, b, c);
}

void FramedChip::onPower(bool on) {
    rom_.onPower(on);
}

void FramedChip::onCsMode(std::uint8_t mode) {
    std::lock_guard lock(mutex_);
    // The mode is only logged; transfers do not depend on it.
    log_.record(BusFrame::Bus::ChipSelect, std::array{mode}, std::vector<std::uint8_t>{});
}

void FramedChip::onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b, std::uint8_t,
                                  std::uint8_t) {
    rom_.onDebugModeEntry(pattern, b);
}

// Brings the application state in line with a restart seen by the ROM model. Mode, ADC pages and a
// running scan are dropped; registers, snapshot and scripted data survive.
void FramedChip::followRestart() {
    if (rom_.takeApplicationRestart()) {
        mode_ = Mode::Work;
        adc_ = AdcPages{};
        scanRunning_ = false;
    }
}

// The request stays pending through refused frames and empty write replies until a reply with
// bytes arrives. In framed replies the last byte is the check, so inverting it makes the check
// fail while the data stays intact.
void FramedChip::damage(std::optional<std::vector<std::uint8_t>>& reply) {
    if (damageNext_ && reply && !reply->empty()) {
        reply->back() = static_cast<std::uint8_t>(~reply->back());
        damageNext_ = false;
    }
}

// Mode changes asked for over the bus come through here and can be switched off, in which case the
// register write is still acknowledged. setMode bypasses the switch.
void FramedChip::switchMode(Mode mode) {
    if (!modeSwitching_) {
        return;
    }
    mode_ = mode;
    if (mode == Mode::Calibration) {
        // Each entry reloads the countdown. With no poll count set, polling alone does not end the
        // calibration.
        calibrationLeft_ = calibrationPolls_;
    }
}

std::optional<std::vector<std::uint8_t>> FramedChip::handle(std::span<const std::uint8_t> w, std::size_t n,
                                                            bool spi) {
    if (!responding_) {
        return std::nullopt;
    }
    if (w.empty()) {
        // A read with nothing written: the next ADC page while the chip samples.
        if (mode_ == Mode::Factory && adc_.sampling() && n > 0) {
            return adc_.nextPage();
        }
        return std::nullopt;
    }
    const std::uint8_t command = w[0];
    // The ADC mode can be set in factory mode only; a mode that adc_ rejects is refused on the bus
    // as well.
    if (command == chip::adc::kModeCommand && w.size() == 2 && n == 0) {
        if (mode_ != Mode::Factory || !adc_.setMode(w[1])) {
            return std::nullopt;
        }
        return std::vector<std::uint8_t>{};
    }
    if (command == chip::kFactoryCommand) {
        return handleFactory(w, n, spi);
    }
    if (command == chip::kSCapWriteCommand) {
        // The last byte is the XOR of the three before it. Unlike factory writes, this one is
        // taken in any mode.
        if (w.size() != 4 || n != 0 || w[3] != (w[0] ^ w[1] ^ w[2])) {
            return std::nullopt;
        }
        selfCap_[w[1]] = w[2];
        return std::vector<std::uint8_t>{};
    }
    if (command == chip::kWorkCommand) {
        return handleWork(w, n);
    }
    if (command == chip::kRowCommand) {
        // A self-capacitance chip answers the row-0 read with its channel values (the check of a
        // block read of that length is the row read's).
        if (selfCapacitance_ && !spi && w.size() == 3 && w[2] == 0 && mode_ == Mode::Factory) {
            // The type byte is passed as the count because it enters the check in the same place;
            // row 0 adds nothing to an XOR, so the result equals the row read's check.
            return selfCapBlock(w[1], n);
        }
        // On I2C the frame length tells a two-byte block read from a three-byte row read. Over SPI
        // both have three bytes, so the chip type decides. Only row reads need factory mode.
        const bool block = spi ? selfCapacitance_ : w.size() == 2;
        if (block && w.size() == (spi ? 3u : 2u)) {
            return selfCapBlock(w[1], n);
        }
        if (!block && w.size() == 3 && mode_ == Mode::Factory) {
            // The subtraction turns the byte on the bus into the plain type number; rawRow adds
            // the offset again for the check.
            return rawRow(static_cast<std::uint8_t>(w[1] - chip::kRowTypeOffset), w[2], n);
        }
        return std::nullopt;
    }
    if (command == chip::kTouchCommand && w.size() == 1) {
        return touchReport(n);
    }
    if (variant_ == FramedVariant::Kzt && (isPagedRead(command) || isPagedWrite(command))) {
        return handlePaged(w, n);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> FramedChip::handleFactory(std::span<const std::uint8_t> w,
                                                                   std::size_t n, bool spi) {
    const bool factoryFrame = variant_ != FramedVariant::Kzt;
    if (w.size() == 4 && n == 0) {
        // Kzt refuses this frame and takes its factory writes as paged commands instead.
        if (!factoryFrame || mode_ != Mode::Factory || w[3] != (w[0] ^ w[1] ^ w[2])) {
            return std::nullopt;
        }
        // The bank is selected before anything is stored, so a refused bank number leaves the
        // factory cell untouched.
        if ((w[1] & 0x7F) == (chip::kBankRegister & 0x7F) && !banks_.select(w[2])) {
            return std::nullopt;
        }
        writeFactory(w[1] & 0x7F, w[2]);
        return std::vector<std::uint8_t>{};
    }
    if (w.size() != 2 || n != 2) {
        return std::nullopt;
    }
    std::uint8_t value = 0;
    // A self-capacitance chip's S-Cap registers from 0x80 on are read with that bit set: only the
    // mode and scan registers the scans need stay factory reads.
    const std::uint8_t factoryReg = w[1] & 0x7F;
    const bool selfCapRead =
        selfCapacitance_ && factoryReg != chip::kFactoryModeRegister && factoryReg != chip::kScanRegister;
    if (factoryFrame && (w[1] & chip::kFactoryReadBit) && !selfCapRead) {
        if (mode_ != Mode::Factory) {
            return std::nullopt;
        }
        value = readFactory(w[1] & 0x7F);
    } else {
        // The S-Cap map is indexed with the full eight bits, top bit included, and is readable in
        // any mode.
        value = selfCap_[w[1]];
    }
    // Over SPI the check always carries the read bit.
    const std::uint8_t term = spi ? static_cast<std::uint8_t>(w[1] | chip::kFactoryReadBit) : w[1];
    return std::vector<std::uint8_t>{value, static_cast<std::uint8_t>(w[0] ^ term ^ value)};
}

std::optional<std::vector<std::uint8_t>> FramedChip::handleWork(std::span<const std::uint8_t> w,
                                                                std::size_t n) {
    // In factory mode only a write of the data-mode register is taken.
    const bool dataModeWrite = w.size() == 4 && n == 0 && w[1] == chip::kDataModeRegister;
    if (mode_ == Mode::Factory && !dataModeWrite) {
        return std::nullopt;
    }
    // The Velmar variant leaves the command byte out of its check, in writes and replies alike, so
    // a zero seed is used there.
    const std::uint8_t seed = variant_ == FramedVariant::Velmar ? 0 : chip::kWorkCommand;
    if (w.size() == 4 && n == 0) {
        if (w[3] != (seed ^ w[1] ^ w[2])) {
            return std::nullopt;
        }
        const std::uint8_t reg = w[1];
        const std::uint8_t value = w[2];
        // The value is stored even if the mode switch below is refused or disabled, so work_ can
        // differ from mode_; reads of the mode register therefore go by mode_.
        work_[reg] = value;
        rom_.onWorkRegisterWrite(reg, value);
        if (reg == chip::kWorkModeRegister) {
            if (value == chip::kModeFactory) {
                // A refused switch is acknowledged like any other write and uses up one refusal.
                // With a count of 2, the first two writes have no effect on the mode and the third
                // enters factory mode.
                if (factorySwitchesRefused_ > 0) {
                    --factorySwitchesRefused_;
                } else {
                    switchMode(Mode::Factory);
                }
            } else if (value == chip::kModeCalibration) {
                switchMode(Mode::Calibration);
            } else if (value == chip::kModeWork) {
                switchMode(Mode::Work);
            }
        }
        return std::vector<std::uint8_t>{};
    }
    if (w.size() != 2 || n != 2) {
        return std::nullopt;
    }
    // Reads send the register number with an offset added; the cast wraps the subtraction to eight
    // bits.
    const auto reg = static_cast<std::uint8_t>(w[1] - chip::kWorkReadOffset);
    std::uint8_t value = work_[reg];
    if (reg == chip::kWorkModeRegister) {
        value = chip::kModeWork;
        if (mode_ == Mode::Calibration) {
            value = chip::kModeCalibration;
            // Each read of the mode register is one poll. With 3 polls set, two reads report
            // calibration and the third finds the count at zero, returns the chip to work mode and
            // reports that.
            if (calibrationLeft_ && --*calibrationLeft_ <= 0) {
                mode_ = Mode::Work;
                value = chip::kModeWork;
            }
        }
    }
    return std::vector<std::uint8_t>{value, static_cast<std::uint8_t>(seed ^ w[1] ^ value)};
}

std::optional<std::vector<std::uint8_t>> FramedChip::handlePaged(std::span<const std::uint8_t> w,
                                                                 std::size_t n) {
    if (mode_ != Mode::Factory) {
        return std::nullopt;
    }
    const auto page = static_cast<std::uint8_t>((w[0] >> 2) & 3);
    if (isPagedWrite(w[0]) && w.size() == 4 && n == 0) {
        if (w[3] != (w[0] ^ w[1] ^ w[2])) {
            return std::nullopt;
        }
        // Page 0 holds the registers with effects, such as mode and scan, so it goes through
        // writeFactory and readFactory. Pages 1 to 3 are plain storage.
        if (page == 0) {
            writeFactory(w[1], w[2]);
        } else {
            pages_[page][w[1]] = w[2];
        }
        return std::vector<std::uint8_t>{};
    }
    if (isPagedRead(w[0]) && w.size() == 2 && n == 2) {
        const std::uint8_t value = page == 0 ? readFactory(w[1]) : pages_[page][w[1]];
        return std::vector<std::uint8_t>{value, static_cast<std::uint8_t>(w[0] ^ w[1] ^ value)};
    }
    return std::nullopt;
}

// ---- Registers with effects ---------------------------------------------------------------------

std::uint8_t& FramedChip::factoryCell(std::uint8_t reg) {
    return variant_ == FramedVariant::Kzt ? pages_[0][reg] : factory_[reg & 0x7F];
}

void FramedChip::writeFactory(std::uint8_t reg, std::uint8_t value) {
    // A write claimed by the bank model ends here: it reaches neither the plain cell nor the
    // effects below.
    if (variant_ != FramedVariant::Kzt && banks_.write(reg, value)) {
        return;
    }
    factoryCell(reg) = value;
    if (reg == chip::kFactoryModeRegister) {
        if (value == chip::kModeWork) {
            switchMode(Mode::Work);
        } else if (value == chip::kModeCalibration) {
            switchMode(Mode::Calibration);
        }
    } else if (reg == chip::kScanRegister && value != 0) {
        ++scans_;
        scanRunning_ = true;
        scanFlag_ = value;
        scanLeft_ = scanPolls_;
        takeSnapshot();
        adc_.restart();
    } else if (reg == chip::kStoreCalibrationRegister && value == 0) {
        ++storedCalibrations_;
    }
}

// Reading can change state, because each read of the scan register counts as a poll. Both callers
// let only factory mode through, which is why the mode register has a fixed answer here.
std::uint8_t FramedChip::readFactory(std::uint8_t reg) {
    if (const auto banked = variant_ != FramedVariant::Kzt ? banks_.read(reg) : std::nullopt) {
        return *banked;
    }
    if (reg == chip::kFactoryModeRegister) {
        return chip::kModeFactory;
    }
    if (reg == chip::kScanRegister) {
        if (!scanRunning_) {
            return 0;
        }
        // While the scan runs, the host reads back the value that started it. With 2 polls set,
        // the first read returns that value and the second 0. With no count set, polling does not
        // end the scan.
        if (scanLeft_ && --*scanLeft_ <= 0) {
            scanRunning_ = false;
            return 0;
        }
        return scanFlag_;
    }
    return factoryCell(reg);
}

// ---- Raw data -----------------------------------------------------------------------------------

void FramedChip::snapshotRows(const RawRows& rows) {
    snapshotTx_ = static_cast<int>(rows.size());
    snapshotRx_ = 0;
    for (const auto& row : rows) {
        snapshotRx_ = std::max(snapshotRx_, static_cast<int>(row.size()));
    }
    snapshot_.assign(static_cast<std::size_t>(snapshotTx_ * snapshotRx_), 0);
    for (int t = 0; t < snapshotTx_; ++t) {
        std::copy(rows[static_cast<std::size_t>(t)].begin(), rows[static_cast<std::size_t>(t)].end(),
                  snapshot_.begin() + t * snapshotRx_);
    }
    // The frame is its own baseline, so difference reads of scripted data give 0.
    snapshotBase_ = snapshot_;
}

// Sources are tried in a fixed order: a queued frame, used once, then the scripted frame, used for
// every scan, then the calibration panel, the scenario and at last zeros.
void FramedChip::takeSnapshot() {
    if (!queuedRaw_.empty()) {
        snapshotRows(queuedRaw_.front());
        queuedRaw_.pop_front();
        return;
    }
    if (!scriptedRaw_.empty()) {
        snapshotRows(scriptedRaw_);
        return;
    }
    // The size has to be set before the panel branch, because calibrationTrims reads it from these
    // members.
    snapshotTx_ = factoryCell(0x0A);
    snapshotRx_ = factoryCell(0x0B);
    if (calibrationPanel_) {
        snapshot_ = calibrationPanel_->rawFrame(calibrationTrims(), snapshotTx_, snapshotRx_);
        snapshotBase_ = snapshot_;
    } else if (scenario_) {
        snapshot_ = scenario_->rawFrame(platform::clock().nowMs(), snapshotTx_, snapshotRx_);
        snapshotBase_ = scenario_->baselineFrame(snapshotTx_, snapshotRx_);
    } else {
        snapshot_.assign(static_cast<std::size_t>(snapshotTx_ * snapshotRx_), 0);
        snapshotBase_ = snapshot_;
    }
}

std::optional<std::vector<std::uint8_t>> FramedChip::rawRow(std::uint8_t type, std::uint8_t row,
                                                            std::size_t n) {
    // A frame without a read length is acknowledged before the failure test, so only the data read
    // of a failing row is refused.
    if (n == 0) {
        return std::vector<std::uint8_t>{};
    }
    if (failScan_ == scans_ && row == failRow_) {
        return std::nullopt;
    }
    // Lets rows be read before any scan was started. An existing snapshot is kept.
    if (snapshot_.empty() && snapshotTx_ == 0) {
        takeSnapshot();
    }
    std::vector<std::uint8_t> out(n, 0);
    // Values take two bytes each, high byte first, and the last byte is the check. A read of 21
    // bytes holds 10 values; one of 22 holds 10 as well and a zero byte before the check.
    const std::size_t values = (n - 1) / 2;
    for (std::size_t c = 0; c < values; ++c) {
        std::uint16_t v = 0;
        // Cells outside the snapshot read as 0 and do not refuse the row, so a host may ask for
        // more columns than the frame has.
        if (row < snapshotTx_ && c < static_cast<std::size_t>(snapshotRx_)) {
            const std::size_t i = static_cast<std::size_t>(row * snapshotRx_) + c;
            const int raw = snapshot_[i];
            const int base = snapshotBase_[i];
            // Type 1 is the baseline and type 2 the rise above it, cut off at 0; other types give
            // the raw value. Raw 90 over base 100 is 0 for type 2, not a wrapped 65526.
            v = static_cast<std::uint16_t>(type == 1 ? base : type == 2 ? std::max(raw - base, 0) : raw);
        }
        out[2 * c] = static_cast<std::uint8_t>(v >> 8);
        out[2 * c + 1] = static_cast<std::uint8_t>(v);
    }
    // The check covers the three request bytes as well, so a reply to a different row or type does
    // not pass.
    const std::uint8_t head =
        chip::kRowCommand ^ static_cast<std::uint8_t>(type + chip::kRowTypeOffset) ^ row;
    out[n - 1] = xorAll(std::span(out).first(n - 1), head);
    return out;
}

// The read length alone sets how many values are sent; count only enters the check. Scripted
// values win over the scenario, and missing ones are sent as zeros.
std::optional<std::vector<std::uint8_t>> FramedChip::selfCapBlock(std::uint8_t count, std::size_t n) {
    if (n == 0) {
        return std::vector<std::uint8_t>{};
    }
    const std::size_t values = (n - 1) / 2;
    std::vector<std::uint16_t> source = scriptedSelfCap_;
    if (source.empty() && scenario_) {
        source = scenario_->selfCapFrame(platform::clock().nowMs(), static_cast<int>(values));
    }
    std::vector<std::uint8_t> out(n, 0);
    for (std::size_t k = 0; k < values && k < source.size(); ++k) {
        out[2 * k] = static_cast<std::uint8_t>(source[k] >> 8);
        out[2 * k + 1] = static_cast<std::uint8_t>(source[k]);
    }
    out[n - 1] = xorAll(std::span(out).first(n - 1), static_cast<std::uint8_t>(chip::kRowCommand ^ count));
    return out;
}

// ---- Touch reports ------------------------------------------------------------------------------

std::vector<std::uint8_t> FramedChip::buildReport(FramedVariant variant, const std::vector<ChipPoint>& points,
                                                  std::uint8_t gesture,
                                                  std::optional<std::uint8_t> countField) {
    const std::size_t stride = variant == FramedVariant::Kzt ? 6 : 4;
    const std::size_t placed = std::min(points.size(), kReportPoints);
    // Kzt reports grow with the number of points: two points take 6 + 6 * 2 = 18 bytes. The other
    // variants have a fixed length, and unused point slots stay zero.
    const std::size_t length = variant == FramedVariant::Kzt ? 6 + stride * placed : kCorvanaReportLength;
    std::vector<std::uint8_t> r(length, 0);
    r[0] = chip::kReportHeader;
    r[1] = chip::kReportHeader;
    r[2] = variant == FramedVariant::Velmar ? chip::kVelmarReportTag
           : variant == FramedVariant::Kzt  ? static_cast<std::uint8_t>(length)
                                            : kCorvanaLengthByte;
    // The count is not limited to the points placed: twelve points give a count of 12 with ten in
    // the report. countField can replace it to build a report whose count disagrees with its data.
    r[3] = static_cast<std::uint8_t>(countField.value_or(static_cast<std::uint8_t>(points.size())) & 0x0F);
    r[4] = gesture;
    for (std::size_t i = 0; i < placed; ++i) {
        const ChipPoint& p = points[i];
        std::uint8_t* b = r.data() + 5 + stride * i;
        // Velmar has ten bits of x and puts four bits of extra above them; the others have twelve
        // bits of x. With event 1, x 0x2A5 and extra 3, Velmar sends 0x4E 0xA5 and the others 0x42
        // 0xA5.
        const std::uint8_t xHigh =
            variant == FramedVariant::Velmar
                ? static_cast<std::uint8_t>((p.extra & 0x0F) << 2 | ((p.x >> 8) & 0x03))
                : static_cast<std::uint8_t>((p.x >> 8) & 0x0F);
        b[0] = static_cast<std::uint8_t>(p.event << 6 | xHigh);
        b[1] = static_cast<std::uint8_t>(p.x);
        // One byte carries the id in its upper half and the top four bits of y in its lower half,
        // which limits y to twelve bits.
        b[2] = static_cast<std::uint8_t>(p.id << 4 | ((p.y >> 8) & 0x0F));
        b[3] = static_cast<std::uint8_t>(p.y);
        if (stride == 6) {
            b[4] = p.area;
            b[5] = p.weight;
        }
    }
    r[length - 1] = xorAll(std::span(r).first(length - 1));
    return r;
}

std::optional<std::vector<std::uint8_t>> FramedChip::touchReport(std::size_t n) {
    if (mode_ != Mode::Work) {
        return std::nullopt;
    }
    // The builder is handed to the touch source, which decides what is due, so the variant's
    // report layout stays out of that source.
    std::vector<std::uint8_t> report =
        touch_.next([this](const std::vector<ChipPoint>& points, std::uint8_t gesture) {
            return buildReport(variant_, points, gesture);
        });
    // A host that reads fewer bytes than the report holds loses its tail, including the check at
    // the end.
    report.resize(n, 0);
    return report;
}

bool FramedChip::interruptAsserted() {
    std::lock_guard lock(mutex_);
    // The line stays quiet until the application runs. The restart is followed up here too,
    // because the host may watch the line before it sends any frame, and mode_ would still be the
    // old one.
    if (!rom_.applicationRuns()) {
        return false;
    }
    followRestart();
    return responding_ && mode_ == Mode::Work && touch_.ready();
}

std::optional<std::int64_t> FramedChip::nextInterruptCheckMs() {
    std::lock_guard lock(mutex_);
    return touch_.nextReadyMs();
}

// ---- Scripting ----------------------------------------------------------------------------------

FramedChip::Mode FramedChip::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

// Sets the mode directly, even when switching over the bus is off, and loads the same calibration
// countdown as switchMode.
void FramedChip::setMode(Mode mode) {
    {
        std::lock_guard lock(mutex_);
        mode_ = mode;
        if (mode == Mode::Calibration) {
            calibrationLeft_ = calibrationPolls_;
        }
    }
    // Called after the inner scope has released mutex_, so a woken reader that turns to the chip
    // at once does not have to wait for this thread.
    world().wakeReaders();
}

void FramedChip::setResponding(bool responding) {
    {
        std::lock_guard lock(mutex_);
        // Silences only the application's handlers; frames taken by the ROM model are still
        // answered.
        responding_ = responding;
    }
    world().wakeReaders();
}

std::uint8_t FramedChip::factoryRegister(std::uint8_t reg) const {
    std::lock_guard lock(mutex_);
    // Repeats the choice made in factoryCell, which is not const. It returns the stored cell
    // without counting a poll or asking the bank model.
    return variant_ == FramedVariant::Kzt ? pages_[0][reg] : factory_[reg & 0x7F];
}

void FramedChip::setModeSwitching(bool enabled) {
    std::lock_guard lock(mutex_);
    modeSwitching_ = enabled;
}

// Replaces whatever count is left; it does not add to it.
void FramedChip::refuseFactorySwitches(int count) {
    std::lock_guard lock(mutex_);
    factorySwitchesRefused_ = count;
}

void FramedChip::damageNextReply() {
    std::lock_guard lock(mutex_);
    damageNext_ = true;
}

void FramedChip::setOldFirmware(bool old) {
    std::lock_guard lock(mutex_);
    oldFirmware_ = old;
}

void FramedChip::setFactoryRegister(std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    // Stores the value without effects: writing the scan or mode register this way starts no scan
    // and changes no mode.
    factoryCell(reg) = value;
}

std::uint8_t FramedChip::pagedRegister(std::uint8_t page, std::uint8_t reg) const {
    std::lock_guard lock(mutex_);
    // The mask keeps the index within the four pages, so page 5 means page 1.
    return pages_[page & 3][reg];
}

void FramedChip::setPagedRegister(std::uint8_t page, std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    pages_[page & 3][reg] = value;
}

std::uint8_t FramedChip::workRegister(std::uint8_t reg) const {
    std::lock_guard lock(mutex_);
    return work_[reg];
}

void FramedChip::setWorkRegister(std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    work_[reg] = value;
}

std::uint8_t FramedChip::selfCapRegister(std::uint8_t reg) const {
    std::lock_guard lock(mutex_);
    return selfCap_[reg];
}

void FramedChip::setSelfCapRegister(std::uint8_t reg, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    selfCap_[reg] = value;
}

void FramedChip::setScanPolls(std::optional<int> polls) {
    std::lock_guard lock(mutex_);
    // Copied when a scan starts, so a scan already running keeps its old countdown.
    scanPolls_ = polls;
}

void FramedChip::setCalibrationPolls(std::optional<int> polls) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next entry into calibration.
    calibrationPolls_ = polls;
}

int FramedChip::storedCalibrations() const {
    std::lock_guard lock(mutex_);
    return storedCalibrations_;
}

void FramedChip::setRawFrame(std::vector<std::vector<std::uint16_t>> rows) {
    std::lock_guard lock(mutex_);
    scriptedRaw_ = std::move(rows);
    // The frame replaces the snapshot at once, so rows can be read without a new scan; the stored
    // copy serves the scans that follow.
    snapshotRows(scriptedRaw_);
}

void FramedChip::queueRawFrames(std::vector<RawRows> frames) {
    std::lock_guard lock(mutex_);
    for (auto& frame : frames) {
        queuedRaw_.push_back(std::move(frame));
    }
}

// A count of 0 means the scan already started and 1 the next one: after 4 scans, 1 makes the row
// fail during scan 5 and work again from scan 6.
void FramedChip::failRawRow(int scansFromNow, std::uint8_t row) {
    std::lock_guard lock(mutex_);
    failScan_ = scans_ + scansFromNow;
    failRow_ = row;
}

int FramedChip::scansStarted() const {
    std::lock_guard lock(mutex_);
    return scans_;
}

bool FramedChip::adcSampling() const {
    std::lock_guard lock(mutex_);
    return mode_ == Mode::Factory && adc_.sampling();
}

void FramedChip::scriptAdc(const std::function<void(AdcPages&)>& script) {
    std::lock_guard lock(mutex_);
    // The script runs with mutex_ held, so transfers from other threads wait until it returns.
    script(adc_);
}

void FramedChip::clearRawFrame() {
    std::lock_guard lock(mutex_);
    scriptedRaw_.clear();
    snapshot_.clear();
    // An empty snapshot with zero rows makes the next row read take a fresh one. Queued frames are
    // kept and are used first.
    snapshotTx_ = 0;
}

void FramedChip::setCalibrationPanel(std::shared_ptr<const CalibrationPanel> panel) {
    std::lock_guard lock(mutex_);
    calibrationPanel_ = std::move(panel);
}

// Reads the trims live from the registers, so values the host wrote show up in the next panel
// frame. The caller holds mutex_ and has set the snapshot size.
PanelTrims FramedChip::calibrationTrims() {
    if (variant_ == FramedVariant::Kzt) {
        return CalibrationPanel::pagedTrims(
            [this](std::uint8_t page, std::uint8_t reg) { return pages_[page & 3][reg]; }, snapshotTx_,
            snapshotRx_);
    }
    return CalibrationPanel::plainTrims([this](std::uint8_t reg) { return factoryCell(reg); }, snapshotTx_,
                                        snapshotRx_);
}

void FramedChip::setSelfCapacitance(bool on) {
    std::lock_guard lock(mutex_);
    selfCapacitance_ = on;
}

void FramedChip::setSelfCapVariant(int variant) {
    std::lock_guard lock(mutex_);
    // Replaces the whole map, so registers written earlier are lost.
    selfCap_ = selfCapRegisterDefaults(variant);
}

void FramedChip::setSelfCapValues(std::vector<std::uint16_t> values) {
    std::lock_guard lock(mutex_);
    // An empty vector hands the values back to the scenario.
    scriptedSelfCap_ = std::move(values);
}

void FramedChip::setTouchPoints(std::vector<ChipPoint> points, std::uint8_t gesture) {
    {
        std::lock_guard lock(mutex_);
        touch_.script(std::move(points), gesture);
    }
    world().wakeReaders();
}

void FramedChip::clearTouchPoints() {
    {
        std::lock_guard lock(mutex_);
        touch_.clearScript();
    }
    world().wakeReaders();
}

void FramedChip::queueTouchReport(std::vector<std::uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        touch_.queue(std::move(bytes));
    }
    world().wakeReaders();
}

void FramedChip::setReportIntervalMs(int ms) {
    {
        std::lock_guard lock(mutex_);
        touch_.setIntervalMs(ms);
    }
    // A new interval can move the time of the next report, so waiting readers have to look again.
    world().wakeReaders();
}

// Returned by value, so the caller's list stays unchanged while further transfers are logged.
std::vector<BusFrame> FramedChip::frames() const {
    std::lock_guard lock(mutex_);
    return log_.frames();
}

void FramedChip::clearFrames() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

}  // namespace sim
