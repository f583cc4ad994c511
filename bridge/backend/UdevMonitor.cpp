// Arrival and removal of HID devices, from a libudev monitor on its own thread.

#include "Backends.h"
#include "MonitorLoop.h"

#include <libudev.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace hidbridge::backend {

namespace {

// Owns the udev context, its monitor and the stop eventfd. The thread only borrows them, so they
// may be released only once it has been joined.
class UdevMonitor final : public DeviceMonitor {
public:
    ~UdevMonitor() override { stop(); }

    bool start(Callback callback) override {
        udev_ = udev_new();
        if (!udev_) {
            return false;
        }
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        // Nothing reads this counter, so after one write it stays readable and is seen both by the
        // loop's main wait and by its back-off pause.
        stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // The tests run in order and stop at the first failure, so the udev calls never get a null
        // monitor. The filter is set before receiving starts, which keeps notices of other
        // subsystems out from the beginning.
        if (!monitor_ || stopFd_ < 0 ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            release();
            return false;
        }
        thread_ = std::thread([this, cb = std::move(callback)] { run(cb); });
        return true;
    }

    // Without a thread, after a failed start or an earlier stop, only release runs, and that finds
    // nothing left to free.
    void stop() override {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            (void)!::write(stopFd_, &one, sizeof one);
            thread_.join();
        }
        release();
    }

private:
    void run(const Callback& callback) {
        MonitorLoopHooks hooks;
        hooks.poll = ::poll;
        hooks.receive = [this] {
            udev_device* dev = udev_monitor_receive_device(monitor_);
            if (!dev) {
                return MonitorNotice::Nothing;
            }
            // The action text belongs to the device, so it is compared before the reference is
            // dropped. A missing action counts as Other.
            const char* action = udev_device_get_action(dev);
            MonitorNotice notice = MonitorNotice::Other;
            if (action && std::strcmp(action, "add") == 0) {
                notice = MonitorNotice::Arrived;
            } else if (action && std::strcmp(action, "remove") == 0) {
                notice = MonitorNotice::Removed;
            }
            udev_device_unref(dev);
            return notice;
        };
        hooks.log = [](const std::string& line) { std::fprintf(stderr, "hidbridge: %s\n", line.c_str()); };
        RunMonitorLoop(udev_monitor_get_fd(monitor_), stopFd_, hooks, callback);
    }

    // Copes with a start that got only part of the way: each resource is tested, freed and reset,
    // so a repeated call frees nothing twice.
    void release() {
        if (monitor_) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
        if (udev_) {
            udev_unref(udev_);
            udev_ = nullptr;
        }
        if (stopFd_ >= 0) {
            ::close(stopFd_);
            stopFd_ = -1;
        }
    }

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int stopFd_ = -1;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<DeviceMonitor> makeUdevMonitor() {
    return std::make_unique<UdevMonitor>();
}

}  // namespace hidbridge::backend
