/*
 * Lets C clients start and stop the library, read and replace its waiting times, and choose the
 * sysfs root. Timings travel as a complete set, so to change one value a client gets them all,
 * alters that one and sets them all again. Timings and root can be set before the library starts.
 */
#include "Exports.h"

#include "Timings.h"

using namespace hidbridge;

namespace {

uint32_t toMs(std::chrono::milliseconds d) {
    return static_cast<uint32_t>(d.count());
}

}  // namespace

extern "C" {

int Hidbridge_Start(void) {
    return startLibrary() ? 1 : 0;
}

void Hidbridge_Shutdown(void) {
    // The notification thread cannot join itself; a shutdown from its callback is refused.
    if (inNotificationCallback()) {
        return;
    }
    shutdownLibrary();
}

void Hidbridge_GetTimings(HB_Timings* out) {
    if (!out) {
        return;
    }
    const Timings t = timings();
    out->writeWaitMs = toMs(t.writeWait);
    out->replyWaitMs = toMs(t.replyWait);
    out->readWaitMs = toMs(t.readWait);
    out->idleSleepMs = toMs(t.idleSleep);
    out->pausedSleepMs = toMs(t.pausedSleep);
    out->failedReadSleepMs = toMs(t.failedReadSleep);
    out->closeWaitMs = toMs(t.closeWait);
}

void Hidbridge_SetTimings(const HB_Timings* in) {
    if (!in) {
        // Null brings back the default values that Timings gives its fields.
        setTimings(Timings{});
        return;
    }
    using std::chrono::milliseconds;
    Timings t;
    t.writeWait = milliseconds(in->writeWaitMs);
    t.replyWait = milliseconds(in->replyWaitMs);
    t.readWait = milliseconds(in->readWaitMs);
    t.idleSleep = milliseconds(in->idleSleepMs);
    t.pausedSleep = milliseconds(in->pausedSleepMs);
    t.failedReadSleep = milliseconds(in->failedReadSleepMs);
    t.closeWait = milliseconds(in->closeWaitMs);
    setTimings(t);
}

void Hidbridge_SetUsbSysfsRoot(const char* path) {
    // Null removes the override, and KV_Get_USBDevice goes back to the backend's own topology.
    setSysfsRootOverride(path ? std::optional<std::string>(path) : std::nullopt);
}

}  // extern "C"
