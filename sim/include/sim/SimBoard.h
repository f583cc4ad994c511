#pragma once

#include "hidbridge/CommStatus.h"
#include "sim/BusDevice.h"
#include "sim/SimDevice.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

// Error codes the simulated board puts in byte 5 of its error replies. The bridge passes them up as
// statuses: the first two are the named ones ("IIC Write Error!", "IIC Read Error!"), the others
// lie beyond the named statuses.
namespace board_error {
// The addressed I2C chip did not acknowledge: on the write phase of a transfer (or its only phase
// when it writes), and on the read phase of a transfer that only reads.
inline constexpr std::uint8_t kI2cWriteNack = comm_status::kIicWriteError;
inline constexpr std::uint8_t kI2cReadNack = comm_status::kIicReadError;
inline constexpr std::uint8_t kBadFrame = 0x80;        // report id, filler bytes or L wrong for the command
inline constexpr std::uint8_t kBadChecksum = 0x81;     // request checksum wrong
inline constexpr std::uint8_t kUnknownCommand = 0x82;  // no such command
inline constexpr std::uint8_t kBadArgument = 0x83;     // a value out of range
inline constexpr std::uint8_t kWrongMode = 0x84;       // not allowed in the board's present mode
inline constexpr std::uint8_t kStreamRefused = 0x85;   // the SPI device refused a firmware stream
inline constexpr std::uint8_t kOtpProgrammed = 0x86;   // the OTP chunk was programmed before
}  // namespace board_error

struct BoardConfig {
    std::uint16_t vendorId = 0x10C4;
    std::uint16_t productId = 0x81B9;
    // The board reports its major version with bit 7 set; the workbench shows 2.3.
    std::uint8_t firmwareMajor = 0x82;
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

// One command that set the chip-control pins or the panel supply, with the board's state after it
// and the moment of platform::clock() it came.
struct PinChange {
    enum class Command { Pins, Power };
    std::int64_t atMs = 0;
    Command command = Command::Pins;
    std::array<std::uint8_t, 3> pins{};
    bool power = false;
};

// The board's one-time-programmable memory: 20 KB in chunks of 32 bytes.
inline constexpr std::size_t kOtpChunkSize = 32;
inline constexpr std::size_t kOtpSize = 20480;
using OtpChunk = std::array<std::uint8_t, kOtpChunkSize>;

// The simulated Brodix bridge board. Tests read and script its state through these calls; the
// host reaches it through the report protocol only. Its touch-ready report goes out every
// `touchCycle` milliseconds of platform::clock() in polling mode, and on each rising edge of an
// attached chip's interrupt line in trigger mode.
//
// Bus transfers (commands 0x20 SPI, 0x21 I2C, 0x23 I2C with fixed-format replies) arrive as a first
// report (byte 5 = 0: write length, read length, up to 53 data bytes) and continuations (byte 5 = 1,
// up to 57 data bytes each); the board answers once all write data are in. 0x20 and 0x21 are answered
// by ceil(read length / 57) echo replies (one when nothing is read), byte 5 = 0 then 1, the data from
// byte 6. 0x23 carries the caller's extra byte in place of the read length's low byte; the board
// reads whole 60-byte blocks, max(1, ceil(length / 60)) of them, and sends each as a fixed-format
// reply. An I2C transfer goes to the chip attached at the board's slave address; with none there,
// or when the chip does not acknowledge, the board answers with one error reply, kI2cWriteNack or
// kI2cReadNack. The firmware stream (0x22: length, then up to 55 data bytes; continuations as
// above) is taken only in chip-select mode 0 and goes to the SPI device's stream hook; it is
// answered by one echo. Another command in the middle of a transfer abandons it. A transfer that a
// Fault::failTransfer of the board's fault plan hits never reaches the chip: the board answers as
// for a chip that did not acknowledge (kStreamRefused for a firmware stream).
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
    // The pin and supply commands since the board was made or the log cleared, in order; the
    // newest kPinLogCap at most.
    static constexpr std::size_t kPinLogCap = 65536;
    std::vector<PinChange> pinLog() const;
    void clearPinLog();

    // OTP (command 0x24). One memory of kOtpSize bytes, read and written a chunk at a time at a
    // multiple of 32; the type byte (0, 1 or 2; the workbench sends 0 for the chunk at address 0
    // and 1 for the others) does not change where a chunk goes. Erased OTP reads 0xFF. Each chunk
    // can be programmed once: a second write is refused with board_error::kOtpProgrammed.
    OtpChunk otpChunk(std::uint16_t address) const;
    // The whole memory.
    std::vector<std::uint8_t> otp() const;
    // A chunk programmed as if by an earlier run (also counts as programmed).
    void setOtpChunk(std::uint16_t address, const OtpChunk& chunk);
    bool otpChunkProgrammed(std::uint16_t address) const;

    void setFirmwareVersion(std::uint8_t major, std::uint8_t minor);
    std::pair<std::uint8_t, std::uint8_t> firmwareVersion() const;
    // How long the board stays off the bus when it re-enumerates on entering (0x40) and leaving
    // (0x42) its update mode: 0, the default, comes back at once; a time in milliseconds of
    // platform::clock() comes back then; nullopt stays away until SimWorld::plug.
    void setReturnAfterEnteringUpdate(std::optional<std::int64_t> ms);
    void setReturnAfterLeavingUpdate(std::optional<std::int64_t> ms);
    // The version the board announces after it has installed an update. Unset, its minor version
    // goes up by one.
    void setVersionAfterUpdate(std::uint8_t major, std::uint8_t minor);
    // True while the board runs its firmware-update loader.
    bool inUpdateMode() const;
    // The image received in the present or last update (first, middle and end packets in order; an
    // end packet alone is a whole image).
    std::vector<std::uint8_t> receivedImage() const;
    // True once an end packet completed the received image.
    bool imageComplete() const;
    // The image the board has installed on leaving update mode (empty until an update completed).
    std::vector<std::uint8_t> installedImage() const;

    // Chips on the bus. An I2C device answers at its 8-bit slave address (as set with command 0x04).
    void attachI2c(std::uint8_t address, std::shared_ptr<BusDevice> device);
    void attachSpi(std::shared_ptr<BusDevice> device);
    // Nothing answers at the address any more.
    void detachI2c(std::uint8_t address);
    void detachAll();
    // What is attached (nullptr when nothing is), for tests that script the default chip.
    std::shared_ptr<BusDevice> i2cDevice(std::uint8_t address) const;
    std::shared_ptr<BusDevice> spiDevice() const;

protected:
    std::vector<Report> handleOutputReport(const Report& report) override;
    std::optional<Report> spontaneousReport() override;
    std::optional<std::int64_t> nextSpontaneousMs() override;
    void onAttachChanged(bool attached) override;

private:
    std::vector<Report> handleNormal(const Report& report);
    std::vector<Report> handleUpdateMode(const Report& report);
    std::vector<Report> handleOtp(const Report& report);
    std::vector<Report> handleDebugEntry(const Report& report);
    std::vector<Report> handleBusTransfer(const Report& report);
    void logPins(PinChange::Command command);
    std::vector<Report> runTransfer();
    // True while any chip on the bus asserts its interrupt line.
    bool interruptLine();
    std::vector<BusDevice*> busDevices() const;

    BoardSettings settings_;
    std::uint8_t fwMajor_;
    std::uint8_t fwMinor_;
    std::array<std::uint8_t, 3> pins_{1, 1, 1};
    bool power_ = false;
    std::uint8_t vpp_ = 0;
    std::array<std::uint8_t, 3> leds_{0, 0, 0};
    std::vector<DebugEntry> debugEntries_;
    std::vector<PinChange> pinLog_;
    std::vector<std::uint8_t> otp_ = std::vector<std::uint8_t>(kOtpSize, 0xFF);
    std::vector<bool> otpProgrammed_ = std::vector<bool>(kOtpSize / kOtpChunkSize, false);
    std::optional<std::int64_t> returnAfterEnter_ = 0;
    std::optional<std::int64_t> returnAfterExit_ = 0;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> versionAfterUpdate_;

    enum class Mode { Normal, Update };
    Mode mode_ = Mode::Normal;
    std::optional<Mode> modeAfterReenumeration_;
    std::vector<std::uint8_t> image_;
    bool imageStarted_ = false;
    bool imageComplete_ = false;
    std::vector<std::uint8_t> installedImage_;

    // A bus transfer whose write data are still arriving.
    struct Transfer {
        std::uint8_t command = 0;
        std::size_t writeLength = 0;
        std::size_t readLength = 0;
        std::vector<std::uint8_t> data;
    };
    std::optional<Transfer> transfer_;

    std::map<std::uint8_t, std::shared_ptr<BusDevice>> i2c_;
    std::shared_ptr<BusDevice> spi_;
    bool lastInterrupt_ = false;
    std::int64_t lastPollReportMs_ = 0;
};

}  // namespace sim
