#pragma once

#include <array>
#include <cstdint>

// What the host and the touch-controller chips agree on: the framed command bytes, the mode
// registers and values, and the fixed pairs that guard the way into the boot loader. The protocol
// layer speaks them and the simulated chips answer them, so both take them from here.
namespace chip {

// Framed command bytes.
inline constexpr std::uint8_t kFactoryCommand = 0xF3;  // factory register read/write, self-cap read
inline constexpr std::uint8_t kSCapWriteCommand = 0xF2;
inline constexpr std::uint8_t kWorkCommand = 0xFC;        // work-mode register read/write
inline constexpr std::uint8_t kRowCommand = 0xF5;         // raw-data row, self-cap block
inline constexpr std::uint8_t kTouchCommand = 0xF9;       // touch report
inline constexpr std::uint8_t kFactoryReadBit = 0x80;     // in the register byte of a factory read
inline constexpr std::uint8_t kWorkReadOffset = 0x40;     // added to the register of a work-mode read
inline constexpr std::uint8_t kRowTypeOffset = 12;        // added to the data type of a raw-data row
inline constexpr std::uint8_t kPagedWriteCommand = 0xE3;  // or'ed with page << 2
inline constexpr std::uint8_t kPagedReadCommand = 0xC3;   // or'ed with page << 2

// Registers.
inline constexpr std::uint8_t kFactoryModeRegister = 0x01;
inline constexpr std::uint8_t kWorkModeRegister = 0x3C;
inline constexpr std::uint8_t kScanRegister = 0x08;
inline constexpr std::uint8_t kStoreCalibrationRegister = 0x00;
inline constexpr std::uint8_t kBankRegister = 0xEF;
inline constexpr std::uint8_t kKztResetRegister = 0x27;

// Values of the mode registers.
inline constexpr std::uint8_t kModeWork = 1;
inline constexpr std::uint8_t kModeFactory = 3;
inline constexpr std::uint8_t kModeCalibration = 4;

// Touch report header bytes.
inline constexpr std::uint8_t kReportHeader = 0xAA;
inline constexpr std::uint8_t kVelmarReportTag = 0x1A;  // byte 2 of a Velmar report

// Written to a reset register one after the other: the chip restarts into its boot loader.
inline constexpr std::array<std::uint8_t, 2> kResetKey{0x5A, 0xA5};
// Sent as two single bytes right after that reset: the boot loader stays in charge.
inline constexpr std::array<std::uint8_t, 2> kEntryPattern{0x3C, 0xC3};

}  // namespace chip
