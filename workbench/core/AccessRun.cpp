#include "core/AccessRun.h"

#include "core/CommStatusText.h"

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

bool AccessRun::Count(int status) {
    ++made_;
    if (status == comm_status::kOk) {
        return true;
    }
    if (failed_++ == 0) {
        firstFailure_ = status;
    }
    if (LinkIsDown(status)) {
        stopped_ = true;
        stoppedBy_ = status;
        return false;
    }
    return true;
}

std::string AccessRun::FailureText(std::string_view what, int planned) const {
    if (Ok()) {
        return {};
    }
    std::string text(what);
    if (stopped_) {
        text += " stopped: " + CommStatusText(stoppedBy_) + " The link stopped answering after " +
                std::to_string(Succeeded()) + " of " + std::to_string(planned) +
                " accesses went through; nothing more was sent.";
        return text;
    }
    text += " failed (" + std::to_string(failed_) + " of " + std::to_string(planned) +
            "): " + CommStatusText(firstFailure_);
    return text;
}
