/*
 * Holds the table of protocol objects, finds the one in use and spreads its link fields over the
 * others.
 */
#include "shell/CommTable.h"

#include "core/Records.h"

std::array<std::unique_ptr<CComm>, kProtocolCount> g_pComm;

CComm* CurrentComm() {
    // As an unsigned size, even a negative number would become huge and fail the bound check
    // below.
    const std::size_t index = g_LinkConf.nProtocol;
    return index < g_pComm.size() ? g_pComm[index].get() : nullptr;
}

void SyncCommParams() {
    const CComm* current = CurrentComm();
    if (current == nullptr) {
        return;
    }
    // Copy through a snapshot: the current object is one of the targets.
    const auto hDevice = current->m_hDevice;
    const auto bFlag = current->m_bFlag;
    const auto nSlaveAddr = current->m_nSlaveAddr;
    const auto nInterface = current->m_nInterface;
    // Empty slots are skipped, so a partly filled table is fine.
    for (auto& comm : g_pComm) {
        if (comm) {
            comm->m_hDevice = hDevice;
            comm->m_bFlag = bFlag;
            comm->m_nSlaveAddr = nSlaveAddr;
            comm->m_nInterface = nInterface;
        }
    }
}
