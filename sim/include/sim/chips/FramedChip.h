#pragma once

#include "sim/BusDevice.h"
#include "sim/chips/AdcPages.h"
#include "sim/chips/CalibrationPanel.h"
#include "sim/chips/ChipRecords.h"
#include "sim/chips/ChipRom.h"
#include "sim/chips/RegisterBanks.h"
#include "sim/chips/TouchFeed.h"
#include "sim/scenario/Scenario.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// Which command set and touch report a framed chip speaks.
enum class FramedVariant {
    Corvana,  // factory frames 0xF3, work frames 0xFC checked with the command, 46-byte report
    Velmar,   // as Corvana, work frames checked without the command, tagged report, 10-bit X
    Kzt,      // paged frames 0xE3/0xC3 for four register pages, Corvana work frames, sized report
};

// A touch controller with framed registers, on I2C (at the address the board attaches it to) or
// SPI. It keeps a mode (work, factory, calibration) and answers only the frames of that mode:
// factory (or, for Kzt, paged) frames in factory mode, work frames in work and calibration mode
// (and, in factory mode too, a write of the data-mode register), touch reports in work mode; frames
// with a wrong check byte or of another mode are not answered.
// Raw-data rows, self-capacitance blocks and touch reports come from the scenario unless a test
// scripts them. In factory mode it also has the ADC test mode (see AdcPages).
//
// Its mask ROM (rom()) sees every transfer first: after a reset (the reset key written to the
// family's reset register, the reset pin released, the supply switched on) the boot loader, the
// ROM loader or the debug monitor may take over; the application answers again, in work mode,
// once the ROM hands the chip back. In flash mode it answers at chip::rom::kFlashModeAddress
// through flashModePort(). Thread-safe: tests script it while the board calls it.
class FramedChip : public BusDevice, public std::enable_shared_from_this<FramedChip> {
public:
    enum class Mode : std::uint8_t { Work = 1, Factory = 3, Calibration = 4 };
    // The length of a Corvana (and Velmar) touch report; a Kzt report is sized by its points.
    static constexpr std::size_t kCorvanaReportLength = 46;

    explicit FramedChip(FramedVariant variant, std::shared_ptr<const Scenario> scenario = defaultScenario());

    FramedVariant variant() const { return variant_; }

    std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                         std::size_t readLength) override;
    std::vector<std::uint8_t> spiTransfer(std::span<const std::uint8_t> write,
                                          std::size_t readLength) override;
    bool spiFirmwareStream(std::span<const std::uint8_t> data) override;
    void onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) override;
    void onPower(bool on) override;
    void onCsMode(std::uint8_t mode) override;
    void onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b, std::uint8_t c,
                          std::uint8_t d) override;
    // Asserted while a touch report waits to be read.
    bool interruptAsserted() override;
    std::optional<std::int64_t> nextInterruptCheckMs() override;

    // The chip's ROM side: its boot loader, ROM loader and debug monitor, and their memory.
    ChipRom& rom() { return rom_; }

    // One transfer to the flash-mode address (logged as BusFrame::Bus::FlashMode).
    std::optional<std::vector<std::uint8_t>> flashModeTransfer(std::span<const std::uint8_t> write,
                                                               std::size_t readLength);
    // The device to attach at chip::rom::kFlashModeAddress (for a chip made with make_shared).
    std::shared_ptr<BusDevice> flashModePort();

    // ---- Scripting --------------------------------------------------------------------------
    Mode mode() const;
    void setMode(Mode mode);
    // A chip that answers nothing (NACK on I2C, 0xFF on SPI).
    void setResponding(bool responding);
    // A chip that accepts mode writes but stays in its mode.
    void setModeSwitching(bool enabled);
    // The next `count` writes that would switch the chip into factory mode are taken but leave it
    // in its mode (a chip that comes round only on a later try).
    void refuseFactorySwitches(int count);
    // The last byte of the next reply that carries bytes is inverted (a damaged check byte).
    void damageNextReply();
    // An old firmware: its boot loader answers every work-mode register read with 0xCD.
    void setOldFirmware(bool old);

    // Factory registers (7-bit numbers; for Kzt the registers of page 0).
    std::uint8_t factoryRegister(std::uint8_t reg) const;
    void setFactoryRegister(std::uint8_t reg, std::uint8_t value);
    // Kzt register pages 0 to 3.
    std::uint8_t pagedRegister(std::uint8_t page, std::uint8_t reg) const;
    void setPagedRegister(std::uint8_t page, std::uint8_t reg, std::uint8_t value);
    std::uint8_t workRegister(std::uint8_t reg) const;
    void setWorkRegister(std::uint8_t reg, std::uint8_t value);
    std::uint8_t selfCapRegister(std::uint8_t reg) const;
    void setSelfCapRegister(std::uint8_t reg, std::uint8_t value);
    // The Rx-trim banks behind the bank select register (RegisterBanks; not for Kzt): bank 0 is the
    // factory register file itself. The next `count` selects of `bank` are refused (< 0: all).
    std::uint8_t bankRegister(std::uint8_t bank, std::uint8_t reg) const;
    void setBankRegister(std::uint8_t bank, std::uint8_t reg, std::uint8_t value);
    std::uint8_t selectedBank() const;
    void refuseBankSelects(std::uint8_t bank, int count);

    // A started scan reads busy for `polls` reads of the scan register and 0 from the last of
    // them on; nullopt: the scan never finishes.
    void setScanPolls(std::optional<int> polls);
    // A started calibration answers the work mode register with 4 until the `polls`-th read, which
    // finds 1 (the chip is back in work mode); nullopt: it never finishes.
    void setCalibrationPolls(std::optional<int> polls);
    // Writes of 0 to factory register 0 (the calibration result stored).
    int storedCalibrations() const;

    // Raw data: the rows of a scripted frame (one per Tx channel) in place of the scenario's.
    void setRawFrame(std::vector<std::vector<std::uint16_t>> rows);
    void clearRawFrame();
    // Frames handed out one per scan, in order, ahead of the scripted frame or the scenario's.
    using RawRows = std::vector<std::vector<std::uint16_t>>;
    void queueRawFrames(std::vector<RawRows> frames);
    // The read of `row` in the scansFromNow-th scan from now (1: the next one) is not answered.
    void failRawRow(int scansFromNow, std::uint8_t row);
    // Scans started since the chip was made.
    int scansStarted() const;
    // A panel that answers the trims (see CalibrationPanel) serves the scans in place of the
    // scenario; nullptr (the default) takes it away.
    void setCalibrationPanel(std::shared_ptr<const CalibrationPanel> panel);
    // The ADC test mode: true while a read with nothing written gets the next page; script runs
    // under the chip's lock (to set the pages' faults).
    bool adcSampling() const;
    void scriptAdc(const std::function<void(AdcPages&)>& script);
    // Self-capacitance: 0xF5 frames are block reads rather than raw rows (on SPI both are three
    // bytes long), and scripted block values in place of the scenario's.
    void setSelfCapacitance(bool on);
    void setSelfCapValues(std::vector<std::uint16_t> values);
    // The S-Cap registers as a chip of self-capacitance variant 0 or 1 leaves the factory
    // (SelfCapRegisters.h); a new chip has variant 0's.
    void setSelfCapVariant(int variant);

    // Touch: scripted points in place of the scenario; each call makes one report ready.
    void setTouchPoints(std::vector<ChipPoint> points, std::uint8_t gesture = 0);
    void clearTouchPoints();
    // A report given byte for byte (a damaged one, say); the next touch reads serve these first.
    void queueTouchReport(std::vector<std::uint8_t> bytes);
    // Milliseconds between scenario reports while fingers are down.
    void setReportIntervalMs(int ms);

    // The touch report this variant sends for the points; countField, when given, goes into the
    // count bits in place of the number of points.
    static std::vector<std::uint8_t> buildReport(FramedVariant variant, const std::vector<ChipPoint>& points,
                                                 std::uint8_t gesture,
                                                 std::optional<std::uint8_t> countField = std::nullopt);

    std::vector<BusFrame> frames() const;
    void clearFrames();

private:
    std::optional<std::vector<std::uint8_t>> handle(std::span<const std::uint8_t> w, std::size_t n, bool spi);
    std::optional<std::vector<std::uint8_t>> handleFactory(std::span<const std::uint8_t> w, std::size_t n,
                                                           bool spi);
    std::optional<std::vector<std::uint8_t>> handleWork(std::span<const std::uint8_t> w, std::size_t n);
    std::optional<std::vector<std::uint8_t>> handlePaged(std::span<const std::uint8_t> w, std::size_t n);
    std::optional<std::vector<std::uint8_t>> rawRow(std::uint8_t type, std::uint8_t row, std::size_t n);
    std::optional<std::vector<std::uint8_t>> selfCapBlock(std::uint8_t count, std::size_t n);
    std::optional<std::vector<std::uint8_t>> touchReport(std::size_t n);
    void writeFactory(std::uint8_t reg, std::uint8_t value);
    std::uint8_t readFactory(std::uint8_t reg);
    std::uint8_t& factoryCell(std::uint8_t reg);
    void takeSnapshot();
    PanelTrims calibrationTrims();
    void snapshotRows(const RawRows& rows);
    void switchMode(Mode mode);
    void damage(std::optional<std::vector<std::uint8_t>>& reply);
    // Before the application answers: a restart since the last transfer puts it back in work mode.
    void followRestart();

    const FramedVariant variant_;
    const std::shared_ptr<const Scenario> scenario_;
    ChipRom rom_;

    mutable std::mutex mutex_;
    Mode mode_ = Mode::Work;
    bool responding_ = true;
    bool modeSwitching_ = true;
    int factorySwitchesRefused_ = 0;
    bool damageNext_ = false;
    bool oldFirmware_ = false;
    std::array<std::uint8_t, 128> factory_{};
    std::array<std::array<std::uint8_t, 256>, 4> pages_{};
    std::array<std::uint8_t, 256> work_{};
    std::array<std::uint8_t, 256> selfCap_{};

    std::optional<int> scanPolls_ = 2;
    std::optional<int> scanLeft_;  // set while a scan runs
    bool scanRunning_ = false;
    std::uint8_t scanFlag_ = 0;
    std::optional<int> calibrationPolls_ = 4;
    std::optional<int> calibrationLeft_;
    int storedCalibrations_ = 0;
    AdcPages adc_;
    RegisterBanks banks_;

    std::shared_ptr<const CalibrationPanel> calibrationPanel_;
    std::vector<std::vector<std::uint16_t>> scriptedRaw_;
    std::deque<RawRows> queuedRaw_;
    int scans_ = 0;
    std::optional<int> failScan_;
    std::uint8_t failRow_ = 0;
    std::vector<std::uint16_t> snapshot_;  // raw counts of the last scan, tx x rx
    std::vector<std::uint16_t> snapshotBase_;
    int snapshotTx_ = 0;
    int snapshotRx_ = 0;
    bool selfCapacitance_ = false;
    std::vector<std::uint16_t> scriptedSelfCap_;

    TouchFeed touch_;
    FrameLog log_;
};

}  // namespace sim
