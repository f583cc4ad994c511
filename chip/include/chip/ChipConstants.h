#pragma once

#include <array>
#include <cstddef>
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
// The data-mode register: 1 the chip hands out its modified raw data, 0 the unmodified. The host
// writes it with a work-mode frame while the chip scans in factory mode.
inline constexpr std::uint8_t kDataModeRegister = 0x09;
// A work-mode register read that a chip answers while awake (the wake-up test polls it), and the
// register and value that put the chip to sleep: it then answers nothing until a reset pulse on its
// reset pin or a power cycle.
inline constexpr std::uint8_t kWakeProbeRegister = 0x88;
inline constexpr std::uint8_t kSleepRegister = 0xA5;
inline constexpr std::uint8_t kSleepValue = 3;

// Values of the mode registers.
inline constexpr std::uint8_t kModeWork = 1;
inline constexpr std::uint8_t kModeFactory = 3;
inline constexpr std::uint8_t kModeCalibration = 4;

// Touch report header bytes.
inline constexpr std::uint8_t kReportHeader = 0xAA;
inline constexpr std::uint8_t kVelmarReportTag = 0x1A;  // byte 2 of a Velmar report

// The fixed values below guard the chip's boot loader, debug mode and flash writes. They are the
// chips' own: a real chip answers only to its real values, so a build for real hardware must carry
// those here. The simulated chips take them from this header too.

// Written to a reset register one after the other: the chip restarts into its boot loader.
inline constexpr std::array<std::uint8_t, 2> kResetKey{0x5A, 0xA5};
// Sent as two single bytes right after a reset: the boot loader stays in charge. Sent as one
// two-byte write right after a pin reset, it puts the chip into its debug mode.
inline constexpr std::array<std::uint8_t, 2> kEntryPattern{0x3C, 0xC3};
// Sent as two single bytes right after a pin reset: the boot loader stays in charge and writes
// its one-time-programmable area instead of its flash.
inline constexpr std::array<std::uint8_t, 2> kOtpEntryPattern{0x3E, 0xE3};
// Written in this order to a debug-mode chip's special function registers to allow flash writes.
inline constexpr std::array<std::uint8_t, 3> kSfrKey{0x96, 0x69, 0xA5};

// The firmware scrambler: a 17-bit shift register started from kScramblerSeed for every image;
// each step feeds the XOR of bits kScramblerTapA and kScramblerTapB of the register back into bit
// 16 as it shifts right. Every scrambled file depends on these values, so they never change once
// images are out; chips that take scrambled images expect their own, which a build for real chips
// carries here.
inline constexpr std::uint32_t kScramblerSeed = 0x1B3A5;
inline constexpr unsigned kScramblerTapA = 0;
inline constexpr unsigned kScramblerTapB = 3;
inline constexpr std::uint32_t kScramblerMask = 0x1FFFF;  // the register's 17 bits
// Only the first bytes of an image are scrambled (offsets 0 to 8,190); the rest stays as it is.
inline constexpr std::size_t kScrambledBytes = 8191;

// Work-mode registers that take the reset key, by chip family.
inline constexpr std::uint8_t kResetRegister = 0x3C;    // the work mode register itself
inline constexpr std::uint8_t kResetRegisterFC = 0xFC;  // 0x7906 chips and the plain register maps
inline constexpr std::uint8_t kResetRegisterBC = 0xBC;  // 0x7905 chips

// Boot loader commands. On I2C a command may be preceded by kBootPrefix twice.
namespace boot {
inline constexpr std::uint8_t kPrefix = 0xFA;
inline constexpr std::uint8_t kReadId = 0x90;
inline constexpr std::uint8_t kWriteEnable = 0x06;
inline constexpr std::uint8_t kWriteDisable = 0x04;
inline constexpr std::uint8_t kErase60 = 0x60;
inline constexpr std::uint8_t kErase61 = 0x61;
inline constexpr std::uint8_t kPacket = 0xBF;      // address, length, data
inline constexpr std::uint8_t kStreamByte = 0xAF;  // one data byte (or the header) of an SPI stream
inline constexpr std::uint8_t kRead = 0x03;        // always prefixed: 0x00, address high, low
inline constexpr std::uint8_t kChecksum = 0xCC;
inline constexpr std::uint8_t kReset = 0x07;  // back to the application
// Erases the configuration block (kConfigBlockSize bytes at kConfigBlockAddress) alone.
inline constexpr std::uint8_t kEraseConfig = 0x62;
inline constexpr std::uint16_t kConfigBlockAddress = 0x7800;
inline constexpr std::uint16_t kConfigBlockSize = 0x400;
}  // namespace boot

// ROM loader commands: a command byte and its complement, address, end address (both high byte
// first), then the data of a write.
namespace rom {
inline constexpr std::uint8_t kReadMain = 0x02;
inline constexpr std::uint8_t kReadInfo = 0x03;
inline constexpr std::uint8_t kWriteMain = 0x04;
inline constexpr std::uint8_t kWriteInfo = 0x05;
inline constexpr std::uint8_t kEraseInfo = 0x07;  // followed by 0x00 0x00
inline constexpr std::uint8_t kEraseMain = 0x08;
inline constexpr std::uint16_t kMainLast = 0x7FFF;  // 32 KB of main flash
inline constexpr std::uint16_t kInfoLast = 0x03FF;  // 1 KB of information flash
// Where a chip answers these commands while the board holds it in flash mode: its reset line low,
// the second pin pulsed low and high again.
inline constexpr std::uint8_t kFlashModeAddress = 0x6A;
}  // namespace rom

// Debug monitor commands: a command byte and its complement, then the operands. Addresses go high
// byte first; bit 7 of the high byte selects the information area where a command serves both.
namespace debug {
// The I2C slave address the firmware tools talk to a chip in debug mode at.
inline constexpr std::uint8_t kMonitorAddress = 0x70;
inline constexpr std::uint8_t kReadFlash = 0x02;
inline constexpr std::uint8_t kWriteFlash = 0x03;
inline constexpr std::uint8_t kReadPram = 0x04;
inline constexpr std::uint8_t kWritePram = 0x05;
inline constexpr std::uint8_t kWriteBlock = 0x07;
inline constexpr std::uint8_t kReadSfr = 0x08;
inline constexpr std::uint8_t kWriteSfr = 0x09;  // also the external RAM word access
inline constexpr std::uint8_t kReset0A = 0x0A;
inline constexpr std::uint8_t kReset0B = 0x0B;
inline constexpr std::uint8_t kExternal0C = 0x0C;
// The board's timing bytes of its debug-mode entry (after the pattern).
inline constexpr std::uint8_t kEntryBoardDelay = 18;
inline constexpr std::uint8_t kEntryBoardC = 2;
inline constexpr std::uint8_t kEntryBoardD = 2;
inline constexpr std::uint8_t kWriteInfoF0 = 0xF0;  // information-area write of some chips
inline constexpr std::uint8_t kInfoAreaBit = 0x80;
inline constexpr std::uint16_t kMainLast = 0x7FFF;
inline constexpr std::uint16_t kInfoLast = 0x03FF;
inline constexpr std::uint16_t kInfo2KLast = 0x07FF;
inline constexpr std::uint16_t kPramLast = 0x7FFF;  // 32 KB of program RAM
// The SFR that the fixed sequences write: its value selects the flash area to program.
inline constexpr std::uint8_t kFlashSelectSfr = 0xF6;
inline constexpr std::uint8_t kFlashSelectMain = 0x31;
inline constexpr std::uint8_t kFlashSelectInfo = 0x71;
}  // namespace debug

// ADC test mode of a chip in factory mode.
namespace adc {
inline constexpr std::uint8_t kModeCommand = 0x01;  // then the mode byte
inline constexpr std::uint8_t kModeMarker = 0xC0;   // bits 7-6 of every mode byte
inline constexpr std::uint8_t kSampling = 1;        // bits 5-4: 1 streams ADC pages, 0 raw data
inline constexpr std::uint8_t kLowestRate = 6;      // bits 3-0: the sampling rate code, 6 to 12
inline constexpr std::uint8_t kHighestRate = 12;
inline constexpr std::size_t kPageLength = 134;  // header, frame, segment, page, 128 data bytes
inline constexpr std::size_t kPageData = 128;
inline constexpr int kFrames = 8;
inline constexpr int kSegments = 32;
inline constexpr int kPages = 8;
}  // namespace adc

// The plain register map: a transfer starts with a register number, optionally followed by a
// length byte, and carries no command or check byte.
namespace plain {
inline constexpr std::uint8_t kModeRegister = 0x00;  // bits 6-4 mode field, bit 7 scan busy
inline constexpr std::uint8_t kRowSelectRegister = 0x01;
inline constexpr std::uint8_t kCommandRegister = 0x02;
inline constexpr std::uint8_t kTxNumRegister = 0x03;
inline constexpr std::uint8_t kRxNumRegister = 0x04;
inline constexpr std::uint8_t kChipVolRegister = 0x05;
inline constexpr std::uint8_t kStartRxRegister = 0x06;
inline constexpr std::uint8_t kGainRegister = 0x07;
inline constexpr std::uint8_t kSelfScanRegister = 0x08;
inline constexpr std::uint8_t kRawDataRegister = 0x10;
inline constexpr std::uint8_t kSCapChannel2Base = 0x11;
inline constexpr std::uint8_t kSCapChannelBase = 0x35;  // 0x36 for the second register of a channel
inline constexpr std::uint8_t kWorkProbeRegister = 0x3C;
inline constexpr std::uint8_t kScanFreqRegister = 0x4E;
inline constexpr std::uint8_t kTxOrderBase = 0x50;
inline constexpr std::uint8_t kTxCapBase = 0x78;
inline constexpr std::uint8_t kRxCapBase = 0xA0;
inline constexpr std::uint8_t kSelfCapDataRegister = 0xB0;
inline constexpr std::uint8_t kTxOffsetBase = 0xBF;
inline constexpr std::uint8_t kRxOffsetBase = 0xD3;
inline constexpr std::uint8_t kDataModeRegister = 0xEA;  // the data mode where the protocol is not Corvana
inline constexpr std::uint8_t kBankRegister = 0xEF;
inline constexpr std::uint8_t kDebugWriteRegister = 0xF0;
inline constexpr std::uint8_t kResetRegister = kResetRegisterFC;
inline constexpr std::uint8_t kDebugLengthRegister = 0xFD;
inline constexpr std::uint8_t kDebugDataRegister = 0xFF;

// Where each variant's touch report starts in work mode.
inline constexpr std::uint8_t kTarvoTouchRegister = 0x00;
inline constexpr std::uint8_t kQindoTouchRegister = 0x01;
inline constexpr std::uint8_t kOrvexTouchRegister = 0x03;
inline constexpr std::size_t kOrvexReportBytes = 60;  // ten records of six bytes

// Values of the mode register. The mode field (bits 6-4) also names the register page in factory
// mode: 0x40 the first page, 0x50, 0x60, 0x70 and 0x30 the further ones.
inline constexpr std::uint8_t kModeWork = 0x00;
inline constexpr std::uint8_t kModeFactory = 0x40;
inline constexpr std::uint8_t kModeAux = 0x10;
inline constexpr std::uint8_t kModeFieldMask = 0x70;
inline constexpr std::uint8_t kScanBusy = 0x80;
inline constexpr std::uint8_t kPage50 = 0x50;
inline constexpr std::uint8_t kPage60 = 0x60;
inline constexpr std::uint8_t kPage70 = 0x70;
inline constexpr std::uint8_t kPage30 = 0x30;

// Values of the command register.
inline constexpr std::uint8_t kCommandCalibrate = 4;
inline constexpr std::uint8_t kCommandStoreCalibration = 5;
}  // namespace plain

// The touch panel that is a USB HID device itself: one output report carries a command and a
// value, two input reports answer the mode and the scan state.
namespace win7 {
inline constexpr std::uint8_t kCommandReport = 0xF3;
inline constexpr std::uint8_t kModeReport = 0xB1;
inline constexpr std::uint8_t kScanReport = 0xB2;
inline constexpr std::uint8_t kSetMode = 1;
inline constexpr std::uint8_t kStartScan = 2;
inline constexpr std::uint8_t kSelectRow = 3;
inline constexpr std::uint8_t kModeWork = 1;
inline constexpr std::uint8_t kModeFactory = 3;
// Point states in the touch reports.
inline constexpr std::uint8_t kPointLifted = 0;
inline constexpr std::uint8_t kPointTouching = 3;
}  // namespace win7

}  // namespace chip
