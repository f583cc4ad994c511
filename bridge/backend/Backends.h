#pragma once

#include "DeviceMonitor.h"
#include "HidBackend.h"
#include "UsbTopology.h"

#include <functional>
#include <memory>
#include <string>

namespace hidbridge::backend {

// The transport the library runs on, chosen when it starts.
struct Backends {
    std::unique_ptr<HidBackend> hid;
    std::unique_ptr<UsbTopology> topology;
    // A new monitor for each notification registration.
    std::function<std::unique_ptr<DeviceMonitor>()> makeMonitor;
    bool simulated = false;
};

// The USB HID devices of this machine, through hidapi (hidraw), libudev and sysfs. Empty hid when
// hidapi cannot be initialised.
Backends makeHardwareBackends();

// The simulated boards of the process-wide simulator world.
Backends makeSimulatedBackends();

// HIDBRIDGE_BACKEND=sim selects the simulator, anything else the hardware.
Backends makeBackendsFromEnvironment();

// KV_Get_USBDevice on a sysfs tree (root holds one entry per USB device, as /sys/bus/usb/devices).
std::unique_ptr<UsbTopology> makeSysfsTopology(std::string root);

inline constexpr const char* kDefaultSysfsRoot = "/sys/bus/usb/devices";

}  // namespace hidbridge::backend
