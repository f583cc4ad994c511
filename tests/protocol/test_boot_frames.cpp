// What goes over the bus for each boot-loader, ROM-loader, debug-mode and ADC operation, byte for
// byte and in order with the chip-select changes, as the chip on the simulated board saw it; the
// chip's ROM personality answers, so the results are checked as well.

#include "BusLog.h"
#include "CaseName.h"
#include "ProtocolTest.h"
#include "chip/ChipConstants.h"
#include "protocol/CComm_Corvana.h"
#include "sim/chips/RegisterFileChip.h"

#include <functional>
#include <optional>
#include <string>

namespace prototest {
namespace {

using sim::ChipRom;
using sim::FramedChip;
using Owner = ChipRom::Owner;

constexpr std::uint8_t I2C = kInterfaceI2c;
constexpr std::uint8_t SPI = kInterfaceSpi;

// At namespace scope for a reason: the lambdas in the cases run long after the functions that list
// them have returned, when a local captured by reference would be gone.
const Bytes kData3{0x11, 0x22, 0x33};
const Bytes kData4{0xA1, 0xB2, 0xC3, 0xD4};

// One row of the tables below: the state the chip is put in, the call, and what must come of it.
// The rows are built before a chip or protocol object exists, so whatever needs one is a lambda
// that the test calls later.
struct FrameCase {
    std::string name;
    std::uint8_t iface;
    Owner start;                             // who has the chip when the operation begins
    std::function<void(FramedChip&)> setup;  // may be empty
    std::function<int(CComm&)> op;           // the operation; checks what it handed back
    int result;                              // status, or 1/0 for true/false
    std::vector<Seen> seen;
    // An empty list is not the same as none: it demands that nothing was waited.
    std::optional<std::vector<std::int64_t>> waits;  // checked when given
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

// Brings bool operations into the int result, where 1 is then success; for operations that return
// a status, success is 0.
int truth(bool b) {
    return b ? 1 : 0;
}

// For the ADC cases. The refused ones use it too, so that the rate is the sole reason for the
// refusal. The byte sent after 01 has the mode in bit 4 and the rate in the low nibble: mode 1
// with rate 8 gives 0xD8, mode 0 with rate 6 gives 0xC6. Rates 5 and 13, just outside 6 to 12,
// return 3 and put nothing on the bus.
const auto factoryMode = [](FramedChip& c) { c.setMode(FramedChip::Mode::Factory); };

// On I2C the flag puts FA FA in front of a command. On SPI the id read, write enable and reset
// drop it even when it is asked for, while the checksum command keeps it. Commands that read back
// or carry a packet hold chip select at 0 around the transfer on SPI; short ones such as 06, 61
// and 07 go out with no chip-select change. A refused write enable skips the erase but not the
// closing write disable.
std::vector<FrameCase> bootLoaderCases() {
    const Bytes zeros128(128, 0x00);
    // A packet is BF, a sub-command byte, address and length, high bytes first: 3 bytes to 0x1234
    // begin BF 00 12 34 00 03. The 24-bit form puts the top address byte in place of the
    // sub-command, so 0x01FF00 gives 01 FF 00. Prefixed packets on SPI look different: the data
    // goes as AF pairs, and with the address flag set the first byte travels in a header of its
    // own, AF 00 12 34 11. With one data byte nothing is left to stream, so no stream may appear.
    return {
        {"read id",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) {
             std::uint16_t id = 0;
             const int st = c.ReadBootId(false, &id);
             // The setup of this case is empty, so this is the id the simulated ROM has by
             // default.
             EXPECT_EQ(id, 0x7903);
             return st;
         },
         0,
         {onI2c({0x90, 0x00, 0x00, 0x00})}},
        {"read id, prefixed",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) {
             std::uint16_t id = 0;
             return c.ReadBootId(true, &id);
         },
         0,
         {onI2c({0xFA, 0xFA, 0x90, 0x00, 0x00, 0x00})}},
        {"read id on SPI: no prefix, chip select held around it",
         SPI,
         Owner::BootLoader,
         {},
         [](CComm& c) {
             std::uint16_t id = 0;
             const int st = c.ReadBootId(true, &id);
             EXPECT_EQ(id, 0x7903);
             return st;
         },
         0,
         {chipSelect(0), onSpi({0x90, 0x00, 0x00, 0x00}), chipSelect(1)}},
        {"write enable, prefixed",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) { return c.FlashWriteEnable(true); },
         0,
         {onI2c({0xFA, 0xFA, 0x06})}},
        {"write disable",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) { return c.FlashWriteDisable(false); },
         0,
         {onI2c({0x04})}},
        {"write enable on SPI ignores the prefix",
         SPI,
         Owner::BootLoader,
         {},
         [](CComm& c) { return c.FlashWriteEnable(true); },
         0,
         {onSpi({0x06})}},
        {"erase 60, prefixed: enable, erase, disable",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) { return truth(c.EraseFlash60(true)); },
         1,
         {onI2c({0xFA, 0xFA, 0x06}), onI2c({0xFA, 0xFA, 0x60}), onI2c({0xFA, 0xFA, 0x04})}},
        {"erase 61 on SPI",
         SPI,
         Owner::BootLoader,
         {},
         [](CComm& c) { return truth(c.EraseFlash61(false)); },
         1,
         {onSpi({0x06}), onSpi({0x61}), onSpi({0x04})}},
        {"erase refused by the chip still ends with write disable",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return truth(c.EraseFlash60(false)); },
         0,
         {onI2c({0x06}), onI2c({0x04})}},
        {"packet",
         I2C,
         Owner::BootLoader,
         {},
         [&](CComm& c) { return truth(c.WriteFlashPacket(3, true, 0x1234, kData3.data(), false, 0)); },
         1,
         {onI2c(cat({0xBF, 0x00, 0x12, 0x34, 0x00, 0x03}, kData3))}},
        {"packet, prefixed, with a sub-command byte (OTP)",
         I2C,
         Owner::BootLoader,
         [](FramedChip& c) { c.rom().enter(Owner::BootLoader, true); },
         [&](CComm& c) { return truth(c.WriteFlashPacket(3, false, 0x0040, kData3.data(), true, 0x5A)); },
         1,
         {onI2c(cat({0xFA, 0xFA, 0xBF, 0x5A, 0x00, 0x40, 0x00, 0x03}, kData3))}},
        {"packet on SPI, plain: the same frame with chip select held",
         SPI,
         Owner::BootLoader,
         {},
         [&](CComm& c) { return truth(c.WriteFlashPacket(3, true, 0x1234, kData3.data(), false, 0)); },
         1,
         {chipSelect(0), onSpi(cat({0xBF, 0x00, 0x12, 0x34, 0x00, 0x03}, kData3)), chipSelect(1)}},
        {"packet on SPI, prefixed, continuing: AF pairs streamed between CS 0 and CS 1",
         SPI,
         Owner::BootLoader,
         {},
         [&](CComm& c) { return truth(c.WriteFlashPacket(3, false, 0x1234, kData3.data(), true, 0)); },
         1,
         {chipSelect(0), streamed({0xAF, 0x11, 0xAF, 0x22, 0xAF, 0x33}), chipSelect(1)}},
        {"packet on SPI, prefixed, address first: header with the first byte, then pairs",
         SPI,
         Owner::BootLoader,
         {},
         [&](CComm& c) { return truth(c.WriteFlashPacket(3, true, 0x1234, kData3.data(), true, 0)); },
         1,
         {chipSelect(0), onSpi({0xAF, 0x00, 0x12, 0x34, 0x11}), streamed({0xAF, 0x22, 0xAF, 0x33}),
          chipSelect(1)}},
        {"packet on SPI, prefixed, address first, one byte: no empty stream",
         SPI,
         Owner::BootLoader,
         {},
         [&](CComm& c) { return truth(c.WriteFlashPacket(1, true, 0x1234, kData3.data(), true, 0)); },
         1,
         {chipSelect(0), onSpi({0xAF, 0x00, 0x12, 0x34, 0x11}), chipSelect(1)}},
        {"24-bit packet, prefixed",
         I2C,
         Owner::BootLoader,
         [](FramedChip& c) { c.rom().configure(sim::RomConfig::forBootId(0x7904)); },
         [&](CComm& c) { return truth(c.WriteFlashPacket24(0x01FF00, true, kData3.data(), 2, true)); },
         1,
         {onI2c({0xFA, 0xFA, 0xBF, 0x01, 0xFF, 0x00, 0x00, 0x02, 0x11, 0x22})}},
        {"24-bit packet on SPI, prefixed, address first",
         SPI,
         Owner::BootLoader,
         [](FramedChip& c) { c.rom().configure(sim::RomConfig::forBootId(0x7904)); },
         [&](CComm& c) { return truth(c.WriteFlashPacket24(0x01FF00, true, kData3.data(), 3, true)); },
         1,
         {chipSelect(0), onSpi({0xAF, 0x01, 0xFF, 0x00, 0x11}), streamed({0xAF, 0x22, 0xAF, 0x33}),
          chipSelect(1)}},
        {"read flash",
         I2C,
         Owner::BootLoader,
         [&](FramedChip& c) { c.rom().setFlash(0x0100, kData4); },
         [&](CComm& c) {
             // The call names no prefix, yet its I2C frame carries one; the address is three
             // bytes, 0x0100 as 00 01 00. Comparing with the bytes put there by the setup shows
             // that the answer was handed on.
             Bytes out(4);
             const int st = c.ReadFlash(0x0100, 4, out.data());
             EXPECT_EQ(out, kData4);
             return st;
         },
         0,
         {onI2c({0xFA, 0xFA, 0x03, 0x00, 0x01, 0x00})}},
        {"checksum",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) {
             // The expected sum is 0, so the start value has to be something else, or a call that
             // wrote nothing would pass.
             std::uint8_t sum = 0xEE;
             const int st = c.ReadFlashChecksum(false, &sum);
             EXPECT_EQ(sum, 0);
             return st;
         },
         0,
         {onI2c({0xCC})}},
        {"checksum on SPI keeps its prefix",
         SPI,
         Owner::BootLoader,
         {},
         [](CComm& c) {
             std::uint8_t sum = 0;
             return c.ReadFlashChecksum(true, &sum);
         },
         0,
         {chipSelect(0), onSpi({0xFA, 0xFA, 0xCC}), chipSelect(1)}},
        {"reset, prefixed",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) { return c.BootReset(true); },
         0,
         {onI2c({0xFA, 0xFA, 0x07})}},
        {"reset on SPI",
         SPI,
         Owner::BootLoader,
         {},
         [](CComm& c) { return c.BootReset(true); },
         0,
         {onSpi({0x07})}},
        {"configuration packet: 134 bytes",
         I2C,
         Owner::BootLoader,
         {},
         [](CComm& c) {
             // The call is given no length: a configuration packet has 128 data bytes. With BF,
             // the sub-command, two address and two length bytes that makes 134; the length
             // appears in the frame as 00 80.
             const Bytes data = sample(128);
             return truth(c.WriteConfigPacket(0x1200, data.data()));
         },
         1,
         {onI2c(cat({0xBF, 0x00, 0x12, 0x00, 0x00, 0x80}, sample(128)))}},
    };
}

// A ROM-loader command is a code byte followed by its complement, 04 with FB for instance. Reads
// and writes add the first and the last address, both included: 0x100 bytes from 0x7F00 give 7F 00
// 7F FF, as 0x7F00 + 0x100 - 1 = 0x7FFF. The main erase consists of its two code bytes alone,
// while the information erase adds two zeros.
std::vector<FrameCase> romLoaderCases() {
    return {
        {"main flash write ending at 0x7FFF",
         I2C,
         Owner::RomLoader,
         {},
         [](CComm& c) { return c.WriteMainFlash(0x100, 0x7F00, sample(0x100).data()); },
         0,
         {onI2c(cat({0x04, 0xFB, 0x7F, 0x00, 0x7F, 0xFF}, sample(0x100)))}},
        {"information flash write ending at 0x3FF",
         I2C,
         Owner::RomLoader,
         {},
         [](CComm& c) { return c.WriteInfoFlash(0x10, 0x03F0, sample(0x10).data()); },
         0,
         {onI2c(cat({0x05, 0xFA, 0x03, 0xF0, 0x03, 0xFF}, sample(0x10)))}},
        {"main flash read",
         I2C,
         Owner::RomLoader,
         [](FramedChip& c) { c.rom().setFlash(0x7F00, sample(0x100)); },
         [](CComm& c) {
             // The buffer must have the full length that is asked for, since the call gets a bare
             // pointer and a separate count. The content is compared as well, because a correct
             // frame does not prove that the answer was copied.
             Bytes out(0x100);
             const int st = c.ReadMainFlash(0x7F00, 0x100, out.data());
             EXPECT_EQ(out, sample(0x100));
             return st;
         },
         0,
         {onI2c({0x02, 0xFD, 0x7F, 0x00, 0x7F, 0xFF})}},
        {"information flash read",
         I2C,
         Owner::RomLoader,
         {},
         [](CComm& c) {
             Bytes out(0x10);
             return c.ReadInfoFlash(0x03F0, 0x10, out.data());
         },
         0,
         {onI2c({0x03, 0xFC, 0x03, 0xF0, 0x03, 0xFF})}},
        {"main erase",
         I2C,
         Owner::RomLoader,
         {},
         [](CComm& c) { return c.EraseMainFlash(); },
         0,
         {onI2c({0x08, 0xF7})}},
        {"information erase",
         I2C,
         Owner::RomLoader,
         {},
         [](CComm& c) { return c.EraseInfoFlash(); },
         0,
         {onI2c({0x07, 0xF8, 0x00, 0x00})}},
        {"XMODEM block 1 of zeros: 01 01 FE, CRC 0000",
         I2C,
         Owner::RomLoader,
         {},
         [](CComm& c) { return c.SendXmodemBlock(1, Bytes(128, 0).data()); },
         0,
         {onI2c(cat(cat({0x01, 0x01, 0xFE}, Bytes(128, 0)), {0x00, 0x00}))}},
        {"XMODEM block of 00..7F: CRC E80A, high byte first",
         SPI,
         Owner::RomLoader,
         {},
         [](CComm& c) {
             // Block 1 of zeros has CRC 0 and would look the same with its two CRC bytes swapped;
             // these bytes give E8 0A, which shows the order. Block number 0x80 is followed by its
             // complement 0x7F.
             Bytes data(128);
             for (int i = 0; i < 128; ++i) {
                 data[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
             }
             return c.SendXmodemBlock(0x80, data.data());
         },
         0,
         {onSpi([] {
             Bytes f{0x01, 0x80, 0x7F};
             for (int i = 0; i < 128; ++i) {
                 f.push_back(static_cast<std::uint8_t>(i));
             }
             f.push_back(0xE8);
             f.push_back(0x0A);
             return f;
         }())}},
        {"XMODEM end of transmission",
         I2C,
         Owner::RomLoader,
         {},
         [](CComm& c) { return c.SendXmodemEot(); },
         0,
         {onI2c({0x04})}},
    };
}

// The debug monitor frames its commands like the ROM loader, code and complement, but the meaning
// differs: 04 FB writes main flash there and reads PRAM here, so the owner a case starts with
// matters. After the start address comes the length less one instead of an end address, 256 bytes
// as 00 FF and 4 as 00 03. The information area is picked by the top address bit: 0x0300 goes out
// as 83 00, 0x0010 as 80 10.
std::vector<FrameCase> debugCases() {
    // For the calls that count in words. Address and length are halved before they are sent: 8
    // bytes at 0x1234 become word address 0x091A and 4 words, sent as 00 03. In the F0 word write
    // 0x0020 becomes 0x0010, with the information bit 80 10, and 4 bytes are 2 words, sent as 00
    // 01.
    const auto wordChip = [](FramedChip& c) {
        auto config = c.rom().config();
        config.debugWordAddressed = true;
        c.rom().configure(config);
        c.rom().enter(Owner::DebugMonitor);
    };
    // Sets the information area to 2048 bytes for the 2K calls: 16 bytes from 0x03F8 run on to
    // 0x0407, and 4 bytes from 0x07FC end on 0x07FF, the last byte of the area.
    const auto twoKChip = [](FramedChip& c) {
        auto config = c.rom().config();
        config.infoSize = 2048;
        c.rom().configure(config);
    };
    // Where a step is refused, the case starts with the application in charge, which does not
    // acknowledge these writes. InitSfrSetA and DebugSfrSequenceA then stop after one frame and
    // pass on the board's code 4, while PrepareFlashMode gives 12. DebugSfrSequenceA waits its 100
    // ms after the first write has succeeded, so a refused one leaves no wait. WriteFlashAreaF0
    // uses the F0 command for the information area; for the main area its frame is the ordinary 03
    // FC write.
    return {
        {"main area read of 256 bytes at 0x7F00",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) {
             Bytes out(256);
             return c.ReadFlashArea(256, 0x7F00, true, out.data());
         },
         0,
         {onI2c({0x02, 0xFD, 0x7F, 0x00, 0x00, 0xFF})}},
        {"information area read of 256 bytes at 0x0300",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) {
             Bytes out(256);
             return c.ReadFlashArea(256, 0x0300, false, out.data());
         },
         0,
         {onI2c({0x02, 0xFD, 0x83, 0x00, 0x00, 0xFF})}},
        {"2K information read of 16 bytes at 0x3F8",
         I2C,
         Owner::DebugMonitor,
         twoKChip,
         [](CComm& c) {
             Bytes out(16);
             return c.ReadFlashArea2K(16, 0x03F8, false, out.data());
         },
         0,
         {onI2c({0x02, 0xFD, 0x83, 0xF8, 0x00, 0x0F})}},
        {"word read: word address and count",
         I2C,
         Owner::DebugMonitor,
         wordChip,
         [](CComm& c) {
             Bytes out(8);
             return c.ReadFlashAreaWords(8, 0x1234, true, out.data());
         },
         0,
         {onI2c({0x02, 0xFD, 0x09, 0x1A, 0x00, 0x03})}},
        {"main area write",
         I2C,
         Owner::DebugMonitor,
         {},
         [&](CComm& c) { return c.WriteFlashArea(4, true, 0x0010, kData4.data()); },
         0,
         {onI2c(cat({0x03, 0xFC, 0x00, 0x10, 0x00, 0x03}, kData4))}},
        {"information area write",
         I2C,
         Owner::DebugMonitor,
         {},
         [&](CComm& c) { return c.WriteFlashArea(4, false, 0x0010, kData4.data()); },
         0,
         {onI2c(cat({0x03, 0xFC, 0x80, 0x10, 0x00, 0x03}, kData4))}},
        {"2K information write at 0x7FC",
         I2C,
         Owner::DebugMonitor,
         twoKChip,
         [&](CComm& c) { return c.WriteFlashArea2K(4, false, 0x07FC, kData4.data()); },
         0,
         {onI2c(cat({0x03, 0xFC, 0x87, 0xFC, 0x00, 0x03}, kData4))}},
        {"F0 write of the information area",
         I2C,
         Owner::DebugMonitor,
         {},
         [&](CComm& c) { return c.WriteFlashAreaF0(4, false, 0x0010, kData4.data()); },
         0,
         {onI2c(cat({0xF0, 0x0F, 0x80, 0x10, 0x00, 0x03}, kData4))}},
        {"F0 write of the main area",
         I2C,
         Owner::DebugMonitor,
         {},
         [&](CComm& c) { return c.WriteFlashAreaF0(4, true, 0x0010, kData4.data()); },
         0,
         {onI2c(cat({0x03, 0xFC, 0x00, 0x10, 0x00, 0x03}, kData4))}},
        {"F0 word write of the information area",
         I2C,
         Owner::DebugMonitor,
         wordChip,
         [&](CComm& c) { return c.WriteFlashAreaF0Words(4, false, 0x0020, kData4.data()); },
         0,
         {onI2c(cat({0xF0, 0x0F, 0x80, 0x10, 0x00, 0x01}, kData4))}},
        {"PRAM read",
         I2C,
         Owner::DebugMonitor,
         [&](FramedChip& c) { c.rom().setPram(0x0100, kData4); },
         [&](CComm& c) {
             Bytes out(4);
             const int st = c.ReadPram(4, 0x0100, out.data());
             EXPECT_EQ(out, kData4);
             return st;
         },
         0,
         {onI2c({0x04, 0xFB, 0x01, 0x00, 0x00, 0x03})}},
        {"PRAM write of the last four bytes",
         I2C,
         Owner::DebugMonitor,
         {},
         [&](CComm& c) { return c.WritePram(4, 0x7FFC, kData4.data()); },
         0,
         {onI2c(cat({0x05, 0xFA, 0x7F, 0xFC, 0x00, 0x03}, kData4))}},
        {"system reset 0A",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.SendCmd0A(); },
         0,
         {onI2c({0x0A, 0xF5})}},
        {"system reset 0B",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.SendCmd0B(); },
         0,
         {onI2c({0x0B, 0xF4})}},
        {"SFR read",
         I2C,
         Owner::DebugMonitor,
         [](FramedChip& c) { c.rom().setSfr(0xF6, 0x31); },
         [](CComm& c) {
             // In the frame 08 F7 F6 the register is the last byte; F7 is the complement of 08.
             // The write 09 F6 F6 31 holds F6 twice, first as the complement of 09 and then as the
             // register.
             std::uint8_t v = 0;
             const int st = c.ReadSfr(0xF6, &v);
             EXPECT_EQ(v, 0x31);
             return st;
         },
         0,
         {onI2c({0x08, 0xF7, 0xF6})}},
        {"SFR F6 on",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.WriteSfrF6(true); },
         0,
         {onI2c({0x09, 0xF6, 0xF6, 0x31})}},
        {"SFR F6 off",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.WriteSfrF6(false); },
         0,
         {onI2c({0x09, 0xF6, 0xF6, 0x71})}},
        {"external RAM word write",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.WriteXramWord(0x1234, 0xABCD); },
         0,
         {onI2c({0x09, 0xF6, 0x09, 0x1A, 0xCD, 0xAB})}},
        {"external RAM word read: CD AB gives ABCD",
         I2C,
         Owner::DebugMonitor,
         [](FramedChip& c) { c.rom().setXramWord(0x1234, 0xABCD); },
         [](CComm& c) {
             // The byte orders differ: the address is halved and goes high byte first, 0x1234 as
             // 09 1A, while the value travels low byte first, CD AB. The request is the word
             // write's frame without the value.
             std::uint16_t v = 0;
             const int st = c.ReadXramWord(0x1234, &v);
             EXPECT_EQ(v, 0xABCD);
             return st;
         },
         0,
         {onI2c({0x09, 0xF6, 0x09, 0x1A})}},
        {"unlock sequence A",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.InitSfrSetA(); },
         0,
         {onI2c({0x09, 0xF6, 0xFD, 0x0D}), onI2c({0x09, 0xF6, 0xFE, 0x84}), onI2c({0x09, 0xF6, 0xFD, 0x0F}),
          onI2c({0x09, 0xF6, 0xFE, 0x28})}},
        {"unlock sequence B",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.InitSfrSetB(); },
         0,
         {onI2c({0x09, 0xF6, 0xFD, 0x0F}), onI2c({0x09, 0xF6, 0xFE, 0x0F})}},
        {"unlock sequence C",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.InitSfrSetC(); },
         0,
         {onI2c({0x09, 0xF6, 0xFD, 0x0B}), onI2c({0x09, 0xF6, 0xFE, 0x0A}), onI2c({0x09, 0xF6, 0xFD, 0x0D}),
          onI2c({0x09, 0xF6, 0xFE, 0x90})}},
        {"unlock sequence D: the SFR key into FB",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.InitSfrSetD(); },
         0,
         {onI2c({0x09, 0xF6, 0xFB, chip::kSfrKey[0]}), onI2c({0x09, 0xF6, 0xFB, chip::kSfrKey[1]}),
          onI2c({0x09, 0xF6, 0xFB, chip::kSfrKey[2]})}},
        {"unlock sequence E on",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.InitSfrSetE(true); },
         0,
         {onI2c({0x09, 0xF6, 0x30, 0x0C, chip::kSfrKey[0], 0x00}),
          onI2c({0x09, 0xF6, 0x30, 0x0C, chip::kSfrKey[1], 0x00}),
          onI2c({0x09, 0xF6, 0x30, 0x0C, chip::kSfrKey[2], 0x00})}},
        {"unlock sequence E off",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.InitSfrSetE(false); },
         0,
         {onI2c({0x09, 0xF6, 0x30, 0x0C, 0x00, 0x00}), onI2c({0x09, 0xF6, 0x30, 0x0C, 0x00, 0x00}),
          onI2c({0x09, 0xF6, 0x30, 0x0C, 0x00, 0x00})}},
        {"unlock sequence stops at the first refused write",
         I2C,
         Owner::Application,
         {},
         [](CComm& c) { return c.InitSfrSetA(); },
         4,  // the board's code for a write the chip did not acknowledge
         {onI2c({0x09, 0xF6, 0xFD, 0x0D})}},
        {"debug sequence A",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.DebugSfrSequenceA(); },
         0,
         {onI2c({0x09, 0xF6, 0xF2, 0x04}), onI2c({0x09, 0xF6, 0xF6, 0x71})},
         std::vector<std::int64_t>{100}},
        {"debug sequence A stops at a refused first write",
         I2C,
         Owner::Application,
         {},
         [](CComm& c) { return c.DebugSfrSequenceA(); },
         4,  // the board's code for a write the chip did not acknowledge
         {onI2c({0x09, 0xF6, 0xF2, 0x04})},
         std::vector<std::int64_t>{}},
        {"flash mode preparation, kind false",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.PrepareFlashMode(false); },
         0,
         {onI2c({0x09, 0xF6, 0xF3, 0x00, 0x09, 0xF6, 0xF1, 0x00, 0x09, 0xF6, 0xF2,
                 0x00, 0x07, 0xF8, 0x79, 0x00, 0x00, 0x05, 0x08, 0x58, 0x59}),
          onI2c({0x19, 0x18, 0x00})},
         std::vector<std::int64_t>{25}},
        {"flash mode preparation, kind true",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.PrepareFlashMode(true); },
         0,
         {onI2c({0x09, 0xF6, 0xF3, 0x00, 0x07, 0xF8, 0x79, 0x00, 0x00, 0x06, 0x00, 0x14, 0x54, 0x55}),
          onI2c({0x15}), onI2c({0x14, 0x00})},
         std::vector<std::int64_t>{30, 1}},
        {"flash mode preparation B, kind false",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.PrepareFlashModeB(false); },
         0,
         {onI2c({0x09, 0xF6, 0x30, 0x02, 0x00, 0x00, 0x09, 0xF6, 0x30, 0x08, 0x00, 0x00, 0x09, 0xF6, 0x30,
                 0x00, 0x00, 0x00, 0x07, 0xF8, 0x30, 0x08, 0x00, 0x0C, 0x08, 0x00, 0x58, 0x00, 0x59, 0x00}),
          onI2c({0x19, 0x00, 0x18, 0x00, 0x00, 0x00})},
         std::vector<std::int64_t>{25}},
        {"flash mode preparation B, kind true",
         I2C,
         Owner::DebugMonitor,
         {},
         [](CComm& c) { return c.PrepareFlashModeB(true); },
         0,
         {onI2c({0x09, 0xF6, 0x30, 0x02, 0x00, 0x00, 0x07, 0xF8, 0x30, 0x08, 0x00, 0x06, 0x00, 0x00, 0x54,
                 0x00, 0x55, 0x00}),
          onI2c({0x15, 0x00}), onI2c({0x14, 0x00, 0x00, 0x00})},
         std::vector<std::int64_t>{30, 1}},
        {"flash mode preparation: a refused step before the last gives 12",
         I2C,
         Owner::Application,
         {},
         [](CComm& c) { return c.PrepareFlashMode(true); },
         12,
         {onI2c({0x09, 0xF6, 0xF3, 0x00, 0x07, 0xF8, 0x79, 0x00, 0x00, 0x06, 0x00, 0x14, 0x54, 0x55})},
         std::vector<std::int64_t>{}},
        {"ADC mode 1, rate 8",
         I2C,
         Owner::Application,
         factoryMode,
         [](CComm& c) { return c.SetAdcMode(1, 8); },
         0,
         {onI2c({0x01, 0xD8})}},
        {"ADC mode back to raw data",
         I2C,
         Owner::Application,
         factoryMode,
         [](CComm& c) { return c.SetAdcMode(0, 6); },
         0,
         {onI2c({0x01, 0xC6})}},
        {"ADC rate below 6 is refused",
         I2C,
         Owner::Application,
         factoryMode,
         [](CComm& c) { return c.SetAdcMode(1, 5); },
         3,
         {}},
        {"ADC rate above 12 is refused",
         I2C,
         Owner::Application,
         factoryMode,
         [](CComm& c) { return c.SetAdcMode(1, 13); },
         3,
         {}},
    };
}

// One test body serves all three tables: it brings the chip into the starting state, runs the
// operation and compares the result, the whole transfer log and, where given, the waits.
class Frames : public ProtocolTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, GoOutAsWrittenDown) {
    const FrameCase& c = GetParam();
    CComm_Corvana comm;
    attach(sim::FramedVariant::Corvana, comm, c.iface);
    chip->rom().enter(c.start);
    // Comes after the owner is set, so a setup can override it, as the OTP packet case does. An
    // empty std::function would throw if called.
    if (c.setup) {
        c.setup(*chip);
    }
    // Cleared after the setup, so that the logs begin with the operation itself.
    chip->clearFrames();
    clock.clearDelays();
    // The operation may add checks of its own on what it read back. None of the checks stops the
    // test, so a wrong status still shows the frames that led to it.
    EXPECT_EQ(c.op(comm), c.result);
    EXPECT_EQ(seen(*chip), c.seen);
    if (c.waits) {
        EXPECT_EQ(clock.delays(), *c.waits);
    }
}

std::vector<FrameCase> allCases() {
    std::vector<FrameCase> out;
    for (auto part : {bootLoaderCases(), romLoaderCases(), debugCases()}) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// CaseName is there because the names hold spaces, commas and colons, which gtest refuses; what it
// returns must be unique over all three tables, as they share one suite.
INSTANTIATE_TEST_SUITE_P(BootFlashDebug, Frames, ::testing::ValuesIn(allCases()),
                         [](const auto& p) { return CaseName(p.param.name); });

// A page of 134 bytes read with nothing written: the numbers in bytes 3 to 5, each data byte as
// its two signed nibbles, high first.
TEST_F(ProtocolTest, AdcPageDecodesSignedNibbles) {
    // This chip is attached by hand, so the fixture's chip and plain stay null and its frames()
    // must not be called; the transfers are read from the chip itself.
    auto file = std::make_shared<sim::RegisterFileChip>();
    std::array<std::uint8_t, sim::RegisterFileChip::kRegisters> regs{};
    regs[3] = 2;
    regs[4] = 17;
    regs[5] = 8;
    // The first data byte sits at index 6. Its high nibble 8 is 8 - 16 = -8 and its low nibble F
    // is 15 - 16 = -1; nibbles up to 7 keep their value, as the 7 and 0 of the next byte show.
    regs[6] = 0x8F;
    regs[7] = 0x70;
    // The last data byte: 133 - 6 = 127, which lands in nibbles 254 and 255 as 7 and -1. It
    // catches a page that is read or decoded one byte short.
    regs[133] = 0x7F;
    file->setRegisters(regs);
    board->attachI2c(0x70, file);
    CComm_Corvana comm;
    comm.m_hDevice = token;
    std::uint8_t frame = 0, segment = 0, page = 0;
    std::array<std::int32_t, 256> nibbles{};
    std::array<std::uint32_t, 128> bytes{};
    ASSERT_EQ(comm.ReadAdcPage(&frame, &segment, &page, nibbles.data(), bytes.data()), 0);
    EXPECT_EQ(frame, 2);
    EXPECT_EQ(segment, 17);
    EXPECT_EQ(page, 8);
    EXPECT_EQ(bytes[0], 0x8Fu);
    EXPECT_EQ(nibbles[0], -8);
    EXPECT_EQ(nibbles[1], -1);
    EXPECT_EQ(nibbles[2], 7);
    EXPECT_EQ(nibbles[3], 0);
    EXPECT_EQ(nibbles[254], 7);
    EXPECT_EQ(nibbles[255], -1);
    const auto transfers = file->transfers();
    ASSERT_EQ(transfers.size(), 1u);
    // No register number is written first: the page is a bare read, 6 head bytes plus 128 data
    // bytes, which makes 134.
    EXPECT_TRUE(transfers[0].written.empty());
    EXPECT_EQ(transfers[0].readLength, 134u);
}

}  // namespace
}  // namespace prototest
