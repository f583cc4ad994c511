#pragma once

#include "sim/BusDevice.h"
#include "sim/chips/ChipRecords.h"
#include "sim/chips/ChipRom.h"
#include "sim/chips/TouchFeed.h"
#include "sim/scenario/Scenario.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The touch report layouts of the plain register map.
enum class PlainLayout {
    Tarvo,  // from register 0x00: count in bits 1-0 of byte 0, points of four bytes from byte 1
    Qindo,  // from register 0x01: gesture, count, points of six bytes (four, area, weight)
    Orvex,  // from register 0x03: ten six-byte records in 60 bytes, 0xFF after the last point
};

// A touch controller with a plain I2C register map. The first byte a transfer writes sets the
// register pointer, which persists between transfers (a read may come in a transfer of its own);
// with the length byte on (the default) the next byte is a length the chip skips; the rest is data
// stored from the pointer on. Reads return registers from the pointer on, except for the streams:
//   0x00 mode register: bits 6-4 the mode field (0 work, 1 aux, 4 factory; in factory mode 5, 6, 7
//        and 3 select further register pages), bit 7 starts a scan and reads 1 while it runs;
//        during a calibration the field reads 2;
//   0x01 row select, 0x02 command (4 calibrate, 5 store the calibration), 0x08 self-capacitance
//        scan (1 starts, reads 1 while it runs);
//   0x10 the selected raw-data row, 0xB0 the self-capacitance block, both as big-endian values
//        from the last scan, each page a further window (raw rows: page 0x50 from byte 60, 0x60
//        from 40, 0x70 from 80, 0x30 from 120; self-capacitance: page 0x50 from byte 80);
//   0xF0 debug data in, 0xFD pending debug log length, 0xFF the debug log (taken as read);
//   0xFC the reset register: the first then the second reset-key value reset the chip (its ROM,
//        boot id 0x7904, then listens for the entry patterns; see ChipRom).
// In work mode a read of more than one byte from 0x00, 0x01 or 0x03 is a touch report in the
// Tarvo, Qindo or Orvex layout, so one chip serves all three protocols. Every other register is a
// plain byte in the file of the page selected (work and aux mode use the first page's file).
// Touch reports, raw data, self-capacitance values and the debug log come from the scenario unless
// a test scripts them. Its mask ROM (rom()) sees every transfer first, and follows the reset pin
// and the supply; the application restarts in work mode on the first page whenever the ROM hands
// the chip back. In flash mode it answers at chip::rom::kFlashModeAddress through flashModePort().
// Thread-safe.
class PlainChip : public BusDevice, public std::enable_shared_from_this<PlainChip> {
public:
    static constexpr std::uint8_t kFirstPage = 0x40;

    explicit PlainChip(std::shared_ptr<const Scenario> scenario = defaultScenario());

    std::optional<std::vector<std::uint8_t>> i2cTransfer(std::span<const std::uint8_t> write,
                                                         std::size_t readLength) override;
    // Over SPI only the ROM answers; the application speaks I2C alone.
    std::vector<std::uint8_t> spiTransfer(std::span<const std::uint8_t> write,
                                          std::size_t readLength) override;
    bool spiFirmwareStream(std::span<const std::uint8_t> data) override;
    void onPins(std::uint8_t a, std::uint8_t b, std::uint8_t c) override;
    void onPower(bool on) override;
    void onDebugModeEntry(std::span<const std::uint8_t> pattern, std::uint8_t b, std::uint8_t c,
                          std::uint8_t d) override;
    // Asserted in work mode while a touch report waits to be read.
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
    void setLengthByte(bool on);
    void setResponding(bool responding);
    // Transfers for which the filter answers true are not acknowledged (and not carried out).
    using NackFilter = std::function<bool(std::span<const std::uint8_t> write, std::size_t readLength)>;
    void setNackFilter(NackFilter filter);

    std::uint8_t modeRegister() const;
    void setModeRegister(std::uint8_t value);
    // A register of a page's file; page is the mode-register value of the page (0x40 the first).
    std::uint8_t reg(std::uint8_t r, std::uint8_t page = kFirstPage) const;
    void setReg(std::uint8_t r, std::uint8_t value, std::uint8_t page = kFirstPage);
    std::uint8_t rowSelect() const;

    // A started scan (either kind) reads busy for `polls` reads and done from the last of them on;
    // nullopt: never done.
    void setScanPolls(std::optional<int> polls);
    // A started calibration reads as calibrating until the `polls`-th read of the mode register,
    // which finds the chip in work mode (or, when set, back in factory mode); nullopt: never ends.
    void setCalibrationPolls(std::optional<int> polls);
    void setCalibrationEndsInFactory(bool factory);
    int storedCalibrations() const;

    // Raw data: the rows of a scripted frame in place of the scenario's.
    void setRawFrame(std::vector<std::vector<std::uint16_t>> rows);
    void setSelfCapValues(std::vector<std::uint16_t> values);

    // Debug log bytes to be read; without any, the scenario writes a line now and then.
    void queueDebugLog(std::vector<std::uint8_t> bytes);
    std::vector<std::uint8_t> debugWrites() const;

    // Touch: scripted points in place of the scenario; each call makes one report ready.
    void setTouchPoints(std::vector<ChipPoint> points, std::uint8_t gesture = 0);
    void clearTouchPoints();
    // A report given byte for byte; the next touch reads serve these first, whatever the layout.
    void queueTouchReport(std::vector<std::uint8_t> bytes);
    void setReportIntervalMs(int ms);

    // The report of a layout for the points (Tarvo carries three at most, Qindo eleven, Orvex
    // ten); countField, when given, goes into the count bits in place of the number of points.
    static std::vector<std::uint8_t> buildReport(PlainLayout layout, const std::vector<ChipPoint>& points,
                                                 std::uint8_t gesture,
                                                 std::optional<std::uint8_t> countField = std::nullopt);

    std::vector<BusFrame> frames() const;
    void clearFrames();

private:
    static constexpr int kPages = 5;
    std::size_t pageIndex() const;
    bool workMode() const;
    void writeData(std::span<const std::uint8_t> data);
    void writeByte(std::uint8_t r, std::uint8_t value);
    std::uint8_t readByte(std::uint8_t r);
    std::uint8_t readMode();
    std::vector<std::uint8_t> read(std::size_t n);
    std::vector<std::uint8_t> rawStream(std::size_t n);
    std::vector<std::uint8_t> selfCapStream(std::size_t n);
    std::vector<std::uint8_t> debugStream(std::size_t n);
    std::vector<std::uint8_t> touchReport(PlainLayout layout, std::size_t n);
    void takeSnapshot();
    void fillDebugLog();
    // Before the application answers: a hand-back from the ROM restarts it.
    void followRestart();

    const std::shared_ptr<const Scenario> scenario_;

    mutable std::mutex mutex_;
    bool lengthByte_ = true;
    bool responding_ = true;
    NackFilter nackFilter_;
    std::uint8_t mode_ = 0;  // the mode register without its scan bit
    std::uint8_t pointer_ = 0;
    std::uint8_t rowSelect_ = 0;
    std::array<std::array<std::uint8_t, 256>, kPages> pages_{};

    std::optional<int> scanPolls_ = 2;
    bool scanning_ = false;
    bool selfScanning_ = false;
    std::optional<int> scanLeft_;
    std::optional<int> calibrationPolls_ = 4;
    bool calibrating_ = false;
    std::optional<int> calibrationLeft_;
    bool calibrationEndsInFactory_ = false;
    int storedCalibrations_ = 0;

    std::uint8_t resetRegister_ = 0;
    ChipRom rom_;

    std::vector<std::vector<std::uint16_t>> scriptedRaw_;
    std::vector<std::uint16_t> snapshot_;  // tx x rx values of the last scan
    int snapshotRx_ = 0;
    bool haveSnapshot_ = false;
    std::vector<std::uint16_t> scriptedSelfCap_;
    std::vector<std::uint16_t> selfCapSnapshot_;

    std::deque<std::uint8_t> debugLog_;
    std::vector<std::uint8_t> debugWrites_;
    std::int64_t lastDebugLineMs_ = -1000000;
    int debugLines_ = 0;

    TouchFeed touch_;
    FrameLog log_;
};

}  // namespace sim
