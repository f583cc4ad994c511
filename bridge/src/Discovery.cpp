// Finding, opening and closing the board, device notification, and the root-hub check.

#include "Exports.h"

#include <string>

using namespace hidbridge;

namespace {

// The first interface with the set ids that opens, in enumeration order.
std::unique_ptr<backend::HidDevice> openFirstMatch(Runtime& rt) {
    // Each id is read once here, so one scan compares all interfaces with the same values even if
    // KV_SetUsbPidVid runs meanwhile.
    const uint16_t vid = rt.vendorId;
    const uint16_t pid = rt.productId;
    for (const auto& info : rt.backends().hid->enumerate()) {
        if (info.vendorId != vid || info.productId != pid) {
            continue;
        }
        // A matching interface that will not open is passed over and the scan goes on, so nullptr
        // can also mean present but not openable.
        if (auto dev = rt.backends().hid->open(info.path)) {
            return dev;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

void KV_SetUsbPidVid(uint16_t pid, uint16_t vid) {
    if (auto rt = acquireRuntime()) {
        // Only later searches use the new ids; a device that is already open stays as it is.
        rt->productId = pid;
        rt->vendorId = vid;
    }
}

void KV_GetUsbPidVid(uint32_t* pid, uint32_t* vid) {
    auto rt = acquireRuntime();
    const uint32_t p = rt ? rt->productId.load() : 0x81B9;
    const uint32_t v = rt ? rt->vendorId.load() : 0x10C4;
    if (pid) {
        *pid = p;
    }
    if (vid) {
        *vid = v;
    }
}

int KV_GetNumDevices(uint32_t* found) {
    auto rt = acquireRuntime();
    // The probe really opens the device and drops it again at the end of this statement. The
    // result is therefore 0 or 1 however many boards match.
    const bool present = rt && openFirstMatch(*rt) != nullptr;
    if (found) {
        *found = present ? 1 : 0;
    }
    return 0;
}

int KV_OpenDevice(uint32_t, uint32_t* out) {
    auto rt = acquireRuntime();
    if (!rt) {
        return 0;
    }
    // Held from the search to the installation, so no other open or close can come in between.
    std::lock_guard lock(rt->openCloseMutex());
    std::shared_ptr<backend::HidDevice> dev = openFirstMatch(*rt);
    if (!dev) {
        // The return value is the same as on success; the caller can tell only by *out, which
        // stays unwritten here.
        return 0;
    }
    const uint32_t token = rt->installDevice(std::move(dev));
    if (out) {
        *out = token;
    }
    return 0;
}

int KV_CloseDevice(void) {
    if (auto rt = acquireRuntime()) {
        std::lock_guard lock(rt->openCloseMutex());
        rt->closeDevice();
    }
    return 0;
}

int RegisterNotification(HB_DeviceChangeCallback callback, void* context, const char* eventName) {
    if (!callback || inNotificationCallback()) {
        return 0;
    }
    auto rt = acquireRuntime();
    if (!rt) {
        return 0;
    }
    platform::EventHandle touchEvent;
    if (eventName && *eventName) {
        // Without a name touchEvent stays a default handle and is passed on like that.
        touchEvent = platform::openNamedEvent(eventName, true, false);
    }
    const bool ok = rt->registerNotification(
        [callback, context](bool arrived) { callback(context, arrived ? 1 : 0); }, std::move(touchEvent));
    return ok ? 1 : 0;
}

int UnregisterNotification(void) {
    if (inNotificationCallback()) {
        return 0;
    }
    auto rt = acquireRuntime();
    return rt && rt->unregisterNotification() ? 1 : 0;
}

int KV_Get_USBDevice(void) {
    auto rt = acquireRuntime();
    if (!rt) {
        return 0;
    }
    const uint16_t vid = rt->vendorId;
    const uint16_t pid = rt->productId;
    // A root set by the client takes precedence over the backend's topology and is looked up
    // afresh on each call.
    if (auto root = sysfsRootOverride()) {
        return backend::makeSysfsTopology(*root)->onRootHubPort(vid, pid) ? 1 : 0;
    }
    auto* topology = rt->backends().topology.get();
    return topology && topology->onRootHubPort(vid, pid) ? 1 : 0;
}

}  // extern "C"
