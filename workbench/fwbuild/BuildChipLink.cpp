#include "fwbuild/BuildChipLink.h"

#include "core/Records.h"
#include "platform/Clock.h"
#include "shell/CommTable.h"

bool ChipSession::Wait(std::int64_t ms) const {
    return platform::delayMs(ms, m_stop) && !Ended();
}

std::string ChipSession::EndedText() const {
    return Ended() ? "The link to the chip was taken over; the chip work ended." : std::string();
}

std::string RunChipJob(const ChipJob& job) {
    CComm* comm = CurrentComm();
    if (comm == nullptr) {
        return "No Device!";
    }
    ChipSession session(*comm, std::stop_token{});
    job(session);
    return session.EndedText();
}

void SetPanelTxNum(std::uint32_t count) {
    g_PanelConf.nTxNum = count;
}

void SetPanelRxNum(std::uint32_t count) {
    g_PanelConf.nRxNum = count;
}
