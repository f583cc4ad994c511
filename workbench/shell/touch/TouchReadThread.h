#pragma once

#include "platform/Event.h"
#include "protocol/CommStatus.h"
#include "protocol/TouchRecords.h"

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

class CComm;
class CMainDlg;

// The thread that turns every touch report of the chip into a WM_TOUCH_PACKET for the page on
// show. With a bridge board it waits for "TouchEvent" (set by the bridge library when the board
// reports a touch), takes the bus gate (shared with the debug log) for at most 80 ms, reads one
// report through the current protocol object and hands the packet with the read's status to the
// page, failed reads included. With the USB panel protocol it reads back to back, without event or
// gate, and hands over only the reads that succeed.
//
// It stops cooperatively: every wait (for reading to be enabled, for "TouchEvent", for the page
// to take a packet) gives up when a stop is requested, so Stop returns within the time of one
// protocol read even when the GUI thread is the one that stops it.
class TouchReadThread {
public:
    enum class Phase {
        NotStarted,
        Paused,           // reading disabled; looking at the flag again shortly
        WaitingForTouch,  // waiting for "TouchEvent"
        Reading,          // inside the protocol object's read
        Delivering,       // waiting for the page to take the packet
        Stopped,
    };

    // touchEvent and commLock: the shared events "TouchEvent" and the bus gate; a null touch event
    // means no board report can wake the thread (it then reads only in the USB panel mode).
    TouchReadThread(CMainDlg& window, platform::EventHandle touchEvent, platform::EventHandle commLock);
    ~TouchReadThread();
    TouchReadThread(const TouchReadThread&) = delete;
    TouchReadThread& operator=(const TouchReadThread&) = delete;

    void Start();
    // Asks the thread to end and joins it. Safe to call more than once, and from the GUI thread
    // while the thread waits for it.
    void Stop();

    Phase CurrentPhase() const { return m_phase.load(); }
    // CPU time the thread has used so far (zero before it starts or after it ended).
    std::chrono::nanoseconds CpuTime() const;

private:
    void Run(std::stop_token stop);
    bool WaitForReadEnable(const std::stop_token& stop);
    bool WaitForTouch(const std::stop_token& stop);
    // One report from the chip through a bridge board: gate, event reset, read, gate set again.
    CommStatus ReadBoardReport(TouchPacket& packet, bool* read);

    CMainDlg& m_window;
    platform::EventHandle m_touchEvent;
    platform::EventHandle m_commLock;
    std::atomic<Phase> m_phase{Phase::NotStarted};
    std::jthread m_thread;
};

// Reads one touch report through comm into packet. A read that throws counts as a failed read
// (status 12), so a fault in one report never ends touch reading.
CommStatus ReadTouchPacket(CComm& comm, TouchPacket& packet);
