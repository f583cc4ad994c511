/*
 * Picks real or simulated devices from an environment variable and hands the caller sole ownership
 * of the parts.
 */
#include "Backends.h"

#include <cstdlib>
#include <cstring>

namespace hidbridge::backend {

std::unique_ptr<HidBackend> makeHidapiBackend();
std::unique_ptr<DeviceMonitor> makeUdevMonitor();

Backends makeHardwareBackends() {
    Backends b;
    // May be null; the other members are filled in regardless.
    b.hid = makeHidapiBackend();
    b.topology = makeSysfsTopology(kDefaultSysfsRoot);
    b.makeMonitor = [] { return makeUdevMonitor(); };
    return b;
}

Backends makeBackendsFromEnvironment() {
    const char* choice = std::getenv("HIDBRIDGE_BACKEND");
    // The match is exact and case-sensitive: unset, empty or "SIM" falls through to hardware.
    if (choice && std::strcmp(choice, "sim") == 0) {
        return makeSimulatedBackends();
    }
    return makeHardwareBackends();
}

}  // namespace hidbridge::backend
