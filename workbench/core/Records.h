#pragma once

#include <atomic>
#include <cstdint>

// The link and panel records and the few globals that every part of the workbench reads, the
// protocol objects included. Both records are kept in memory exactly as they lie in System.sys
// (link record first, then panel record), so loading and saving is a plain copy.
//
// Once the workbench's threads run, the GUI thread changes the records only inside a link or
// records change of the link gate, and every other thread reads them only inside a lease of it
// (core/LinkGate.h); the GUI thread itself reads them freely.

struct LinkConf {
    std::uint8_t bOpened = 0;        // 1 while a bridge device is open
    std::uint8_t nInterface = 0xFF;  // 0 I2C, 1 SPI, 2 the panel's own USB HID interface
    std::uint8_t nReadMode = 0xFF;   // board touch-read mode: 0 polling, 1 trigger
    std::uint8_t nClock = 0xFF;      // index into the interface's clock list
    std::uint8_t nSlaveAddr = 0xFF;  // 8-bit I2C address
    std::uint8_t nSpiMode = 0xFF;    // SPI phase and polarity, 0 to 3
    std::uint8_t reserved[2] = {0, 0};
    std::uint32_t hDevice = 0xFFFFFFFF;  // copy of the open device handle; informational only
    std::uint8_t nProtocol = 0;          // index into the protocol table
    std::uint8_t nFwMajor = 0;           // bit 7 set: read from the board
    std::uint8_t nFwMinor = 0;
    std::uint8_t nMaxPoints = 5;  // copy of PanelConf::nMaxPoints for the USB panel protocol
};

struct PanelConf {
    std::uint32_t nOrigin = 0;  // origin corner: 0 top left, 1 top right, 2 bottom left, 3 bottom right
    std::uint8_t bSwapXY = 0;
    std::uint8_t bPointId = 0;     // 1: points stored by touch identifier with events; 0: report order
    std::uint8_t bLengthByte = 1;  // 1: plain-I2C register frames carry a length byte
    std::uint8_t reserved = 0;
    std::uint32_t nScreenMode = 0;  // 0 channel counts times zoom, 1 maximum pixels
    std::uint32_t nTxNum = 15;
    std::uint32_t nRxNum = 10;
    std::uint32_t nZoom = 64;
    std::uint32_t nMaxX = 320;
    std::uint32_t nMaxY = 480;
    std::uint32_t nMaxPoints = 5;  // 1 to 11
    std::uint32_t nUsbPid = 0x81B9;
    std::uint32_t nUsbVid = 0x10C4;
    std::uint32_t nWin7Mode = 0;  // USB panel report mode: 0 serial, 1 parallel
};

static_assert(sizeof(LinkConf) == 16, "LinkConf is the first 16 bytes of System.sys");
static_assert(sizeof(PanelConf) == 48, "PanelConf is the last 48 bytes of System.sys");

extern LinkConf g_LinkConf;
extern PanelConf g_PanelConf;
// 0 mutual capacitance, 1 self capacitance, 2 and 3 mutual capacitance with paged registers.
// Written on the GUI thread and read by the chip accesses of other threads, hence atomic.
extern std::atomic<std::uint32_t> g_ChipClass;
// Touch reading allowed (cleared around a page switch). Written on the GUI thread, through
// SetReadEnable (core/ReadEnable.h), and read by the touch read thread, hence atomic.
extern std::atomic<std::uint8_t> g_bReadEnable;
