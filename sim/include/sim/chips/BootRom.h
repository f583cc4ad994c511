#pragma once

#include "sim/chips/ChipMemory.h"
#include "sim/chips/FlashLock.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// The chip's boot loader once it has taken over: it answers its identifier, keeps a write-enable
// latch that guards the erases, programs packets into the flash (or, entered with the OTP pattern,
// into the OTP area), keeps the exclusive-or of every byte programmed since it took over or last
// erased as its checksum, reads back, and hands the chip back to its application on the reset
// command. Erase 0x60/0x61 clears the whole area, 0x62 the configuration block alone. On I2C every
// command may carry the 0xFA 0xFA prefix. On SPI a packet may also come as an 0xAF header (address
// and first byte) followed by a stream of 0xAF pairs, each pair programming the next byte. A family
// whose flash is unlocked through special function registers (setUnlock) takes those register
// writes too and opens its latch when they complete the sequence. Not thread-safe: its owner
// serialises the calls.
class BootRom {
public:
    BootRom(ChipMemory& memory, std::uint16_t id);

    void setId(std::uint16_t id) { id_ = id; }
    std::uint16_t id() const { return id_; }
    void setUnlock(FlashUnlock unlock) { lock_.setKind(unlock); }
    // The OTP pattern and the plain entry reach the same memory: the program memory is the OTP.
    void setOtpIsProgramMemory(bool shared) { otpIsProgram_ = shared; }
    // The next `count` identifier reads are not answered, as when the boot loader is still busy.
    void failIdReads(int count) { idReadsToFail_ = count; }
    int idReadsToFail() const { return idReadsToFail_; }

    // Takes over: the latch closed, the checksum 0.
    void start(bool otp);
    bool otpMode() const { return otp_; }
    bool writeEnabled() const { return writeEnabled_; }
    std::uint8_t checksum() const { return checksum_; }

    // One transfer: the answer (readLength bytes), nullopt when the loader does not take it (a NACK
    // on I2C, a floating line on SPI). *leave is set when it hands the chip back to the application.
    std::optional<std::vector<std::uint8_t>> i2c(std::span<const std::uint8_t> write, std::size_t readLength,
                                                 bool* leave);
    std::optional<std::vector<std::uint8_t>> spi(std::span<const std::uint8_t> write, std::size_t readLength,
                                                 bool* leave);
    // A firmware stream of 0xAF pairs; false when it is not one.
    bool stream(std::span<const std::uint8_t> data);

private:
    std::optional<std::vector<std::uint8_t>> command(std::span<const std::uint8_t> w, std::size_t n, bool spi,
                                                     bool* leave);
    // The address of a packet from the three bytes after its command byte.
    std::uint32_t packetAddress(std::span<const std::uint8_t> three) const;
    bool program(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t>& area();

    ChipMemory& memory_;
    std::uint16_t id_;
    FlashLock lock_;
    bool otpIsProgram_ = false;
    int idReadsToFail_ = 0;
    bool otp_ = false;
    bool writeEnabled_ = false;
    std::uint8_t checksum_ = 0;
    std::uint32_t streamAddress_ = 0;  // where the next 0xAF pair goes
};

}  // namespace sim
