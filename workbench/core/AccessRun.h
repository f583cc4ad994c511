#pragma once

#include "core/LinkDown.h"

#include <string>
#include <string_view>

// Counts a run of many chip accesses made one after another (a configuration load, a register
// sweep, a trim write) and ends it at the first sign of a dead link, so a board that stopped
// answering holds the caller for one reply timeout, not one per access. An access the chip refused
// is counted and the run goes on. The link's state comes from the access's status, or, where the
// access folded a dead link into another result, from the note it left (LinkDownBehind): make the
// accesses on the thread that counts them, after the run was made.
//
//     AccessRun run;
//     for (const Trim& t : trims) {
//         if (!run.Count(comm->SetTrim(t))) break;  // the link is down: send nothing more
//     }
//     if (!run.Ok()) ShowError(run.FailureText("Write trims", trims.size()));
class AccessRun {
public:
    // Forgets what accesses before the run noted on this thread.
    AccessRun();

    // Records one access. False when the link is down behind its status: make no more accesses.
    bool Count(int status);

    int Made() const { return made_; }      // accesses made, the one that found the link down included
    int Failed() const { return failed_; }  // of them failed
    int Succeeded() const { return made_ - failed_; }
    int FirstFailure() const { return firstFailure_; }  // the status of the first failure, 0 if none
    bool Stopped() const { return stopped_; }           // ended at a dead link
    int StoppedBy() const { return stoppedBy_; }        // the status that said the link is down
    bool Ok() const { return failed_ == 0; }

    // The message of a run that did not go through, for `what` (a verb phrase such as "Write trims")
    // out of `planned` accesses:
    //   "Write trims failed (3 of 320): Checksum Error!"
    //   "Write trims stopped: Wait Response Timeout! The link stopped answering after 5 of 320
    //    accesses went through; nothing more was sent."
    // Empty when the run went through.
    std::string FailureText(std::string_view what, int planned) const;

private:
    int made_ = 0;
    int failed_ = 0;
    int firstFailure_ = 0;
    bool stopped_ = false;
    int stoppedBy_ = 0;
};
