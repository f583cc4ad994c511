// The USB HID devices of this machine. hidapi (hidraw) finds them; the reports then go straight
// through the hidraw node hidapi names, because a hidapi handle is not safe for a read on one
// thread and a write on another, and cannot cut a waiting read short. The node gives both: writes
// and reads are independent system calls, and a read waits in poll() beside an eventfd that
// cancelRead() signals.

#include "Backends.h"

#include <hidapi/hidapi.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>

#include <mutex>

namespace hidbridge::backend {

namespace {

class HidrawDevice final : public HidDevice {
public:
    HidrawDevice(int fd, int cancelFd) : fd_(fd), cancelFd_(cancelFd) {}
    ~HidrawDevice() override {
        ::close(fd_);
        ::close(cancelFd_);
    }

    // hidraw sends an output report synchronously and the kernel bounds the transfer itself; a
    // report it could not send in that time comes back as an error.
    IoStatus write(std::span<const std::uint8_t> report, std::chrono::milliseconds) override {
        ssize_t n;
        do {
            n = ::write(fd_, report.data(), report.size());
        } while (n < 0 && errno == EINTR);
        return n == static_cast<ssize_t>(report.size()) ? IoStatus::Ok : IoStatus::Error;
    }

    ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
        pollfd p[2] = {{fd_, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
        int ready;
        do {
            ready = ::poll(p, 2, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0 || (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            return {IoStatus::Error, 0};
        }
        if (p[1].revents & POLLIN) {
            std::uint64_t v;
            (void)!::read(cancelFd_, &v, sizeof v);
            return {IoStatus::Timeout, 0};
        }
        if (ready == 0 || !(p[0].revents & POLLIN)) {
            return {IoStatus::Timeout, 0};
        }
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0) {
            return {errno == EAGAIN || errno == EINTR ? IoStatus::Timeout : IoStatus::Error, 0};
        }
        return {IoStatus::Ok, static_cast<std::size_t>(n)};
    }

    std::optional<std::size_t> getFeatureReport(std::span<std::uint8_t> buffer) override {
        const int n = ::ioctl(fd_, HIDIOCGFEATURE(buffer.size()), buffer.data());
        return n < 0 ? std::nullopt : std::optional<std::size_t>(n);
    }

    std::optional<std::size_t> getInputReport(std::span<std::uint8_t> buffer) override {
        const int n = ::ioctl(fd_, HIDIOCGINPUT(buffer.size()), buffer.data());
        return n < 0 ? std::nullopt : std::optional<std::size_t>(n);
    }

    bool setOutputReport(std::span<const std::uint8_t> report) override {
        // The ioctl takes a writable buffer although it only sends it.
        std::vector<std::uint8_t> copy(report.begin(), report.end());
        return ::ioctl(fd_, HIDIOCSOUTPUT(copy.size()), copy.data()) >= 0;
    }

    bool cancelRead() override {
        const std::uint64_t one = 1;
        return ::write(cancelFd_, &one, sizeof one) == sizeof one;
    }

private:
    const int fd_;
    const int cancelFd_;
};

class HidapiBackend final : public HidBackend {
public:
    HidapiBackend() = default;
    ~HidapiBackend() override { hid_exit(); }

    std::vector<DeviceInfo> enumerate() override {
        std::vector<DeviceInfo> out;
        // hid_enumerate keeps no state between calls, but its error text is process-wide.
        std::lock_guard lock(enumerateMutex_);
        hid_device_info* list = hid_enumerate(0, 0);
        for (auto* d = list; d; d = d->next) {
            if (d->path) {
                out.push_back(DeviceInfo{d->path, d->vendor_id, d->product_id});
            }
        }
        hid_free_enumeration(list);
        return out;
    }

    std::unique_ptr<HidDevice> open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            return nullptr;
        }
        const int cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (cancelFd < 0) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<HidrawDevice>(fd, cancelFd);
    }

private:
    std::mutex enumerateMutex_;
};

}  // namespace

std::unique_ptr<HidBackend> makeHidapiBackend() {
    if (hid_init() != 0) {
        return nullptr;
    }
    return std::make_unique<HidapiBackend>();
}

}  // namespace hidbridge::backend
