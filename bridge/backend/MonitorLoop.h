#pragma once

#include "DeviceMonitor.h"

#include <poll.h>

#include <chrono>
#include <functional>
#include <string>

namespace hidbridge::backend {

// What one receive from the notification socket brought.
enum class MonitorNotice {
    Arrived,
    Removed,
    Other,    // a notice of another kind (a change, a bind): nothing to report
    Nothing,  // no notice could be taken (dropped, or the socket's pending error was cleared)
};

// What the monitor's loop reaches of the system; tests replace them.
struct MonitorLoopHooks {
    // poll(2).
    std::function<int(pollfd* fds, nfds_t count, int timeoutMs)> poll;
    // Takes one notice from the socket.
    std::function<MonitorNotice()> receive;
    // One line for the log, without line end.
    std::function<void(const std::string& line)> log;
};

// How long the loop keeps away from a socket that gives nothing: the first pause, doubled at each
// failed pass in a row up to the bound.
inline constexpr std::chrono::milliseconds kMonitorFirstBackOff{10};
inline constexpr std::chrono::milliseconds kMonitorBackOffBound{1000};

// The monitor thread's loop: sleeps in poll until the notification socket (monitorFd) has a notice
// or stopFd becomes readable, and reports each arrival and removal through callback. It returns
// when stopFd is readable, or when the socket has been closed under it (no notice can come any
// more; said in the log).
//
// A pass that brings no notice (a failed poll, a socket that reports an error or wakes the loop
// without data, a receive that takes nothing) is followed by a pause that grows to a bound, and
// the first of such a run is said in the log; a stop ends the pause at once. So a socket that
// keeps failing never keeps a core busy, and a notice after it is reported as usual.
void RunMonitorLoop(int monitorFd, int stopFd, const MonitorLoopHooks& hooks,
                    const DeviceMonitor::Callback& callback);

}  // namespace hidbridge::backend
