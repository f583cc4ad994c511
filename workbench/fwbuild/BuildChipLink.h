#pragma once

#include "core/LinkGate.h"
#include "protocol/CComm.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

class LinkHold;

// The build window's chip work: the writers of the chip settings, the trims' read-back and a trim
// cell's write. Each runs as one job on the GUI thread with the current protocol object, and holds
// the link for its whole run, so the touch, debug and acquisition threads make no transfer in the
// middle of it (between a mode switch and the reads that need the mode, say).
class ChipSession {
public:
    ChipSession(CComm& comm, const LinkHold& hold) : m_comm(comm), m_hold(hold) {}

    CComm& Comm() const { return m_comm; }
    // Waits ms milliseconds through the process clock. False when the job must end at once
    // because the link was taken from it (a board reopen or a protocol change).
    bool Wait(std::int64_t ms) const;
    // True once the link was taken from the job.
    bool Ended() const;
    // What the job reports when it ended that way; empty while it has not.
    std::string EndedText() const;

private:
    CComm& m_comm;
    const LinkHold& m_hold;
};

using ChipJob = std::function<void(ChipSession&)>;

// Runs job with the current protocol object, holding the link. Returns an empty text when it ran
// to its end; otherwise why it did not: it could not start (the link held by another flow, no
// protocol object) or the link was taken from it on the way.
std::string RunChipJob(const ChipJob& job);

// The channel counts of the panel record, which other threads' chip accesses read: changed under
// the link gate. False (nothing changed) when the gate could not be had.
inline constexpr const char* kCountNotChangedText =
    "The channel count was not changed: the link did not come free.";
bool SetPanelTxNum(std::uint32_t count);
bool SetPanelRxNum(std::uint32_t count);
