#include "shell/touch/TouchReadThread.h"

#include "core/ProtocolIndex.h"
#include "core/ReadEnable.h"
#include "core/Records.h"
#include "protocol/CComm.h"
#include "shell/CMainDlg.h"
#include "shell/CommTable.h"
#include "shell/TouchPacketSend.h"

#include "platform/Clock.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// A panel read that fails at once (no panel open) is tried again after a pause rather than in a
// loop that would keep a core busy; the pause doubles from the first up to the bound, since only a
// change of the link (which ends it at once) is likely to mend such a failure.
constexpr std::chrono::milliseconds kFirstPanelRetryPause{2};
constexpr std::chrono::milliseconds kPanelRetryPauseBound{500};

}  // namespace

std::chrono::milliseconds TouchReadThread::PanelRetryPause(int failures) {
    return std::min(kPanelRetryPauseBound, kFirstPanelRetryPause * (1L << std::clamp(failures, 0, 16)));
}

CommStatus ReadTouchPacket(CComm& comm, TouchPacket& packet) {
    try {
        return comm.ReadTouchData(&packet.raw, &packet.frame);
    } catch (...) {
        return comm_status::kCommError;
    }
}

TouchReadThread::TouchReadThread(CMainDlg& window, platform::EventHandle touchEvent, LinkGate& gate)
    : m_window(window),
      m_touchEvent(touchEvent ? std::move(touchEvent) : platform::createEvent(true, false)),
      m_gate(gate) {}

TouchReadThread::~TouchReadThread() {
    Stop();
}

void TouchReadThread::Start() {
    if (m_thread.joinable()) {
        return;
    }
    m_phase = Phase::Paused;
    m_bPanelSeen = g_LinkConf.nProtocol == kWin7Protocol;
    m_lastLink = ReadLink{};
    m_nListener = m_gate.AddChangeListener([this] { OnLinkChanged(); });
    m_thread = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void TouchReadThread::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    m_gate.RemoveChangeListener(m_nListener);
    m_thread.request_stop();
    // The thread may be waiting for a board report: the wake-up it needs to see the stop.
    const bool wasSet = m_touchEvent->isSet();
    m_touchEvent->set();
    m_thread.join();
    if (!wasSet) {
        m_touchEvent->reset();
    }
    m_phase = Phase::Stopped;
}

void TouchReadThread::OnLinkChanged() {
    {
        std::lock_guard lock(m_linkChangeMutex);
        m_bLinkChanged = true;
    }
    m_linkChangeSeen.notify_all();
    const bool panel = g_LinkConf.nProtocol == kWin7Protocol;
    if (m_bPanelSeen.exchange(panel) != panel && panel) {
        // The thread may wait for a board report that will not come: the panel is read instead.
        m_touchEvent->set();
        return;
    }
    // A chip keeps its report, and its interrupt line, until the report is read, and the board
    // signals only a new one. A report left unread, because the last read did not fit the chip or
    // because the link changed under it, would stop touches for good: once the link has changed
    // the thread reads through it, board report or not.
    const ReadLink link = ReadLink::Current();
    if (link != m_lastLink && !panel && link.device != 0) {
        m_bLinkReadPending = true;
        m_touchEvent->set();
    }
    m_lastLink = link;
}

TouchReadThread::ReadLink TouchReadThread::ReadLink::Current() {
    ReadLink link;
    link.protocol = g_LinkConf.nProtocol;
    link.readMode = g_LinkConf.nReadMode;
    link.lengthByte = g_PanelConf.bLengthByte;
    if (const CComm* comm = CurrentComm()) {
        link.device = comm->m_hDevice;
        link.interface = comm->m_nInterface;
        link.slaveAddress = comm->m_nSlaveAddr;
    }
    return link;
}

std::chrono::nanoseconds TouchReadThread::CpuTime() const {
    if (!m_thread.joinable()) {
        return {};
    }
    clockid_t id{};
    timespec ts{};
    if (pthread_getcpuclockid(const_cast<std::jthread&>(m_thread).native_handle(), &id) != 0 ||
        clock_gettime(id, &ts) != 0) {
        return {};
    }
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

bool TouchReadThread::WaitForTouch(const std::stop_token& stop) {
    m_phase = Phase::WaitingForTouch;
    m_touchEvent->wait();
    return !stop.stop_requested();
}

bool TouchReadThread::PauseAfterFailedPanelRead(int failures, const std::stop_token& stop,
                                                bool& linkChanged) {
    platform::Clock& clock = platform::clock();
    // The pause's end is fixed before the phase shows it.
    const std::int64_t until = clock.nowMs() + PanelRetryPause(failures).count();
    m_phase = Phase::PanelPause;
    std::unique_lock lock(m_linkChangeMutex);
    const platform::WaitResult result =
        clock.waitUntil(lock, m_linkChangeSeen, until, stop, [this] { return m_bLinkChanged; });
    linkChanged = std::exchange(m_bLinkChanged, false);
    return result != platform::WaitResult::Stopped;
}

void TouchReadThread::Run(std::stop_token stop) {
    // One buffer for the thread's whole life; the page gets a copy of it with every report.
    auto packet = std::make_unique<TouchPacket>();
    bool panel = m_bPanelSeen.load();
    int failedPanelReads = 0;  // in a row, each failing at once
    for (;;) {
        if (g_bReadEnable == 0) {
            m_phase = Phase::Paused;
        }
        if (!WaitForReadEnable(stop) || (!panel && !WaitForTouch(stop))) {
            break;
        }
        // The page on show when the read begins is the one the packet is for.
        const unsigned pageSerial = m_window.PageSerial();
        GateLease lease = m_gate.Take(LinkGate::kAccessWait, stop);
        if (!lease) {
            // Skipped: a touch stays signalled and is read on the next pass.
            m_phase = Phase::WaitingForLink;
            if (!m_gate.WaitUntilNotHeld(stop)) {
                break;
            }
            continue;
        }
        panel = g_LinkConf.nProtocol == kWin7Protocol;
        // A report that comes while reading is paused stays signalled and is read once reading
        // resumes: a chip keeps its report (and its interrupt line) until it is read, and the board
        // signals only a new one.
        if (g_bReadEnable == 0 || stop.stop_requested()) {
            continue;
        }
        CommStatus result = comm_status::kCommError;
        m_phase = Phase::Reading;
        if (panel) {
            // The panel is read without board reports; one that is left from before would only
            // cost a needless board read after a switch back.
            m_touchEvent->reset();
            {
                // From here on a change of the link may mend a failure of this read.
                std::lock_guard changes(m_linkChangeMutex);
                m_bLinkChanged = false;
            }
            CComm* comm = g_pComm[kWin7Protocol].get();
            // A panel report names only the touches it carries: the events of the others must read
            // as no event, not as whatever the last packet left there.
            std::memset(static_cast<void*>(packet.get()), 0xFF, sizeof *packet);
            result = comm != nullptr ? ReadTouchPacket(*comm, *packet) : comm_status::kCommError;
            lease.Release();
            if (result != comm_status::kOk) {
                std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
                if (result == comm_status::kUsbTimeout) {
                    // The read waited for a report itself: the panel is there and idle.
                    failedPanelReads = 0;
                    continue;
                }
                bool linkChanged = false;
                if (!PauseAfterFailedPanelRead(failedPanelReads, stop, linkChanged)) {
                    break;
                }
                failedPanelReads = linkChanged ? 0 : failedPanelReads + 1;
                continue;
            }
            failedPanelReads = 0;
        } else {
            m_touchEvent->reset();
            m_bLinkReadPending = false;
            std::memset(static_cast<void*>(packet.get()), 0xFF, sizeof *packet);
            CComm* comm = CurrentComm();
            if (comm == nullptr) {
                continue;
            }
            result = ReadTouchPacket(*comm, *packet);
            lease.Release();
        }
        if (stop.stop_requested()) {
            break;
        }
        if (g_bReadEnable == 0) {
            continue;
        }
        m_phase = Phase::Delivering;
        if (SendTouchPacket(m_window, *packet, result, pageSerial, stop) == SendOutcome::Stopped) {
            break;
        }
    }
    m_phase = Phase::Stopped;
}
