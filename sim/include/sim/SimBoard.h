#pragma once

#include "sim/BusDevice.h"
#include "sim/SimDevice.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace sim {

// Error codes the simulated board puts in byte 5 of its error replies.
namespace board_error {
inline constexpr std::uint8_t kBadFrame = 0x80;        // report id, filler bytes or L wrong for the command
inline constexpr std::uint8_t kBadChecksum = 0x81;     // request checksum wrong
inline constexpr std::uint8_t kUnknownCommand = 0x82;  // no such command
inline constexpr std::uint8_t kBadArgument = 0x83;     // a value out of range
inline constexpr std::uint8_t kWrongMode = 0x84;       // not allowed in the board's present mode
}  // namespace board_error

struct BoardConfig {
    std::uint16_t vendorId = 0x10C4;
    std::uint16_t productId = 0x81B9;
    std::uint8_t firmwareMajor = 2;
    std::uint8_t firmwareMinor = 3;
    bool onRootHubPort = true;
};

// The bus settings the board keeps (commands 0x02 to 0x1B).
struct BoardSettings {
    std::uint8_t interface = 0;  // 0 I2C, 1 SPI
    std::uint8_t slaveAddress = 0x70;
    std::uint8_t i2cClock = 0;
    std::uint8_t i2cByteDelay = 0;
    std::uint16_t i2cWriteReadDelay = 100;
    std::uint8_t spiClock = 0;
    std::uint8_t spiMode = 0;
    std::uint8_t csMode = 1;
    std::uint8_t touchMode = 1;  // 0 polling, 1 trigger
    std::uint8_t touchCycle = 10;
};

struct DebugEntry {
    std::vector<std::uint8_t> pattern;
    std::uint8_t b = 0;
    std::uint8_t c = 0;
    std::uint8_t d = 0;
};

inline constexpr int kOtpAreas = 3;
inline constexpr std::size_t kOtpRowSize = 32;
inline constexpr std::size_t kOtpAreaSize = 1024;
using OtpRow = std::array<std::uint8_t, kOtpRowSize>;

// The simulated Brodix bridge board. Tests read and script its state through these calls; the
// host reaches it through the report protocol only. Its touch-ready report goes out every
// `touchCycle` milliseconds of platform::clock() in polling mode, and on each rising edge of an
// attached chip's interrupt line in trigger mode.
class SimBoard : public SimDevice {
public:
    explicit SimBoard(const BoardConfig& config = {});

    BoardSettings settings() const;
    void setSettings(const BoardSettings& settings);

    std::array<std::uint8_t, 3> pins() const;
    bool power() const;
    std::uint8_t vpp() const;
    std::array<std::uint8_t, 3> leds() const;
    std::vector<DebugEntry> debugEntries() const;

    // Erased OTP reads 0xFF. address is a byte address inside the area, a multiple of 32.
    OtpRow otpRow(int area, std::uint16_t address) const;
    void setOtpRow(int area, std::uint16_t address, const OtpRow& row);

    void setFirmwareVersion(std::uint8_t major, std::uint8_t minor);
    // True while the board runs its firmware-update loader.
    bool inUpdateMode() const;
    // The image received in the present or last update (first, middle and end packets in order).
    std::vector<std::uint8_t> receivedImage() const;
    // True once an end packet completed the received image.
    bool imageComplete() const;
    // The image the board has installed on leaving update mode (empty until an update completed).
    std::vector<std::uint8_t> installedImage() const;

    // Chips on the bus. An I2C device answers at its 8-bit slave address (as set with command 0x04).
    void attachI2c(std::uint8_t address, std::shared_ptr<BusDevice> device);
    void attachSpi(std::shared_ptr<BusDevice> device);
    void detachAll();

protected:
    std::vector<Report> handleOutputReport(const Report& report) override;
    std::optional<Report> spontaneousReport() override;
    bool wantsPolling() const override;
    void onAttachChanged(bool attached) override;

private:
    std::vector<Report> handleNormal(const Report& report);
    std::vector<Report> handleUpdateMode(const Report& report);
    std::vector<Report> handleOtp(const Report& report);
    std::vector<Report> handleDebugEntry(const Report& report);
    std::vector<Report> handleBusTransfer(const Report& report);
    std::vector<BusDevice*> busDevices() const;

    BoardSettings settings_;
    std::uint8_t fwMajor_;
    std::uint8_t fwMinor_;
    std::array<std::uint8_t, 3> pins_{1, 1, 1};
    bool power_ = false;
    std::uint8_t vpp_ = 0;
    std::array<std::uint8_t, 3> leds_{0, 0, 0};
    std::vector<DebugEntry> debugEntries_;
    std::array<std::vector<std::uint8_t>, kOtpAreas> otp_;

    enum class Mode { Normal, Update };
    Mode mode_ = Mode::Normal;
    std::optional<Mode> modeAfterReenumeration_;
    std::vector<std::uint8_t> image_;
    bool imageStarted_ = false;
    bool imageComplete_ = false;
    std::vector<std::uint8_t> installedImage_;

    std::map<std::uint8_t, std::shared_ptr<BusDevice>> i2c_;
    std::shared_ptr<BusDevice> spi_;
    bool lastInterrupt_ = false;
    std::int64_t lastPollReportMs_ = 0;
};

}  // namespace sim
