#pragma once

#include "protocol/ProtocolTable.h"

#include <array>
#include <memory>

// The seven protocol objects, indexed by g_LinkConf.nProtocol. Built and freed by the application
// object; written only on the GUI thread.
extern std::array<std::unique_ptr<CComm>, kProtocolCount> g_pComm;

// The current protocol object, g_pComm[g_LinkConf.nProtocol]; null while the table is empty or
// when the index is out of range.
CComm* CurrentComm();

// Copies the link fields (device handle, flag byte, slave address, interface) of the current
// protocol object into all seven, so a change of protocol keeps the open device.
void SyncCommParams();
