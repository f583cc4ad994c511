/*
 * Keeps three places in step: the board, the current protocol object and g_LinkConf. Opening
 * stores the new handle, sends the wanted settings, reads back what the board reports and finally
 * passes the result to the other protocol objects through SyncCommParams. Each routine that
 * changes the link holds a gate lease until it returns. OpenBridgeDevice calls two others while
 * holding its own, so it relies on the gate granting nested changes. The bridge library's calls
 * return 0 for success.
 */
#include "shell/touch/BridgeDevice.h"

#include "core/LinkGate.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CommTable.h"
#include "shell/ShowStatus.h"

namespace {

// Marks "no device" in g_LinkConf only; in a protocol object the same state is a handle of 0, so
// the two must not be compared or copied while closed.
constexpr std::uint32_t kNoDeviceHandle = 0xFFFFFFFF;

void markClosed() {
    g_LinkConf.hDevice = kNoDeviceHandle;
    g_LinkConf.bOpened = 0;
}

void readFirmwareVersion(const CComm& comm) {
    // Both parts go through locals, so a failed call leaves the recorded version unchanged.
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    if (KV_Get_BrodixFirmware_Version(comm.m_hDevice, &major, &minor) == 0) {
        g_LinkConf.nFwMajor = major;
        g_LinkConf.nFwMinor = minor;
    }
}

}  // namespace

void ReadBackLinkSettings() {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    CComm* found = CurrentComm();
    if (found == nullptr || found->m_hDevice == 0) {
        return;
    }
    CComm& comm = *found;
    std::uint8_t iface = 0;
    // The interface decides which settings can be asked for, so it comes first, and if it fails
    // nothing else is read.
    if (KV_GetInterface(comm.m_hDevice, &iface) != 0) {
        return;
    }
    // The board's answer replaces the selected interface: a USB selection (2), sent as I2C,
    // becomes 0 here when the board reports I2C.
    comm.m_nInterface = iface;
    g_LinkConf.nInterface = iface;
    if (iface == kInterfaceI2c) {
        std::uint8_t clock = 0;
        if (KV_GetI2CConf(comm.m_hDevice, &clock) == 0) {
            g_LinkConf.nClock = clock;
        }
        std::uint8_t address = 0;
        if (comm.GetSlaveAddr(&address) == 0) {
            g_LinkConf.nSlaveAddr = address;
        }
    } else if (iface == kInterfaceSpi) {
        std::uint8_t clock = 0;
        std::uint8_t mode = 0;
        if (KV_GetSPIConf(comm.m_hDevice, &clock, &mode) == 0) {
            g_LinkConf.nClock = clock;
            g_LinkConf.nSpiMode = mode;
        }
    }

    std::uint8_t readMode = 0;
    if (KV_GetReadTouchMode(comm.m_hDevice, &readMode) == 0) {
        g_LinkConf.nReadMode = readMode;
    }
}

bool BridgeBoardPresent() {
    std::uint32_t found = 0;
    // A failed count is treated as no board.
    return KV_GetNumDevices(&found) == 0 && found != 0;
}

void OpenBridgeDevice() {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::BoardReopened);
    if (!change) {
        return;
    }
    CComm* comm = CurrentComm();
    if (comm == nullptr) {
        markClosed();
        return;
    }
    if (!BridgeBoardPresent()) {
        ShowStatus(1, "No Device");
        markClosed();
        SyncCommParams();
        return;
    }
    std::uint32_t handle = 0;
    // Presence is probed again right before opening, so a board pulled since the first check ends
    // here with the open error. A handle of 0 also counts as failure, because 0 means "not open"
    // to the other routines.
    if (!BridgeBoardPresent() || KV_OpenDevice(comm->m_hDevice, &handle) != 0 || handle == 0) {
        ShowStatus(1, "Open Device false.");
        markClosed();
        SyncCommParams();
        return;
    }
    // Must be stored before ApplyLinkSettings, which returns without sending anything while the
    // handle is 0.
    comm->m_hDevice = handle;
    g_LinkConf.hDevice = handle;
    ShowStatus(0, "Device connect");
    g_LinkConf.bOpened = 1;

    ApplyLinkSettings();
    if (comm->m_hDevice != 0) {
        readFirmwareVersion(*comm);
        ReadBackLinkSettings();
    }
    // Comes after the read-back, so what is shared is the state the board reported, not the one
    // requested.
    SyncCommParams();
}

void ApplyLinkSettings() {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    CComm* comm = CurrentComm();
    // The board has no USB panel interface: with the panel selected it talks I2C.
    const std::uint8_t iface = g_LinkConf.nInterface == kInterfaceUsb ? kInterfaceI2c : g_LinkConf.nInterface;
    if (comm == nullptr || comm->m_hDevice == 0) {
        return;
    }
    // Clock, address and SPI mode are sent only if the board took the interface, as they belong to
    // it; the touch-read mode below is sent either way.
    if (comm->SetInterface(iface) == 0) {
        if (iface == kInterfaceI2c) {
            KV_I2C_Conf(comm->m_hDevice, g_LinkConf.nClock);
            comm->SetSlaveAddr(g_LinkConf.nSlaveAddr);
        } else if (iface == kInterfaceSpi) {
            KV_SPIConf(comm->m_hDevice, g_LinkConf.nClock, g_LinkConf.nSpiMode);
        }
    }
    KV_SetReadTouchMode(comm->m_hDevice, g_LinkConf.nReadMode);
}

void CloseRemovedBridgeDevice() {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::BoardRemoved);
    if (!change) {
        return;
    }
    // The close call takes no handle, so the object's own handle decides whether there is anything
    // to close.
    if (CComm* comm = CurrentComm(); comm != nullptr && comm->m_hDevice != 0) {
        KV_CloseDevice();
        comm->m_hDevice = 0;
    }
    ShowStatus(1, "No Device.");
    markClosed();
    // Cleared here because a later failed version read would otherwise leave the removed board's
    // version on record.
    g_LinkConf.nFwMajor = 0;
    g_LinkConf.nFwMinor = 0;
    // The other protocol objects would otherwise keep the dead handle and pass it on at the next
    // protocol change.
    SyncCommParams();
}
