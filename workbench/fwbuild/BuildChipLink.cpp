/*
 * Runs chip jobs and changes the panel's channel counts under the link gate. A job gets a
 * ChipSession, through which it reaches the protocol object, waits, and learns that the link was
 * lost.
 */
#include "fwbuild/BuildChipLink.h"

#include "core/CommStatusText.h"
#include "core/LinkGate.h"
#include "core/Records.h"
#include "hidbridge/CommStatus.h"
#include "platform/Clock.h"
#include "shell/CommTable.h"

bool ChipSession::Wait(std::int64_t ms) const {
    // The stop token cuts the delay short; Ended also catches a link lost just as the delay ran
    // out.
    return platform::delayMs(ms, m_hold.StopToken()) && !Ended();
}

bool ChipSession::Ended() const {
    return m_hold.Lost();
}

std::string ChipSession::EndedText() const {
    return Ended() ? LinkLostText(m_hold.LostReason()) : std::string();
}

std::string RunChipJob(const ChipJob& job) {
    // Stays in scope until the return, since the session refers to it and EndedText still asks it
    // after the job.
    const LinkHold hold = TheLinkGate().Hold(LinkGate::kAccessWait);
    if (!hold) {
        return kLinkBusyText;
    }
    CComm* comm = CurrentComm();
    if (comm == nullptr) {
        return CommStatusText(comm_status::kNoDevice);
    }
    ChipSession session(*comm, hold);
    job(session);
    return session.EndedText();
}

bool SetPanelTxNum(std::uint32_t count) {
    // The lease must live past the assignment, so it is a named local.
    const GateLease change = TheLinkGate().BeginRecordsChange();
    if (change) {
        g_PanelConf.nTxNum = count;
    }
    return static_cast<bool>(change);
}

bool SetPanelRxNum(std::uint32_t count) {
    const GateLease change = TheLinkGate().BeginRecordsChange();
    if (change) {
        g_PanelConf.nRxNum = count;
    }
    return static_cast<bool>(change);
}
