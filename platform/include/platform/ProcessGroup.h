#pragma once

#include <chrono>
#include <vector>

#include <sys/types.h>

namespace platform {

// The processes of process group `group` that still run: ended ones that wait for their parent to
// collect them are not counted, since nothing of them runs any more. Empty when the group is gone.
std::vector<pid_t> liveGroupMembers(pid_t group);

// Ends whatever still runs in process group `group`: SIGTERM to the group (with SIGCONT, so a
// stopped member gets to act on it), then SIGKILL at killAt to what is left, and waits until no
// member runs or giveUpAt has passed. The wait sleeps until a member ends (or a deadline comes); a
// member forked meanwhile is found when the group is looked at again. True when nothing of the
// group runs any more. No signal goes out once the group is empty, so a later group with the same
// id is never hit.
//
// A process that left the group (setsid, setpgid) is no member and is beyond reach.
bool endProcessGroup(pid_t group, std::chrono::steady_clock::time_point killAt,
                     std::chrono::steady_clock::time_point giveUpAt);

}  // namespace platform
