#pragma once

#include "hidbridge/CommStatus.h"
#include "protocol/TouchRecords.h"

#include <cstdint>
#include <stop_token>
#include <string>

// A protocol object: turns the chip's operations into byte transfers through the bridge library.
// The workbench holds one object per protocol in its protocol table and calls the current one's
// virtual operations. The virtual operations keep a fixed order (their slot numbers are noted
// beside them); variants override some of them and may add their own after slot 60.
//
// Every operation returns a CommStatus unless its declaration says bool. The objects take no lock:
// each bridge call is serialised by the bridge library, and callers keep their multi-step work
// apart themselves.
class CComm {
public:
    CComm() = default;
    CComm(const CComm&) = delete;
    CComm& operator=(const CComm&) = delete;

    virtual ~CComm();  // slot 0

    // Chip settings: factory registers. The per-channel trims (slots 14 to 21) answer 3 and send
    // nothing for a channel whose register would lie beyond the factory map's last register, 0x7F.
    virtual CommStatus StoreCalibration();                                        // slot 1
    virtual CommStatus SetChipVol(std::uint8_t value);                            // slot 2
    virtual CommStatus GetChipVol(std::uint8_t* value);                           // slot 3
    virtual CommStatus SetGain(std::uint8_t value);                               // slot 4
    virtual CommStatus GetGain(std::uint8_t* value);                              // slot 5
    virtual CommStatus SetStartRxNo(std::uint8_t value);                          // slot 6
    virtual CommStatus GetStartRxNo(std::uint8_t* value);                         // slot 7
    virtual CommStatus SetTxNum(std::uint8_t value);                              // slot 8
    virtual CommStatus GetTxNum(std::uint8_t* value);                             // slot 9
    virtual CommStatus SetRxNum(std::uint8_t value);                              // slot 10
    virtual CommStatus GetRxNum(std::uint8_t* value);                             // slot 11
    virtual CommStatus SetTxOrder(std::uint8_t channel, std::uint8_t value);      // slot 12
    virtual CommStatus GetTxOrder(std::uint8_t channel, std::uint8_t* value);     // slot 13
    virtual CommStatus SetTxCap(std::uint8_t channel, std::uint8_t value);        // slot 14
    virtual CommStatus GetTxCap(std::uint8_t channel, std::uint8_t* value);       // slot 15
    virtual CommStatus SetTxOffset(std::uint8_t channel, std::uint8_t value);     // slot 16
    virtual CommStatus GetTxOffset(std::uint8_t channel, std::uint8_t* value);    // slot 17
    virtual CommStatus SetRxCap(std::uint8_t channel, std::uint8_t value);        // slot 18
    virtual CommStatus GetRxCap(std::uint8_t channel, std::uint8_t* value);       // slot 19
    virtual CommStatus SetRxOffset(std::uint8_t channel, std::uint8_t value);     // slot 20
    virtual CommStatus GetRxOffset(std::uint8_t channel, std::uint8_t* value);    // slot 21
    virtual CommStatus GetScanFreq(std::uint8_t* value);                          // slot 22
    virtual CommStatus SetScanFreq(std::uint8_t value);                           // slot 23
    virtual CommStatus SetRegs0F12(std::uint16_t first, std::uint16_t second);    // slot 24
    virtual CommStatus GetRegs0F12(std::uint16_t* first, std::uint16_t* second);  // slot 25
    virtual CommStatus SetRegs1316(std::uint16_t first, std::uint16_t second);    // slot 26
    virtual CommStatus GetRegs1316(std::uint16_t* first, std::uint16_t* second);  // slot 27
    virtual CommStatus SetReg17(std::uint8_t value);                              // slot 28
    virtual CommStatus GetReg17(std::uint8_t* value);                             // slot 29
    virtual CommStatus SetRegs1819(std::uint16_t value);                          // slot 30
    virtual CommStatus GetRegs1819(std::uint16_t* value);                         // slot 31

    // Calibration, modes, scans and data.
    // The chip's own calibration, polled until it ends. A stop request ends the polls: *done is
    // then left as it was and the status is that of the last transfer.
    CommStatus AutoCalibrate(std::uint8_t* done) { return AutoCalibrate(done, std::stop_token{}); }
    virtual CommStatus AutoCalibrate(std::uint8_t* done, std::stop_token stop);  // slot 32
    virtual CommStatus EnterWorkMode();                                          // slot 33
    virtual CommStatus EnterFactoryMode();                                       // slot 34
    virtual CommStatus EnterAuxMode();                                           // slot 35
    virtual CommStatus StartScan(std::uint8_t flag);                             // slot 36
    // nbytes data bytes of one row into nbytes / 2 values of out.
    virtual CommStatus ReadRawDataRow(std::uint8_t type, std::uint8_t row, std::uint32_t nbytes,
                                      std::uint32_t* out);                    // slot 37
    virtual CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame);   // slot 38
    virtual CommStatus ParsePacketLine(std::string line, TouchFrame* frame);  // slot 39

    // Register access.
    virtual CommStatus ReadReg(std::uint8_t reg, std::uint8_t* value);         // slot 40, work mode
    virtual CommStatus WriteReg(std::uint8_t reg, std::uint8_t value);         // slot 41, work mode
    virtual CommStatus ReadFactoryReg(std::uint8_t reg, std::uint8_t* value);  // slot 42
    virtual CommStatus WriteFactoryReg(std::uint8_t reg, std::uint8_t value);  // slot 43
    // The chip's pending debug log into buffer, its length into *length.
    virtual CommStatus ReadDebugLog(std::uint8_t* buffer, std::uint32_t* length);  // slot 44
    virtual bool WriteDebugData(const std::uint8_t* data, std::uint32_t count, std::uint32_t arg3,
                                std::uint32_t arg4);  // slot 45

    // Ways into the boot loader.
    virtual bool EnterBoot7902(int delay, bool check);  // slot 46
    virtual bool SoftReset();                           // slot 47
    virtual bool EnterBoot7903(int delay, bool check);  // slot 48
    virtual bool EnterBoot7904(int delay, bool check);  // slot 49
    virtual bool EnterBoot7907(int delay, bool check);  // slot 50
    virtual bool EnterBoot7906(int delay, bool check);  // slot 51

    // Self-capacitance registers and blocks, register banks.
    virtual CommStatus WriteSCapReg(std::uint8_t reg, std::uint8_t value);                      // slot 52
    virtual CommStatus ReadSCapReg(std::uint8_t reg, std::uint8_t* value);                      // slot 53
    virtual CommStatus WriteSCapChannel(std::uint8_t channel, std::uint8_t value, bool first);  // slot 54
    // n data bytes into n / 2 values of out; the first two arguments are not used.
    virtual CommStatus ReadSCapBlock(std::uint32_t unused1, std::uint32_t unused2, std::uint32_t n,
                                     std::uint32_t* out);                            // slot 55
    virtual CommStatus WriteSCapReg2(std::uint8_t reg, std::uint8_t value);          // slot 56
    virtual CommStatus ReadSCapReg2(std::uint8_t reg, std::uint8_t* value);          // slot 57
    virtual CommStatus WriteSCapChannel2(std::uint8_t channel, std::uint8_t value);  // slot 58
    virtual CommStatus ReadSCapBlock2(std::uint32_t unused1, std::uint32_t unused2, std::uint32_t n,
                                      std::uint32_t* out);  // slot 59
    virtual CommStatus SelectRegBank(std::uint8_t bank);    // slot 60

    // Link settings; each needs a device, and keeps what the board accepted.
    CommStatus SetInterface(std::uint8_t iface);
    CommStatus SetSlaveAddr(std::uint8_t address);
    CommStatus GetSlaveAddr(std::uint8_t* address);
    CommStatus SetSPIConf(std::uint8_t clock, std::uint8_t mode);
    // One bus transfer on the object's interface: I2C or SPI, 12 on any other.
    CommStatus Transfer(const std::uint8_t* write, std::uint16_t writeLength, std::uint8_t* read,
                        std::uint16_t readLength);
    // *mode := 3 when the chip answers in factory mode, 1 when it answers in work mode. A factory
    // probe that finds the link dead (LinkIsDown) is the answer: no work-mode probe follows.
    CommStatus ProbeMode(std::uint8_t* mode);
    // 12, the answer of an operation that folds `failure` (a transfer's status, or 9 for a missing
    // device) into it. A failure that says the link is down is noted for the calling thread
    // (core/LinkDown.h), so a caller running many accesses can still end at a dead link.
    static CommStatus FoldFailure(CommStatus failure);

    // ---- Boot loader, ROM loader, debug mode, PRAM, SFR and ADC -----------------------------
    // Called directly by the firmware tools. They talk to the chip at the slave address and over
    // the bus set on the board beforehand and change neither. Lengths, addresses and counts are the
    // caller's; every limit is checked before anything is sent, and a length of zero is refused
    // (3, or false) rather than sent as a wrapped count. Waits of zero or less are skipped.

    // Ways into the boot loader besides slots 46 to 51. The two pattern bytes after a reset are
    // sent blind: only the boot identifier read afterwards tells whether the loader took over.
    bool EnterBoot7905(int delay);                       // reset key to work register 0xBC
    CommStatus EnterBootByPins(int delay);               // reset pin pulse, then the entry pattern
    CommStatus EnterBootByPins50(int delay, int after);  // the same with the OTP entry pattern

    // Boot loader commands. prefixed puts 0xFA 0xFA before the command on I2C.
    CommStatus ReadBootId(bool prefixed, std::uint16_t* id);
    CommStatus FlashWriteEnable(bool prefixed);
    CommStatus FlashWriteDisable(bool prefixed);
    bool EraseFlash60(bool prefixed);
    bool EraseFlash61(bool prefixed);
    // One packet of data at a 16-bit address (sub: the loader's sub-command byte). On SPI the
    // prefixed form streams the data as 0xAF pairs; addressFirst sends the address with the first
    // byte, otherwise the data continue the previous packet.
    bool WriteFlashPacket(std::uint16_t length, bool addressFirst, std::uint16_t address,
                          const std::uint8_t* data, bool prefixed, std::uint8_t sub = 0);
    bool WriteFlashPacket24(std::uint32_t address, bool addressFirst, const std::uint8_t* data,
                            std::uint16_t length, bool prefixed);
    CommStatus ReadFlash(std::uint16_t address, std::uint16_t length, std::uint8_t* out);
    CommStatus ReadFlashChecksum(bool prefixed, std::uint8_t* sum);
    CommStatus BootReset(bool prefixed);

    // ROM loader (I2C): main flash up to 0x7FFF, information flash up to 0x3FF; XMODEM-CRC blocks.
    CommStatus WriteMainFlash(std::uint16_t length, std::uint16_t address, const std::uint8_t* data);
    CommStatus WriteInfoFlash(std::uint16_t length, std::uint16_t address, const std::uint8_t* data);
    CommStatus ReadMainFlash(std::uint16_t address, std::uint16_t length, std::uint8_t* out);
    CommStatus ReadInfoFlash(std::uint16_t address, std::uint16_t length, std::uint8_t* out);
    CommStatus EraseMainFlash();
    CommStatus EraseInfoFlash();
    CommStatus SendXmodemBlock(std::uint8_t block, const std::uint8_t* data);  // 128 data bytes
    CommStatus SendXmodemEot();

    // Debug mode (I2C). main selects the main flash, otherwise the information area (1 KB; 2 KB
    // for the 2K forms). The Words forms send word addresses and word counts.
    CommStatus EnterDebugMode(bool viaPins);
    CommStatus EnterDebugModeByPins();
    CommStatus PulseResetPins();
    CommStatus ReadFlashArea(std::uint16_t length, std::uint16_t address, bool main, std::uint8_t* out);
    CommStatus ReadFlashArea2K(std::uint16_t length, std::uint16_t address, bool main, std::uint8_t* out);
    CommStatus ReadFlashAreaWords(std::uint16_t length, std::uint16_t address, bool main, std::uint8_t* out);
    CommStatus WriteFlashArea(std::uint16_t length, bool main, std::uint16_t address,
                              const std::uint8_t* data);
    CommStatus WriteFlashArea2K(std::uint16_t length, bool main, std::uint16_t address,
                                const std::uint8_t* data);
    CommStatus WriteFlashAreaF0(std::uint16_t length, bool main, std::uint16_t address,
                                const std::uint8_t* data);
    CommStatus WriteFlashAreaF0Words(std::uint16_t length, bool main, std::uint16_t address,
                                     const std::uint8_t* data);
    bool WriteConfigPacket(std::uint16_t address, const std::uint8_t* data);  // 128 data bytes
    CommStatus ReadPram(std::uint16_t length, std::uint16_t address, std::uint8_t* out);
    CommStatus WritePram(std::uint16_t length, std::uint16_t address, const std::uint8_t* data);
    CommStatus SendCmd0A();  // system reset of a debug-mode chip
    CommStatus SendCmd0B();  // the other system reset
    CommStatus ReadSfr(std::uint8_t reg, std::uint8_t* value);
    CommStatus WriteSfrF6(bool on);
    CommStatus WriteXramWord(std::uint16_t address, std::uint16_t value);
    CommStatus ReadXramWord(std::uint16_t address, std::uint16_t* value);
    // Flash unlock sequences of the chips; A to D do not look at the device handle.
    CommStatus InitSfrSetA();
    CommStatus InitSfrSetB();
    CommStatus InitSfrSetC();
    CommStatus InitSfrSetD();
    CommStatus InitSfrSetE(bool on);
    CommStatus DebugSfrSequenceA();
    // Erase sequences of a debug-mode chip (kind true: main flash, false: information area).
    CommStatus PrepareFlashMode(bool kind);
    CommStatus PrepareFlashModeB(bool kind);

    // ADC test mode of a chip in factory mode: a = 1 streams ADC pages, 0 raw data; b is the
    // sampling rate code, 6 to 12. A page gives its frame, segment and page numbers, 128 bytes
    // and their 256 signed 4-bit samples, high nibble first.
    CommStatus SetAdcMode(std::uint8_t a, std::uint8_t b);
    CommStatus ReadAdcPage(std::uint8_t* frame, std::uint8_t* segment, std::uint8_t* page,
                           std::int32_t* nibbles, std::uint32_t* bytes);

    // The link fields, copied between the objects when the protocol changes.
    std::uint32_t m_hDevice = 0;  // bridge device token; 0 = none
    std::uint8_t m_bFlag = 0;     // copied along, read by no operation
    std::uint8_t m_nSlaveAddr = 0x70;
    std::uint8_t m_nInterface = 0;  // 0 I2C, 1 SPI, 2 the panel's own USB HID interface

protected:
    // Read-modify-write of the 4-bit trim of a channel in a register shared by two channels (even
    // channel low nibble, odd channel high nibble). A failed read of the register answers 12, also
    // without a device (FoldFailure).
    CommStatus SetNibble(std::uint8_t reg, std::uint8_t channel, std::uint8_t value);
    CommStatus GetNibble(std::uint8_t reg, std::uint8_t channel, std::uint8_t* value);
};

// The interfaces a protocol object can be set to.
inline constexpr std::uint8_t kInterfaceI2c = 0;
inline constexpr std::uint8_t kInterfaceSpi = 1;
inline constexpr std::uint8_t kInterfaceUsb = 2;
