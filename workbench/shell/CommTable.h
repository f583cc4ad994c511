#pragma once

#include "protocol/ProtocolTable.h"

#include <array>
#include <memory>

// The seven protocol objects, indexed by g_LinkConf.nProtocol. Built and freed by the application
// object. Their link fields change only inside a link change of the GUI thread or a flow's hold;
// other threads use them only inside a lease of the link gate (core/LinkGate.h).
extern std::array<std::unique_ptr<CComm>, kProtocolCount> g_pComm;

// The current protocol object, g_pComm[g_LinkConf.nProtocol]; null while the table is empty or
// when the index is out of range.
CComm* CurrentComm();

// Copies the link fields (device handle, flag byte, slave address, interface) of the current
// protocol object into all seven, so a change of protocol keeps the open device. Inside a link
// change, once the threads have started.
void SyncCommParams();
