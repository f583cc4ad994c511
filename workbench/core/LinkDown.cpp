/*
 * Sorts statuses into dead link and answered, and carries one folded status per thread from the
 * access that hid it to the caller that asks.
 */
#include "core/LinkDown.h"

namespace {

// Holds kOk or a status that LinkIsDown accepts, nothing else; the first one noted stays until it
// is forgotten, so a later one does not replace it.
thread_local CommStatus t_folded = comm_status::kOk;

}  // namespace

bool LinkIsDown(int status) {
    using namespace comm_status;
    switch (status) {
        case kWriteUsbError:
        case kResponseTimeout:
        case kNoDevice:
        case kUsbTimeout:
        case kReadUsbError:
        case kDeviceClosed:
            return true;
        default:
            return false;
    }
}

void NoteFoldedStatus(int folded) {
    if (t_folded == comm_status::kOk && LinkIsDown(folded)) {
        t_folded = static_cast<CommStatus>(folded);
    }
}

void ForgetFoldedStatus() {
    t_folded = comm_status::kOk;
}

CommStatus LinkDownBehind(int result) {
    const CommStatus folded = t_folded;
    t_folded = comm_status::kOk;
    if (LinkIsDown(result)) {
        return static_cast<CommStatus>(result);
    }
    // A success says the link answered, whatever an earlier step of the access noted.
    return result == comm_status::kOk ? comm_status::kOk : folded;
}
