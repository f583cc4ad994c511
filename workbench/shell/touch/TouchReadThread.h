#pragma once

#include "core/LinkGate.h"
#include "hidbridge/CommStatus.h"
#include "platform/Event.h"
#include "protocol/TouchRecords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

class CComm;
class CMainDlg;

// The thread that turns every touch report of the chip into a WM_TOUCH_PACKET for the page on
// show. With a bridge board it waits for "TouchEvent" (set by the bridge library when the board
// reports a touch), takes the link gate for at most 80 ms, reads one report through the current
// protocol object and hands the packet with the read's status to the page, failed reads included.
// With the USB panel protocol it reads back to back and hands over only the reads that succeed;
// those reads take the gate too, since they read the records and the protocol object that the GUI
// thread changes under it. A read that cannot have the gate in time is skipped (the touch stays
// signalled and is read on the next pass); while a flow holds the link the thread waits for the
// hold to end.
//
// Every wait is for an event (a touch, reading enabled again, the hold's end, a switch to the USB
// panel protocol, a stop), so an idle thread uses no processor time. A panel read that fails at
// once (no panel open) is tried again after a pause on the process clock that doubles with each
// failure in a row, from 2 ms up to half a second; a change of the link ends the pause at once and
// starts the doubling afresh. A read that waited in vain for the panel's next report (status 10)
// is no such failure: the next read follows at once. It stops cooperatively: every wait gives up
// when a stop is requested, so Stop returns within the time of one protocol read even when the GUI
// thread is the one that stops it.
class TouchReadThread {
public:
    enum class Phase {
        NotStarted,
        Paused,           // reading disabled; waiting for it to be enabled again
        WaitingForTouch,  // waiting for "TouchEvent"
        WaitingForLink,   // a flow holds the link; waiting for the hold to end
        Reading,          // inside the protocol object's read
        PanelPause,       // a panel read failed; waiting before the next
        Delivering,       // waiting for the page to take the packet
        Stopped,
    };

    // touchEvent: the shared event "TouchEvent"; a null one means no board report can wake the
    // thread (it then reads only in the USB panel mode).
    TouchReadThread(CMainDlg& window, platform::EventHandle touchEvent, LinkGate& gate = TheLinkGate());
    ~TouchReadThread();
    TouchReadThread(const TouchReadThread&) = delete;
    TouchReadThread& operator=(const TouchReadThread&) = delete;

    // Start and Stop run on the thread that changes the link (the GUI thread).
    void Start();
    // Asks the thread to end and joins it. Safe to call more than once, and from the GUI thread
    // while the thread waits for it.
    void Stop();

    Phase CurrentPhase() const { return m_phase.load(); }
    // True from a change of the link until the thread has begun its read through the new link.
    bool LinkReadPending() const { return m_bLinkReadPending.load(); }
    // CPU time the thread has used so far (zero before it starts or after it ended).
    std::chrono::nanoseconds CpuTime() const;

    // The pause after `failures` panel reads in a row that failed at once.
    static std::chrono::milliseconds PanelRetryPause(int failures);

private:
    void Run(std::stop_token stop);
    bool WaitForTouch(const std::stop_token& stop);
    // Waits before the panel is read again after a failed read; false when a stop ended it. Sets
    // linkChanged when a change of the link ended it, or came while the read ran.
    bool PauseAfterFailedPanelRead(int failures, const std::stop_token& stop, bool& linkChanged);
    // Runs at the end of every link or records change (on the GUI thread): a switch to the USB
    // panel protocol wakes the thread from its wait for a board report, and any other change of
    // the link has it read once through the new link.
    void OnLinkChanged();

    // What a board read goes through: the protocol object and its link fields, the board's read
    // mode and the frame option. A device of 0 is no link.
    struct ReadLink {
        std::uint8_t protocol = 0xFF;
        std::uint32_t device = 0;
        std::uint8_t interface = 0xFF;
        std::uint8_t slaveAddress = 0;
        std::uint8_t readMode = 0xFF;
        std::uint8_t lengthByte = 0xFF;
        bool operator==(const ReadLink&) const = default;
        static ReadLink Current();
    };

    CMainDlg& m_window;
    platform::EventHandle m_touchEvent;
    LinkGate& m_gate;
    int m_nListener = 0;
    std::atomic<bool> m_bPanelSeen{false};
    std::atomic<bool> m_bLinkReadPending{false};
    ReadLink m_lastLink;  // GUI thread only
    // Set by every change of the link; a pause after a failed panel read ends on it.
    std::mutex m_linkChangeMutex;
    std::condition_variable_any m_linkChangeSeen;
    bool m_bLinkChanged = false;
    std::atomic<Phase> m_phase{Phase::NotStarted};
    std::jthread m_thread;
};

// Reads one touch report through comm into packet. A read that throws counts as a failed read
// (status 12), so a fault in one report never ends touch reading.
CommStatus ReadTouchPacket(CComm& comm, TouchPacket& packet);
