#pragma once

#include "hidbridge/CommStatus.h"

// Telling a link that stopped answering from a chip that refused.

// A status that says the link itself stopped answering: the write to the board failed or found no
// device, no reply came in time, the object holds no device, a direct USB transfer did not
// complete, a USB read failed, the device is closed. Every other failure is an answer (a refusal, a
// damaged reply, the chip's own error) and says nothing about the next access.
bool LinkIsDown(int status);

// A few chip operations answer 12 ("Comm Error!") for any failure of their transfers, as their
// callers expect of them: the offset trims for the read of their shared register, a scan for its
// write and its polls, the chip's calibration for its mode probe, the touch reads, the boot
// loader's chip-select and the flash mode's preparation. Their result does not tell a refusing chip
// from a board that stopped answering. Where the protocol layer folds a status that says the link
// is down into such a result, it notes that status here, for the calling thread; a caller that must
// not wait out one reply timeout per access (a run of many accesses, the acquisition) asks
// LinkDownBehind after each access and ends there.
//
// The note belongs to the thread: a chip access runs on the thread that looks at its result.

// Notes `folded`, the status an access of this thread folded into its result, when it says the link
// is down and nothing is noted yet; anything else is ignored.
void NoteFoldedStatus(int folded);

// Forgets this thread's note: what an access noted before a run began says nothing about the run.
void ForgetFoldedStatus();

// Whether the link is down behind `result`, the result of an access just made on this thread: the
// result itself when it says so, else the status the access noted while folding, else 0 (the link
// answered). The note is forgotten either way, so each access is judged on its own.
CommStatus LinkDownBehind(int result);
