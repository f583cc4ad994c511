#pragma once

#include "ReplySlots.h"
#include "Report.h"

#include "../backend/Backends.h"
#include "platform/Event.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace hidbridge {

// Everything the library keeps while it runs: the transport, the open device, the reply slots and
// their events, the reader thread and the notification registration. One per start; a call that is
// in progress holds it alive, so shutdown never destroys what another thread still uses.
class Runtime {
public:
    explicit Runtime(backend::Backends backends);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Starts the reader thread; false when the transport is missing or the thread cannot start.
    bool start();
    // Ends the notification, closes the device and stops and joins the reader. Idempotent.
    void shutdown();

    backend::Backends& backends() { return backends_; }

    // ---- ids matched by discovery ----
    std::atomic<std::uint16_t> vendorId{0x10C4};
    std::atomic<std::uint16_t> productId{0x81B9};

    // ---- the device ----
    // The open device (nullptr when none). The holder keeps it alive for as long as it uses it.
    std::shared_ptr<backend::HidDevice> device() const;
    // The device when token names it, else nullptr.
    std::shared_ptr<backend::HidDevice> deviceFor(std::uint32_t token) const;
    // Closes the earlier device and makes this one current; returns its token.
    std::uint32_t installDevice(std::shared_ptr<backend::HidDevice> device);
    // Lets a read in progress end (bounded by the close wait), then forgets the device. A read that
    // is still running keeps the device alive until it returns.
    void closeDevice();

    // Serialises opening and closing against each other.
    std::mutex& openCloseMutex() { return openCloseMutex_; }

    // ---- transactions ----
    // One try of one export at a time, from clearing the slots to copying the replies out.
    std::mutex& transactionMutex() { return transactionMutex_; }
    ReplySlots& slots() { return slots_; }
    platform::Event& replyEvent() { return *usbReadEvent_; }
    // Ends the reader's sleep at once (while no device is open or it is paused), so it looks again.
    void wakeReader();

    // ---- notification ----
    // Starts a monitor that calls callback on arrival (true) and removal (false), and names the
    // touch-ready event. Replaces an earlier registration. False (nothing kept) on failure.
    bool registerNotification(backend::DeviceMonitor::Callback callback, platform::EventHandle touchEvent);
    // False when nothing was registered.
    bool unregisterNotification();

    // ---- reader ----
    void setReaderPaused(bool paused);

private:
    void readerLoop();
    void handleInput(const Report& report);
    // Sleeps up to d, returning early when stopping or when the device or pause state changed.
    void readerSleep(std::chrono::milliseconds d);
    void stopMonitor();

    backend::Backends backends_;
    const platform::EventHandle usbReadEvent_;
    const platform::EventHandle closeDeviceEvent_;
    ReplySlots slots_;
    std::mutex transactionMutex_;
    std::mutex openCloseMutex_;

    mutable std::mutex deviceMutex_;
    std::shared_ptr<backend::HidDevice> device_;
    std::uint32_t token_ = 0;
    std::uint32_t lastToken_ = 0;

    std::mutex notifyMutex_;  // registration and unregistration
    std::unique_ptr<backend::DeviceMonitor> monitor_;
    mutable std::mutex touchMutex_;  // what the reader looks at for touch-ready reports
    bool registered_ = false;
    platform::EventHandle touchEvent_;

    std::atomic<bool> paused_{false};
    std::atomic<bool> stop_{false};
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    bool wake_ = false;
    std::thread reader_;
    std::mutex lifecycleMutex_;
    bool shutDown_ = false;
};

// Thread-local marker: true while a notification callback runs on this thread.
bool inNotificationCallback();

}  // namespace hidbridge
