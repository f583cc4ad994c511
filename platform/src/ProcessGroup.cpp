#include "platform/ProcessGroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor that becomes readable when the process ends. Through the system call: Debian 12's C
// library declares its wrapper without C linkage.
int openPidFd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// For a member the kernel gives no descriptor for (other than for having ended), the wait is cut
// into slices of this length.
constexpr std::chrono::milliseconds kUnwatchedSlice{50};

struct ProcessState {
    char state = 0;
    pid_t group = 0;
};

// Field 3 (state) and 5 (process group) of /proc/<pid>/stat. The command name in field 2 may hold
// blanks and parentheses, so the fields are counted from its last ')'.
bool readState(pid_t pid, ProcessState& out) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) {
        return false;
    }
    buffer[n] = '\0';
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || close + 2 >= text.size()) {
        return false;
    }
    const char* at = buffer + close + 2;
    out.state = *at;
    char* end = nullptr;
    std::strtol(at + 1, &end, 10);  // parent
    out.group = static_cast<pid_t>(std::strtol(end, &end, 10));
    return true;
}

bool runsIn(pid_t pid, pid_t group) {
    ProcessState state;
    return readState(pid, state) && state.group == group && state.state != 'Z' && state.state != 'X';
}

}  // namespace

std::vector<pid_t> liveGroupMembers(pid_t group) {
    std::vector<pid_t> members;
    if (group <= 0) {
        return members;
    }
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return members;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        if (runsIn(static_cast<pid_t>(pid), group)) {
            members.push_back(static_cast<pid_t>(pid));
        }
    }
    ::closedir(proc);
    return members;
}

GroupEnding::GroupEnding(pid_t group, Clock::time_point killAt, Clock::time_point giveUpAt)
    : m_group(group), m_killAt(killAt), m_giveUpAt(giveUpAt) {}

GroupEnding::~GroupEnding() {
    CloseDescriptors();
}

void GroupEnding::CloseDescriptors() {
    for (const int fd : m_descriptors) {
        ::close(fd);
    }
    m_descriptors.clear();
}

GroupEnding::State GroupEnding::Look() {
    CloseDescriptors();
    const std::vector<pid_t> members = liveGroupMembers(m_group);
    if (members.empty()) {
        return State::Ended;
    }
    const Clock::time_point now = Clock::now();
    if (!m_termSent) {
        ::kill(-m_group, SIGTERM);
        ::kill(-m_group, SIGCONT);
        m_termSent = true;
    }
    if (now >= m_killAt) {
        // Again at every look: a member forked after the last SIGKILL gets one too.
        ::kill(-m_group, SIGKILL);
        m_killSent = true;
    }
    if (m_killSent && now >= m_giveUpAt) {
        return State::GaveUp;
    }
    m_lookAgainBy = m_killSent ? m_giveUpAt : m_killAt;
    for (const pid_t pid : members) {
        const int fd = openPidFd(pid);
        if (fd < 0) {
            // Gone meanwhile: look again at once. Not watchable: look again soon.
            m_lookAgainBy = std::min(m_lookAgainBy, errno == ESRCH ? now : now + kUnwatchedSlice);
            continue;
        }
        // Its id may have gone to a newcomer between the look and the open.
        if (!runsIn(pid, m_group)) {
            ::close(fd);
            m_lookAgainBy = now;
            continue;
        }
        m_descriptors.push_back(fd);
    }
    return State::Waiting;
}

bool endProcessGroup(pid_t group, Clock::time_point killAt, Clock::time_point giveUpAt) {
    if (group <= 0) {
        return true;
    }
    GroupEnding ending(group, killAt, giveUpAt);
    for (;;) {
        const GroupEnding::State state = ending.Look();
        if (state != GroupEnding::State::Waiting) {
            return state == GroupEnding::State::Ended;
        }
        std::vector<pollfd> fds;
        for (const int fd : ending.EndDescriptors()) {
            fds.push_back({fd, POLLIN, 0});
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(ending.LookAgainBy() - Clock::now());
        if (left.count() > 0) {
            // Interrupted by a signal: looked at again, which is harmless.
            ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        }
    }
}

}  // namespace platform
