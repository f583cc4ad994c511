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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Sleeps until one of the members ends or `until` comes.
void waitForAnEnd(const std::vector<pid_t>& members, pid_t group, Clock::time_point until) {
    std::vector<Descriptor> watched;
    std::vector<pollfd> fds;
    bool unwatched = false;
    for (const pid_t pid : members) {
        Descriptor fd(openPidFd(pid));
        if (fd.get() < 0) {
            // Gone already (ESRCH): looked at again at once.
            if (errno == ESRCH) {
                return;
            }
            unwatched = true;
            continue;
        }
        // The id may have gone to a newcomer between the look and the open.
        if (!runsIn(pid, group)) {
            return;
        }
        fds.push_back({fd.get(), POLLIN, 0});
        watched.push_back(std::move(fd));
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (unwatched) {
        left = std::min(left, kUnwatchedSlice);
    }
    if (left.count() <= 0) {
        return;
    }
    while (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno == EINTR) {
        left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            return;
        }
    }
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

bool endProcessGroup(pid_t group, Clock::time_point killAt, Clock::time_point giveUpAt) {
    if (group <= 0) {
        return true;
    }
    bool termSent = false;
    bool killSent = false;
    for (;;) {
        const std::vector<pid_t> members = liveGroupMembers(group);
        if (members.empty()) {
            return true;
        }
        const Clock::time_point now = Clock::now();
        if (!termSent) {
            ::kill(-group, SIGTERM);
            ::kill(-group, SIGCONT);
            termSent = true;
        }
        if (now >= killAt) {
            // Again on every look: a member forked after the last SIGKILL gets one too.
            ::kill(-group, SIGKILL);
            killSent = true;
        }
        if (killSent && now >= giveUpAt) {
            return false;
        }
        waitForAnEnd(members, group, killSent ? giveUpAt : killAt);
    }
}

}  // namespace platform
