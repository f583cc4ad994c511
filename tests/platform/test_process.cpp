/*
 * Runs small system programs through platform::runProcess and checks the result it returns:
 * whether the program exited, was killed or never started, with the matching exit code, signal or
 * errno value. Other cases look at what the child receives, namely its arguments, working folder
 * and signal mask. Their evidence is what the child does, such as the files it creates or the way
 * it ends.
 */
#include "ScratchDir.h"

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <pthread.h>

namespace fs = std::filesystem;
using platform::ProcessResult;
using State = platform::ProcessResult::State;

namespace {

struct OutcomeCase {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    bool useScratchDir;
    // The state decides which of the next three fields carries information. In the table exitCode
    // is -1 unless the program exited, signal is 0 unless it was killed, and error is 0 unless it
    // could not be started.
    State state;
    int exitCode;
    int signal;
    int error;
};

TEST(RunProcess, ReportsHowTheProgramEnded) {
    const OutcomeCase cases[] = {
        {"success", "/bin/true", {}, false, State::Exited, 0, 0, 0},
        {"failure status", "/bin/false", {}, false, State::Exited, 1, 0, 0},
        {"high exit status", "/bin/sh", {"-c", "exit 253"}, false, State::Exited, 253, 0, 0},
        {"killed", "/bin/sh", {"-c", "kill -KILL $$"}, false, State::Killed, -1, SIGKILL, 0},
        {"missing program", "/nonexistent/romflat", {}, false, State::NotStarted, -1, 0, ENOENT},
        // A bare name is a path relative to the working folder, never looked up on PATH.
        {"no PATH search", "true", {}, true, State::NotStarted, -1, 0, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir{"process-test"};
        const ProcessResult r =
            platform::runProcess(c.program, c.arguments, c.useScratchDir ? dir.path().string() : "");
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.succeeded(), c.state == State::Exited && c.exitCode == 0);
    }
}

TEST(RunProcess, ArgumentsArriveVerbatimInTheWorkingFolder) {
    ScratchDir dir{"process-test"};
    // A shell would split, expand or redirect these: "a b" would become two files and "x > y" a
    // redirection. Passed verbatim, each gives one file of exactly that name.
    const std::vector<std::string> names{"a b", "c;d", "$(e)", "*", "'q'", "x > y"};
    // Ends the options of touch, so what follows is taken as file names.
    std::vector<std::string> arguments{"--"};
    arguments.insert(arguments.end(), names.begin(), names.end());

    const ProcessResult r = platform::runProcess("/usr/bin/touch", arguments, dir.path().string());

    ASSERT_TRUE(r.succeeded());
    std::set<std::string> created;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        created.insert(entry.path().filename().string());
    }
    // Comparing whole sets catches an extra file as well as a missing one.
    EXPECT_EQ(created, std::set<std::string>(names.begin(), names.end()));
}

TEST(RunProcess, FilesThatAreNoProgramsAreNotStarted) {
    ScratchDir dir{"process-test"};
    const struct {
        const char* name;
        fs::perms permissions;
        int error;
    } cases[] = {
        {"plain.txt", fs::perms::owner_read | fs::perms::owner_write, EACCES},
        {"script-without-interpreter", fs::perms::owner_all, ENOEXEC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / c.name;
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("echo should not run\n", f);
        // Closed before the run, since Linux refuses to execute a file that is open for writing.
        std::fclose(f);
        fs::permissions(file, c.permissions);

        const ProcessResult r = platform::runProcess(file.string(), {});
        EXPECT_EQ(r.state, State::NotStarted);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(RunProcess, MissingWorkingFolderMeansNotStarted) {
    ScratchDir dir{"process-test"};
    const ProcessResult r = platform::runProcess("/bin/true", {}, (dir.path() / "gone").string());
    EXPECT_EQ(r.state, State::NotStarted);
    EXPECT_NE(r.error, 0);
}

// A child normally inherits the signal mask of the thread that starts it. With SIGTERM still
// blocked, the shell's signal to itself would stay pending and it would go on to exit 0, so
// State::Killed shows that the mask was cleared for the child.
TEST(RunProcess, ChildDoesNotInheritBlockedSignals) {
    sigset_t block;
    sigset_t previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &previous), 0);

    const ProcessResult r =
        platform::runProcess("/bin/sh", std::vector<std::string>{"-c", "kill -TERM $$; exit 0"});

    // Restored before the checks, so the test thread does not carry the blocked signal into later
    // tests.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(r.state, State::Killed);
    EXPECT_EQ(r.signal, SIGTERM);
}

}  // namespace
