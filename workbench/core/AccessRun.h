#pragma once

#include "hidbridge/CommStatus.h"

#include <string>
#include <string_view>

// A status that says the link itself stopped answering: the write to the board failed or found no
// device (6), no reply came in time (7), the object holds no device (9), a direct USB transfer did
// not complete (10), a USB read failed (11), the device is closed (15). Every other failure is an
// answer (a refusal, a damaged reply, the chip's own error) and says nothing about the next access.
bool LinkIsDown(int status);

// Counts a run of many chip accesses made one after another (a configuration load, a register
// sweep, a trim write) and ends it at the first sign of a dead link, so a board that stopped
// answering holds the caller for one reply timeout, not one per access. An access the chip refused
// is counted and the run goes on.
//
//     AccessRun run;
//     for (const Trim& t : trims) {
//         if (!run.Count(comm->SetTrim(t))) break;  // the link is down: send nothing more
//     }
//     if (!run.Ok()) ShowError(run.FailureText("Write trims", trims.size()));
class AccessRun {
public:
    // Records one access. False when its status says the link is down: make no more accesses.
    bool Count(int status);

    int Made() const { return made_; }      // accesses made, the one that found the link down included
    int Failed() const { return failed_; }  // of them failed
    int Succeeded() const { return made_ - failed_; }
    int FirstFailure() const { return firstFailure_; }  // the status of the first failure, 0 if none
    bool Stopped() const { return stopped_; }           // ended at a dead link
    int StoppedBy() const { return stoppedBy_; }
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
