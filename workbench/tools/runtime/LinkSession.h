#pragma once

#include "protocol/CComm.h"

#include <cstdint>

// A flow's link to the chip. Made at the start of the flow, under the flow's hold on the link, it
// pins the protocol object that is current then: the flow talks through that object to its end,
// whatever happens to the protocol table meanwhile (a protocol change ends the hold, and the flow
// ends at its next step). A flow that works at a fixed chip address switches the pinned object and
// the bridge to it, and the session puts interface, slave address and SPI settings back on every
// way out: Restore, or the destructor when the flow returns early, is stopped, or lost the link.
// Every bridge call is made only while the pinned object holds a device handle.
class LinkSession {
public:
    // Which interfaces are left for I2C with their SPI settings saved: every one but I2C (the
    // flash mode), or SPI only (the debug mode, the boot loader's OTP read).
    enum class LeaveFrom { AnyButI2c, SpiOnly };

    // Pins the current protocol object (none while the table is empty).
    LinkSession();
    explicit LinkSession(CComm* comm);
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;
    ~LinkSession();

    CComm* Comm() const { return m_pComm; }
    // The pinned object's device handle; 0 without an object or device.
    std::uint32_t Device() const;
    bool HasDevice() const { return Device() != 0; }

    // Saves interface and slave address; when the interface is one to leave, reads the bridge's
    // two SPI settings, switches the bridge to I2C (kept by the object when the bridge takes it)
    // with clock index i2cClock; then sets the slave address (kept when taken). A second switch
    // keeps the first one's saved link.
    void SwitchToI2c(std::uint8_t address, LeaveFrom leaveFrom = LeaveFrom::AnyButI2c,
                     std::uint8_t i2cClock = 2);
    // Saves the slave address and sets it, nothing else (the XMODEM download).
    void SwitchAddress(std::uint8_t address);

    // Puts the saved link back: interface and slave address (each kept by the object when the
    // bridge takes it), then the saved SPI settings when the interface was left. Does nothing when
    // nothing was switched or it was restored already.
    void Restore();

private:
    void Save(bool interfaceToo);

    CComm* m_pComm = nullptr;
    bool m_bSwitched = false;
    bool m_bRestoreInterface = false;
    bool m_bRestoreSpi = false;
    std::uint8_t m_nSavedInterface = 0;
    std::uint8_t m_nSavedSlaveAddr = 0;
    std::uint8_t m_nSavedSpiClock = 0;
    std::uint8_t m_nSavedSpiMode = 0;
};
