/*
 * Turns the readiness of two descriptors into callbacks, all on the calling thread. Each pass
 * waits without a time limit, looks at the stop descriptor before the socket, and takes at most
 * one notice through the hooks. A pass that brought a notice goes straight back to the wait; a
 * failed one leaves its reason in a string and drops to the shared back-off at the bottom. The
 * count of failed passes in a row is all that carries over between passes, and it decides both the
 * logging and the pause.
 */
#include "MonitorLoop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace hidbridge::backend {

namespace {

std::string SystemError(int error) {
    return std::string(std::strerror(error)) + " (errno " + std::to_string(error) + ")";
}

}  // namespace

void RunMonitorLoop(int monitorFd, int stopFd, const MonitorLoopHooks& hooks,
                    const DeviceMonitor::Callback& callback) {
    int failedPasses = 0;
    for (;;) {
        pollfd fds[2] = {{monitorFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = hooks.poll(fds, 2, -1);
        std::string failure;
        if (ready < 0) {
            const int error = errno;
            // A signal is not a failure: the wait starts again with no pause and no change to the
            // count.
            if (error == EINTR) {
                continue;
            }
            failure = "poll failed: " + SystemError(error);
        } else if (fds[1].revents != 0) {
            // Written, or no longer usable: either way the owner wants the loop to end.
            return;
        } else if ((fds[0].revents & (POLLIN | POLLERR)) != 0) {
            // Receiving also clears a pending socket error (notices lost to a full buffer).
            switch (hooks.receive()) {
                case MonitorNotice::Arrived:
                    callback(true);
                    failedPasses = 0;
                    continue;
                case MonitorNotice::Removed:
                    callback(false);
                    failedPasses = 0;
                    continue;
                case MonitorNotice::Other:
                    // A notice of any kind proves that the socket works, so the next failure is
                    // logged again and starts from the shortest pause.
                    failedPasses = 0;
                    continue;
                case MonitorNotice::Nothing:
                    failure = (fds[0].revents & POLLERR) != 0
                                  ? "the socket reported an error; notices may be lost"
                                  : "the socket gave no notice";
                    break;
            }
        } else if ((fds[0].revents & (POLLHUP | POLLNVAL)) != 0) {
            hooks.log(
                "udev monitor: the notification socket was closed; arrival and removal of devices are no "
                "longer reported");
            return;
        } else {
            failure = "poll returned without a notice";
        }

        if (failedPasses == 0) {
            hooks.log("udev monitor: " + failure + "; trying again after a pause of up to " +
                      std::to_string(kMonitorBackOffBound.count()) + " ms");
        }
        // With 0 earlier failures the pause is 10 ms, with 3 it is 80 ms, and with 7 the 1280 ms
        // are cut to 1000. Capping the shift at 16 keeps it defined however long the run gets.
        const std::chrono::milliseconds pause =
            std::min(kMonitorBackOffBound, kMonitorFirstBackOff * (1L << std::min(failedPasses, 16)));
        ++failedPasses;
        // Only stopFd is watched here, since a socket still in error would end the pause at once.
        pollfd stop{stopFd, POLLIN, 0};
        const int stopped = hooks.poll(&stop, 1, static_cast<int>(pause.count()));
        if (stopped > 0) {
            return;
        }
        if (stopped < 0 && errno != EINTR) {
            // poll itself fails: pause all the same, at the price of a stop that waits for it.
            std::this_thread::sleep_for(pause);
        }
    }
}

}  // namespace hidbridge::backend
