#include "core/AccessRun.h"

#include "core/CommStatusText.h"

bool LinkIsDown(int status) {
    switch (status) {
        case 6:   // "Write USB Error!": the write failed or there is no device
        case 7:   // "Wait Response Timeout!"
        case 9:   // "No Device!"
        case 10:  // "Wait Write Timeout!": a direct USB transfer did not complete
        case 11:  // "Read USB Error!"
        case 15:  // "Device Closed!"
            return true;
        default:
            return false;
    }
}

bool AccessRun::Count(int status) {
    ++made_;
    if (status == 0) {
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
