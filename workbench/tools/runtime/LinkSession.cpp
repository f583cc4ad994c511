/*
 * Moves the pinned protocol object, and the bridge behind it, to another chip address and back.
 * The first switch records the link through Save, later ones change the address on top of that
 * record, and Restore plays it back once. SPI settings are recorded only when the first switch
 * leaves an interface while a device is present.
 */
#include "tools/runtime/LinkSession.h"

#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CommTable.h"

LinkSession::LinkSession() : LinkSession(CurrentComm()) {}

LinkSession::LinkSession(CComm* comm) : m_pComm(comm) {}

LinkSession::~LinkSession() {
    Restore();
}

std::uint32_t LinkSession::Device() const {
    return m_pComm != nullptr ? m_pComm->m_hDevice : 0;
}

// The first record stands: after SwitchToI2c and then SwitchAddress, Restore still returns to the
// link from before both.
void LinkSession::Save(bool interfaceToo) {
    if (m_bSwitched || m_pComm == nullptr) {
        return;
    }
    m_bSwitched = true;
    m_bRestoreInterface = interfaceToo;
    m_nSavedInterface = m_pComm->m_nInterface;
    m_nSavedSlaveAddr = m_pComm->m_nSlaveAddr;
}

void LinkSession::SwitchToI2c(std::uint8_t address, LeaveFrom leaveFrom, std::uint8_t i2cClock) {
    if (m_pComm == nullptr) {
        return;
    }
    // Must be read before Save, which sets m_bSwitched.
    const bool firstSwitch = !m_bSwitched;
    Save(true);
    const std::uint8_t iface = m_pComm->m_nInterface;
    // SPI is left in both modes; an interface that is neither I2C nor SPI is left under AnyButI2c
    // but kept under SpiOnly.
    const bool leave = leaveFrom == LeaveFrom::AnyButI2c ? iface != kInterfaceI2c : iface == kInterfaceSpi;
    if (leave && HasDevice()) {
        if (firstSwitch) {
            // The operator's settings stand in when the bridge cannot say what it runs with, so a
            // failed query never puts settings back that nobody chose.
            m_nSavedSpiClock = g_LinkConf.nClock;
            m_nSavedSpiMode = g_LinkConf.nSpiMode;
            std::uint8_t clock = 0;
            std::uint8_t mode = 0;
            if (KV_GetSPIConf(Device(), &clock, &mode) == 0) {
                m_nSavedSpiClock = clock;
                m_nSavedSpiMode = mode;
            }
            m_bRestoreSpi = true;
        }
        m_pComm->SetInterface(kInterfaceI2c);
        KV_I2C_Conf(Device(), i2cClock);
    }
    if (HasDevice()) {
        m_pComm->SetSlaveAddr(address);
    }
}

void LinkSession::SwitchAddress(std::uint8_t address) {
    if (m_pComm == nullptr) {
        return;
    }
    Save(false);
    if (HasDevice()) {
        m_pComm->SetSlaveAddr(address);
    }
}

void LinkSession::Restore() {
    if (!m_bSwitched || m_pComm == nullptr) {
        return;
    }
    // Cleared before the device check, so a restore without a device uses up the record, and the
    // destructor's later call does nothing.
    m_bSwitched = false;
    if (!HasDevice()) {
        return;
    }
    if (m_bRestoreInterface) {
        m_pComm->SetInterface(m_nSavedInterface);
    }
    m_pComm->SetSlaveAddr(m_nSavedSlaveAddr);
    if (m_bRestoreSpi) {
        m_pComm->SetSPIConf(m_nSavedSpiClock, m_nSavedSpiMode);
    }
    m_bRestoreSpi = false;
}
