/*
 * Tallies the results of a run of accesses and words its failure: Count updates the totals and
 * FailureText reads them.
 */
#include "core/AccessRun.h"

#include "core/CommStatusText.h"

AccessRun::AccessRun() {
    ForgetFoldedStatus();
}

bool AccessRun::Count(int status) {
    ++made_;
    // Asked for a success too, because the call also clears the thread's note.
    const CommStatus down = LinkDownBehind(status);
    if (status == comm_status::kOk) {
        return true;
    }
    if (failed_++ == 0) {
        firstFailure_ = status;
    }
    if (down != comm_status::kOk) {
        stopped_ = true;
        stoppedBy_ = down;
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
        // With 6 accesses made and the sixth finding the link down, this reads "after 5 of 320".
        text += " stopped: " + CommStatusText(stoppedBy_) + " The link stopped answering after " +
                std::to_string(Succeeded()) + " of " + std::to_string(planned) +
                " accesses went through; nothing more was sent.";
        return text;
    }
    text += " failed (" + std::to_string(failed_) + " of " + std::to_string(planned) +
            "): " + CommStatusText(firstFailure_);
    return text;
}
