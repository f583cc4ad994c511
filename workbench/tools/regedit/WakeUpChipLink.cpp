/*
 * Runs each register access and the wake pulse on the protocol object current at that moment, so a
 * wait for it can end through m_stop.
 */
#include "tools/regedit/WakeUpChipLink.h"

#include "hidbridge.h"
#include "tools/regedit/ChipLease.h"

std::optional<CommStatus> WakeUpChipLink::ReadReg(std::uint8_t reg, std::uint8_t* value) {
    return WithCurrentComm([&](CComm& comm) { return comm.ReadReg(reg, value); }, m_stop);
}

std::optional<CommStatus> WakeUpChipLink::WriteReg(std::uint8_t reg, std::uint8_t value) {
    return WithCurrentComm([&](CComm& comm) { return comm.WriteReg(reg, value); }, m_stop);
}

bool WakeUpChipLink::WakePulse() {
    return WithCurrentComm(
               [](CComm& comm) {
                   if (comm.m_hDevice != 0 && KV_Brodix_IO_Ctrl(comm.m_hDevice, 0, 1, 1) == 0) {
                       KV_Brodix_IO_Ctrl(comm.m_hDevice, 1, 1, 1);
                   }
                   // True even when no pulse went out; only an empty result from WithCurrentComm
                   // makes WakePulse report false.
                   return true;
               },
               m_stop)
        .has_value();
}
