// The device monitor's loop: it sleeps in poll until a notice or a stop comes, reports arrivals and
// removals, and a socket that keeps failing makes it pause, up to a bound, rather than spin.

#include "MonitorLoop.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using hidbridge::backend::MonitorLoopHooks;
using hidbridge::backend::MonitorNotice;
using hidbridge::backend::RunMonitorLoop;
using namespace std::chrono_literals;

// One pass of the loop as the socket answers it: poll's result (with errno when negative) and the
// socket's events, and what a receive then brings.
struct Pass {
    int result = 1;
    int error = 0;
    short revents = POLLIN;
    MonitorNotice notice = MonitorNotice::Nothing;
};

Pass Failing(int error) {
    return {-1, error, 0, MonitorNotice::Nothing};
}
Pass Wake(short revents, MonitorNotice notice) {
    return {1, 0, revents, notice};
}

// A socket that answers the loop from a script and a stop that comes when the script is done (or
// during the pause given by stopInPause, counted from 1). Everything the loop does is noted.
struct ScriptedSocket {
    std::deque<Pass> script;
    int stopInPause = 0;
    bool pauseFails = false;  // the pause's own poll fails as well

    std::vector<int> pauses;  // the timeout of every pause, in order
    std::vector<std::string> log;
    std::vector<bool> reports;  // true arrived, false removed
    MonitorNotice next = MonitorNotice::Nothing;

    MonitorLoopHooks Hooks() {
        return {
            .poll = [this](pollfd* fds, nfds_t count, int timeoutMs) { return Poll(fds, count, timeoutMs); },
            .receive = [this] { return next; },
            .log = [this](const std::string& line) { log.push_back(line); },
        };
    }

    void Run() {
        RunMonitorLoop(3, 4, Hooks(), [this](bool arrived) { reports.push_back(arrived); });
    }

private:
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) {
        if (count == 1) {
            pauses.push_back(timeoutMs);
            if (static_cast<int>(pauses.size()) == stopInPause) {
                fds[0].revents = POLLIN;
                return 1;
            }
            if (pauseFails) {
                errno = ENOMEM;
                return -1;
            }
            return 0;
        }
        EXPECT_EQ(timeoutMs, -1) << "the loop waits for a notice without end";
        fds[0].revents = 0;
        fds[1].revents = 0;
        if (script.empty()) {
            fds[1].revents = POLLIN;
            return 1;
        }
        const Pass pass = script.front();
        script.pop_front();
        if (pass.result < 0) {
            errno = pass.error;
            return -1;
        }
        fds[0].revents = pass.revents;
        next = pass.notice;
        return pass.result;
    }
};

struct LoopCase {
    const char* name;
    std::vector<Pass> script;
    std::vector<int> pauses;
    std::vector<bool> reports;
    std::vector<const char*> logged;  // a piece of each log line, in order
    std::size_t left = 0;             // passes of the script the loop never made
};

TEST(MonitorLoop, ASocketThatGivesNothingMakesItPauseUpToItsBoundAndSayItOnce) {
    const std::vector<Pass> failingPoll(12, Failing(EINVAL));
    const LoopCase cases[] = {
        {"a poll that keeps failing",
         failingPoll,
         {10, 20, 40, 80, 160, 320, 640, 1000, 1000, 1000, 1000, 1000},
         {},
         {"poll failed: Invalid argument"}},
        {"an interrupted poll is made again at once",
         {Failing(EINTR), Failing(EINTR), Failing(EINTR), Wake(POLLIN, MonitorNotice::Arrived)},
         {},
         {true},
         {}},
        {"a socket error without data: receiving clears it, then a pause",
         {Wake(POLLERR, MonitorNotice::Nothing), Wake(POLLIN, MonitorNotice::Removed)},
         {10},
         {false},
         {"notices may be lost"}},
        {"wake-ups without a notice, then a notice, then more: the pauses start afresh",
         {Wake(POLLIN, MonitorNotice::Nothing), Wake(POLLIN, MonitorNotice::Nothing),
          Wake(POLLIN, MonitorNotice::Nothing), Wake(POLLIN, MonitorNotice::Arrived),
          Wake(POLLIN, MonitorNotice::Nothing)},
         {10, 20, 40, 10},
         {true},
         {"gave no notice", "gave no notice"}},
        {"a notice of another kind is no failure",
         {Wake(POLLIN, MonitorNotice::Other), Wake(POLLIN, MonitorNotice::Arrived),
          Wake(POLLIN, MonitorNotice::Removed)},
         {},
         {true, false},
         {}},
        {"a poll that returns without any event",
         {Wake(0, MonitorNotice::Nothing)},
         {10},
         {},
         {"without a notice"}},
        {"a hung-up socket ends the loop",
         {Wake(POLLHUP, MonitorNotice::Nothing), Wake(POLLIN, MonitorNotice::Arrived)},
         {},
         {},
         {"socket was closed"},
         1},
        {"a socket that is no longer open ends the loop",
         {Wake(POLLNVAL, MonitorNotice::Nothing), Wake(POLLIN, MonitorNotice::Arrived)},
         {},
         {},
         {"socket was closed"},
         1},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSocket socket;
        socket.script.assign(c.script.begin(), c.script.end());
        socket.Run();
        EXPECT_EQ(socket.pauses, c.pauses);
        EXPECT_EQ(socket.reports, c.reports);
        ASSERT_EQ(socket.log.size(), c.logged.size());
        for (std::size_t i = 0; i < c.logged.size(); ++i) {
            EXPECT_NE(socket.log[i].find(c.logged[i]), std::string::npos) << socket.log[i];
        }
        EXPECT_EQ(socket.script.size(), c.left);
    }
}

TEST(MonitorLoop, AStopEndsAPauseAtOnce) {
    ScriptedSocket socket;
    socket.script.assign(5, Failing(ENOMEM));
    socket.stopInPause = 2;
    socket.Run();
    EXPECT_EQ(socket.pauses, (std::vector<int>{10, 20}));
    EXPECT_EQ(socket.script.size(), 3u) << "no pass after the stop";
}

TEST(MonitorLoop, APauseWhosePollFailsTooStillPauses) {
    ScriptedSocket socket;
    socket.script.assign(3, Failing(ENOMEM));
    socket.pauseFails = true;
    const auto start = std::chrono::steady_clock::now();
    socket.Run();
    EXPECT_EQ(socket.pauses, (std::vector<int>{10, 20, 40}));
    // A lower bound only: the loop slept its pauses instead of spinning through them.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 70ms);
}

// On real descriptors: the loop makes one pass per notice and sleeps in between, however long;
// each notice and the stop wake it at once.
TEST(MonitorLoop, BetweenNoticesItSleepsInPollAndEachNoticeWakesIt) {
    int socket[2];
    ASSERT_EQ(::pipe(socket), 0);
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(stop, 0);
    std::atomic<int> polls{0};
    std::atomic<int> arrivals{0};
    MonitorLoopHooks hooks{
        .poll =
            [&](pollfd* fds, nfds_t count, int timeoutMs) {
                ++polls;
                return ::poll(fds, count, timeoutMs);
            },
        .receive =
            [&] {
                char byte = 0;
                return ::read(socket[0], &byte, 1) == 1 ? MonitorNotice::Arrived : MonitorNotice::Nothing;
            },
        .log = [](const std::string& line) { ADD_FAILURE() << line; },
    };
    std::thread loop([&] { RunMonitorLoop(socket[0], stop, hooks, [&](bool) { ++arrivals; }); });

    for (int notice = 1; notice <= 3; ++notice) {
        // In poll again, waiting for the next notice, having made one pass for each so far.
        ASSERT_TRUE(testsupport::waitFor([&] { return polls.load() == notice; }, 5s));
        ASSERT_EQ(::write(socket[1], "n", 1), 1);
        ASSERT_TRUE(testsupport::waitFor([&] { return arrivals.load() == notice; }, 5s));
    }
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(stop, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    loop.join();
    EXPECT_EQ(polls.load(), 4) << "a pass per notice and the one the stop ended";
    ::close(socket[0]);
    ::close(socket[1]);
    ::close(stop);
}

}  // namespace
