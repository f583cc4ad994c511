#pragma once

#include <chrono>
#include <vector>

#include <sys/types.h>

namespace platform {

// The processes of process group `group` that still run: ended ones that wait for their parent to
// collect them are not counted, since nothing of them runs any more. Empty when the group is gone.
std::vector<pid_t> liveGroupMembers(pid_t group);

// The end of whatever still runs in a process group, one look at a time, so that a caller can wait
// for it in its own event loop: each look sends SIGTERM to the group at the first (with SIGCONT, so
// a stopped member gets to act on it) and SIGKILL to what is left from killAt on, until no member
// runs. No signal goes out once the group is empty, so a later group with the same id is never hit.
// A process that left the group (setsid, setpgid) is no member and is beyond reach.
class GroupEnding {
public:
    using Clock = std::chrono::steady_clock;
    enum class State {
        Ended,    // nothing of the group runs any more
        GaveUp,   // members still ran at giveUpAt, SIGKILL sent
        Waiting,  // look again when an end descriptor is readable, or by LookAgainBy
    };

    GroupEnding(pid_t group, Clock::time_point killAt, Clock::time_point giveUpAt);
    ~GroupEnding();
    GroupEnding(const GroupEnding&) = delete;
    GroupEnding& operator=(const GroupEnding&) = delete;

    // Looks at the group and signals what is due. The descriptors of the last look are closed.
    State Look();

    // While Waiting: descriptors that become readable when a member ends (valid until the next
    // look), and the moment to look again at the latest (a deadline, or sooner when a member could
    // not be watched).
    const std::vector<int>& EndDescriptors() const { return m_descriptors; }
    Clock::time_point LookAgainBy() const { return m_lookAgainBy; }

private:
    void CloseDescriptors();

    pid_t m_group;
    Clock::time_point m_killAt;
    Clock::time_point m_giveUpAt;
    bool m_termSent = false;
    bool m_killSent = false;
    std::vector<int> m_descriptors;
    Clock::time_point m_lookAgainBy;
};

// Ends what still runs in the group as GroupEnding does, waiting on the calling thread: it sleeps
// until a member ends or a deadline comes. True when nothing of the group runs any more.
bool endProcessGroup(pid_t group, std::chrono::steady_clock::time_point killAt,
                     std::chrono::steady_clock::time_point giveUpAt);

}  // namespace platform
