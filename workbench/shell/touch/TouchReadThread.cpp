#include "shell/touch/TouchReadThread.h"

#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "protocol/CComm.h"
#include "shell/CMainDlg.h"
#include "shell/CommTable.h"
#include "shell/TouchPacketSend.h"

#include <pthread.h>
#include <time.h>

#include <cstring>
#include <memory>

namespace {

constexpr auto kGateWait = std::chrono::milliseconds(80);
// How long one wait for "TouchEvent" lasts before the thread looks for a stop request. A set event
// wakes it at once; this only bounds how late a stop is noticed.
constexpr auto kTouchWaitSlice = std::chrono::milliseconds(25);
// While reading is paused (a page switch takes about 200 ms) the flag is looked at this often.
constexpr auto kPausePoll = std::chrono::milliseconds(1);
// A panel read that fails at once (no panel open) is tried again after this pause rather than in
// a loop that would keep a core busy.
constexpr auto kFailedPanelReadPause = std::chrono::milliseconds(2);

}  // namespace

CommStatus ReadTouchPacket(CComm& comm, TouchPacket& packet) {
    try {
        return comm.ReadTouchData(&packet.raw, &packet.frame);
    } catch (...) {
        return comm_status::kCommError;
    }
}

TouchReadThread::TouchReadThread(CMainDlg& window, platform::EventHandle touchEvent,
                                 platform::EventHandle commLock)
    : m_window(window), m_touchEvent(std::move(touchEvent)), m_commLock(std::move(commLock)) {}

TouchReadThread::~TouchReadThread() {
    Stop();
}

void TouchReadThread::Start() {
    if (m_thread.joinable()) {
        return;
    }
    m_phase = Phase::Paused;
    m_thread = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void TouchReadThread::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    m_thread.request_stop();
    m_thread.join();
    m_phase = Phase::Stopped;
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

bool TouchReadThread::WaitForReadEnable(const std::stop_token& stop) {
    if (g_bReadEnable != 0) {
        return !stop.stop_requested();
    }
    m_phase = Phase::Paused;
    while (g_bReadEnable == 0) {
        if (stop.stop_requested()) {
            return false;
        }
        std::this_thread::sleep_for(kPausePoll);
    }
    return !stop.stop_requested();
}

bool TouchReadThread::WaitForTouch(const std::stop_token& stop) {
    m_phase = Phase::WaitingForTouch;
    while (!stop.stop_requested()) {
        if (m_touchEvent) {
            if (m_touchEvent->wait(kTouchWaitSlice)) {
                return !stop.stop_requested();
            }
        } else {
            std::this_thread::sleep_for(kTouchWaitSlice);
        }
    }
    return false;
}

CommStatus TouchReadThread::ReadBoardReport(TouchPacket& packet, bool* read) {
    *read = false;
    // The gate is advisory: after its wait the thread goes on whoever holds it.
    if (m_commLock) {
        m_commLock->wait(kGateWait);
        m_commLock->reset();
    }
    CommStatus result = comm_status::kCommError;
    CComm* const comm = CurrentComm();
    // A report that comes while reading is paused stays signalled and is read once reading
    // resumes: a chip keeps its report (and its interrupt line) until it is read, and the board
    // signals only a new one.
    if (g_bReadEnable != 0) {
        m_touchEvent->reset();
        std::memset(static_cast<void*>(&packet), 0xFF, sizeof packet);
        if (comm != nullptr) {
            m_phase = Phase::Reading;
            result = ReadTouchPacket(*comm, packet);
            *read = true;
        }
    }
    if (m_commLock) {
        m_commLock->set();
    }
    return result;
}

void TouchReadThread::Run(std::stop_token stop) {
    // One buffer for the thread's whole life; the page gets a copy of it with every report.
    auto packet = std::make_unique<TouchPacket>();
    while (WaitForReadEnable(stop)) {
        // The page on show when the read begins is the one the packet is for.
        unsigned pageSerial = 0;
        CommStatus result = comm_status::kOk;
        if (g_LinkConf.nProtocol == kWin7Protocol) {
            pageSerial = m_window.PageSerial();
            CComm* panel = g_pComm[kWin7Protocol].get();
            m_phase = Phase::Reading;
            result = panel != nullptr ? ReadTouchPacket(*panel, *packet) : comm_status::kCommError;
            if (result != comm_status::kOk) {
                std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
                std::this_thread::sleep_for(kFailedPanelReadPause);
                continue;
            }
        } else {
            if (!WaitForTouch(stop)) {
                break;
            }
            pageSerial = m_window.PageSerial();
            bool read = false;
            result = ReadBoardReport(*packet, &read);
            if (!read) {
                continue;
            }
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
