#include "ScratchDir.h"

#include "platform/ProcessGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Generous: only a machine that is stuck runs into it.
constexpr auto kBound = 20s;

// A shell script run as the leader of a process group of its own.
pid_t StartGroup(const std::string& script) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : 0;
}

template <typename Pred>
bool WaitFor(Pred pred) {
    const Clock::time_point until = Clock::now() + kBound;
    while (!pred()) {
        if (Clock::now() > until) {
            return pred();
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// The signal that ended our child, collected here.
int EndingSignal(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool Runs(pid_t pid) {
    return ::kill(pid, 0) == 0 && !platform::liveGroupMembers(::getpgid(pid)).empty();
}

TEST(ProcessGroup, AnEmptyGroupHasNoMembersAndEndsAtOnce) {
    const pid_t leader = StartGroup("exit 0");
    ASSERT_GT(leader, 0);
    EXPECT_EQ(EndingSignal(leader), 0);
    EXPECT_TRUE(platform::liveGroupMembers(leader).empty());
    EXPECT_TRUE(platform::endProcessGroup(leader, Clock::now() + kBound, Clock::now() + kBound));
    EXPECT_TRUE(platform::liveGroupMembers(0).empty());
}

// The leader has ended and waits for us to collect it; what it started still runs.
TEST(ProcessGroup, AnEndedLeaderIsNoMemberButWhatItLeftRunningIs) {
    ScratchDir dir{"process-group-test"};
    const fs::path pidFile = dir.path() / "child";
    const pid_t leader = StartGroup("sleep 60 & echo $! > '" + pidFile.string() + "'");
    ASSERT_GT(leader, 0);
    ASSERT_TRUE(
        WaitFor([&] { return !Read(pidFile).empty() && platform::liveGroupMembers(leader).size() == 1; }));
    const pid_t child = std::stoi(Read(pidFile));
    EXPECT_EQ(platform::liveGroupMembers(leader), std::vector<pid_t>{child});

    EXPECT_TRUE(platform::endProcessGroup(leader, Clock::now() + kBound, Clock::now() + kBound));
    EXPECT_TRUE(platform::liveGroupMembers(leader).empty());
    EXPECT_EQ(EndingSignal(leader), 0);
}

TEST(ProcessGroup, TermEndsWhatHeedsItAndKillWhatDoesNotOrWasStopped) {
    const struct {
        const char* name;
        std::string script;  // %READY% is a file it writes once its traps are set
        bool stop;           // the leader is stopped before the end
        bool killEarly;      // SIGKILL due at once instead of after the bound
        int leaderSignal;
    } rows[] = {
        {"a build that heeds TERM, with a child", "sleep 60 & echo > %READY%; wait", false, false, SIGTERM},
        {"a stopped build still gets TERM", "echo > %READY%; sleep 60 & wait", true, false, SIGTERM},
        {"a build that ignores TERM is killed when its time is up",
         "trap '' TERM; echo > %READY%; while :; do sleep 1; done", false, true, SIGKILL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDir dir{"process-group-test"};
        const fs::path ready = dir.path() / "ready";
        std::string script = row.script;
        script.replace(script.find("%READY%"), 7, "'" + ready.string() + "'");
        const pid_t leader = StartGroup(script);
        ASSERT_GT(leader, 0);
        ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }));
        if (row.stop) {
            ASSERT_EQ(::kill(leader, SIGSTOP), 0);
        }
        const Clock::time_point killAt = row.killEarly ? Clock::now() : Clock::now() + kBound;
        EXPECT_TRUE(platform::endProcessGroup(leader, killAt, Clock::now() + kBound));
        EXPECT_TRUE(platform::liveGroupMembers(leader).empty());
        EXPECT_EQ(EndingSignal(leader), row.leaderSignal);
    }
}

// A forked member that keeps forking is caught: each look at the group signals what is there now.
TEST(ProcessGroup, MembersForkedWhileTheGroupEndsAreEndedToo) {
    ScratchDir dir{"process-group-test"};
    const fs::path ready = dir.path() / "ready";
    const pid_t leader = StartGroup("trap '' TERM; echo > '" + ready.string() +
                                    "'; while :; do (trap '' TERM; sleep 60) & sleep 0.01; done");
    ASSERT_GT(leader, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }));
    EXPECT_TRUE(platform::endProcessGroup(leader, Clock::now() + 100ms, Clock::now() + kBound));
    EXPECT_TRUE(platform::liveGroupMembers(leader).empty());
    EXPECT_EQ(EndingSignal(leader), SIGKILL);
}

// A process that made a session of its own left the group on purpose: it is not reached.
TEST(ProcessGroup, AProcessThatLeftTheGroupIsBeyondReach) {
    ScratchDir dir{"process-group-test"};
    const fs::path pidFile = dir.path() / "escaped";
    const pid_t leader =
        StartGroup("setsid sh -c 'echo $$ > \"$0\"; exec sleep 60' '" + pidFile.string() + "' &");
    ASSERT_GT(leader, 0);
    ASSERT_TRUE(WaitFor([&] { return !Read(pidFile).empty(); }));
    const pid_t escaped = std::stoi(Read(pidFile));
    EXPECT_EQ(EndingSignal(leader), 0);
    EXPECT_TRUE(platform::endProcessGroup(leader, Clock::now() + kBound, Clock::now() + kBound));
    EXPECT_TRUE(Runs(escaped));
    ::kill(escaped, SIGKILL);
}

}  // namespace
