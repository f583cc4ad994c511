#pragma once

#include <functional>

namespace hidbridge::backend {

// Tells of HID devices that arrive and leave. The callback runs on the monitor's own thread.
class DeviceMonitor {
public:
    using Callback = std::function<void(bool arrived)>;

    virtual ~DeviceMonitor() = default;

    // Begins watching; false when the system's notification source cannot be opened.
    virtual bool start(Callback callback) = 0;

    // Stops watching and joins the monitor thread; no callback runs after it returns. It must not be
    // called from the callback itself.
    virtual void stop() = 0;
};

}  // namespace hidbridge::backend
