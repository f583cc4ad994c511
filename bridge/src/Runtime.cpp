/*
 * Runs one reader thread that takes the open device, reads a report and hands it to the reply
 * slots, or to the touch event when it is a touch-ready report. Callers install, look up and close
 * the device under a token, while the reader keeps its own reference for the length of one read.
 * Two events link the threads: one tells a transaction about its replies, the other tells a
 * closing thread that no read is running. When several locks are needed, the transaction mutex
 * comes before the open/close mutex, and the notification mutex before the touch mutex.
 */
#include "Runtime.h"

#include "Timings.h"

namespace hidbridge {

namespace {

thread_local bool t_inCallback = false;

}  // namespace

bool inNotificationCallback() {
    return t_inCallback;
}

Runtime::Runtime(backend::Backends backends)
    : backends_(std::move(backends)),
      // Private to this runtime: a runtime that is shutting down while a new one starts must not
      // signal the new one's transactions.
      usbReadEvent_(platform::createEvent(true, true)),
      closeDeviceEvent_(platform::createEvent(true, true)),
      slots_(usbReadEvent_) {
    // At rest both events are set. For the close event that means no read is in progress, so
    // closing a device the reader never took does not wait.
    usbReadEvent_->set();
    closeDeviceEvent_->set();
}

Runtime::~Runtime() {
    shutdown();
}

bool Runtime::start() {
    if (!backends_.hid) {
        return false;
    }
    try {
        reader_ = std::thread([this] { readerLoop(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// The lifecycle mutex is held to the end, so a second caller returns only after the reader has
// been joined. The device is closed before the join, which cancels a read the reader may be
// blocked in.
void Runtime::shutdown() {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    unregisterNotification();
    {
        // A try in progress ends first; later tries of this runtime find no device.
        std::lock_guard transaction(transactionMutex_);
        std::lock_guard lock(openCloseMutex_);
        closeDevice();
    }
    stop_ = true;
    wakeReader();
    if (reader_.joinable()) {
        reader_.join();
    }
}

std::shared_ptr<backend::HidDevice> Runtime::device() const {
    std::lock_guard lock(deviceMutex_);
    return device_;
}

std::shared_ptr<backend::HidDevice> Runtime::deviceFor(std::uint32_t token) const {
    std::lock_guard lock(deviceMutex_);
    // A closed runtime has token_ 0, so 0 is refused outright and a token from an earlier device
    // no longer matches.
    return token != 0 && token == token_ ? device_ : nullptr;
}

std::uint32_t Runtime::installDevice(std::shared_ptr<backend::HidDevice> device) {
    closeDevice();
    std::uint32_t token = 0;
    {
        std::lock_guard lock(deviceMutex_);
        device_ = std::move(device);
        token = ++lastToken_;
        // 0 is kept for "no device": after 0xFFFFFFFF the counter wraps to 0 and is stepped once
        // more, giving 1.
        if (token == 0) {
            token = ++lastToken_;
        }
        token_ = token;
    }
    wakeReader();
    return token;
}

void Runtime::closeDevice() {
    std::shared_ptr<backend::HidDevice> old;
    {
        std::lock_guard lock(deviceMutex_);
        // Taken out under the lock, so the reader cannot start another read on it. The cancel and
        // the wait follow outside the lock, so lookups are not held up for the length of the close
        // wait.
        old = std::move(device_);
        device_.reset();
        token_ = 0;
    }
    if (!old) {
        return;
    }
    old->cancelRead();
    closeDeviceEvent_->wait(timings().closeWait);
    // If the reader is still inside its read, its own reference closes the device when it returns.
}

bool Runtime::registerNotification(backend::DeviceMonitor::Callback callback,
                                   platform::EventHandle touchEvent) {
    std::lock_guard lock(notifyMutex_);
    stopMonitor();
    auto monitor = backends_.makeMonitor ? backends_.makeMonitor() : nullptr;
    auto wrapped = [cb = std::move(callback)](bool arrived) {
        // Set on whichever thread the monitor calls from, which lets code reached from the
        // callback find out through inNotificationCallback.
        t_inCallback = true;
        cb(arrived);
        t_inCallback = false;
    };
    if (!monitor || !monitor->start(std::move(wrapped))) {
        return false;
    }
    monitor_ = std::move(monitor);
    // The touch event is published only once the monitor runs, so a failed registration leaves the
    // reader nothing to signal.
    std::lock_guard touch(touchMutex_);
    registered_ = true;
    touchEvent_ = std::move(touchEvent);
    return true;
}

bool Runtime::unregisterNotification() {
    std::lock_guard lock(notifyMutex_);
    if (!monitor_) {
        return false;
    }
    stopMonitor();
    return true;
}

// Called with notifyMutex_ held. The touch lock is released before the monitor is stopped, so the
// reader can go on handling reports meanwhile.
void Runtime::stopMonitor() {
    {
        std::lock_guard touch(touchMutex_);
        registered_ = false;
        touchEvent_.reset();
    }
    if (monitor_) {
        monitor_->stop();
        monitor_.reset();
    }
}

void Runtime::setReaderPaused(bool paused) {
    paused_ = paused;
    wakeReader();
}

void Runtime::wakeReader() {
    {
        std::lock_guard lock(wakeMutex_);
        // The flag outlasts the notify: a wake that comes just before the reader goes to sleep
        // makes that sleep return at once.
        wake_ = true;
    }
    wakeCv_.notify_all();
}

void Runtime::readerSleep(std::chrono::milliseconds d) {
    std::unique_lock lock(wakeMutex_);
    wakeCv_.wait_for(lock, d, [this] { return wake_ || stop_.load(); });
    wake_ = false;
}

void Runtime::readerLoop() {
    Report buffer;
    while (!stop_) {
        // Read afresh each round, so changed timings apply from the next look at the device.
        const Timings t = timings();
        std::shared_ptr<backend::HidDevice> dev;
        bool paused = false;
        {
            std::lock_guard lock(deviceMutex_);
            paused = paused_;
            if (device_ && !paused) {
                dev = device_;
                // Reset together with taking the device, so a close that took the device after
                // us waits for this read to end.
                closeDeviceEvent_->reset();
            }
        }
        if (!dev) {
            slots_.foundNothing();
            readerSleep(paused ? t.pausedSleep : t.idleSleep);
            continue;
        }
        buffer.fill(0xFF);
        const auto result = dev->read(buffer, slots_.readTimeout(t.readWait));
        const bool failed = result.status == backend::IoStatus::Error;
        if (result.status == backend::IoStatus::Ok) {
            handleInput(buffer);
        } else {
            slots_.foundNothing();
        }
        // The reference goes before the event is set, so a closing thread released by the event
        // does not find the reader still holding the device.
        dev.reset();
        closeDeviceEvent_->set();
        // Without this pause a device that fails every read at once would keep the loop spinning.
        if (failed) {
            readerSleep(t.failedReadSleep);
        }
    }
    slots_.readerEnded();
}

void Runtime::handleInput(const Report& report) {
    if (isTouchReady(report)) {
        // Never a reply, whatever it says; only a "ready" report with a registration counts.
        if (report[5] == 1) {
            std::lock_guard lock(touchMutex_);
            if (registered_ && touchEvent_) {
                touchEvent_->set();
            }
        }
        return;
    }
    slots_.store(report);
}

}  // namespace hidbridge
