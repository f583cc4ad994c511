/*
 * Runs a program to its end and reports how it ended. runProcess() prepares the directory, signal
 * setup and argument list for the child, spawns it with the caller's environment, then blocks
 * until it has been reaped. A setup or spawn error comes back as a result carrying the error
 * number, an ended child as an exit code or a signal.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

namespace {

// Owns the spawn attribute objects so every early return releases them.
class SpawnSetup {
public:
    SpawnSetup() {
        // Each success is recorded separately, since only an object that was initialised may be
        // destroyed.
        okActions_ = posix_spawn_file_actions_init(&actions_) == 0;
        okAttributes_ = posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnSetup() {
        if (okActions_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
        if (okAttributes_) {
            posix_spawnattr_destroy(&attributes_);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ready() const { return okActions_ && okAttributes_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attributes() { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool okActions_ = false;
    bool okAttributes_ = false;
};

ProcessResult notStarted(int error) {
    ProcessResult result;
    result.error = error;
    return result;
}

}  // namespace

ProcessResult runProcess(const std::string& program, std::span<const std::string> arguments,
                         const std::string& workingDirectory) {
    SpawnSetup setup;
    if (!setup.ready()) {
        return notStarted(ENOMEM);
    }
    if (!workingDirectory.empty()) {
        // The change happens in the child only; the caller's directory, shared by its threads,
        // stays as it is. The error number is returned, not left in errno.
        if (const int rc = posix_spawn_file_actions_addchdir_np(setup.actions(), workingDirectory.c_str());
            rc != 0) {
            return notStarted(rc);
        }
    }
    // A thread of the caller may block signals or ignore SIGPIPE; the child starts clean.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(setup.attributes(), &noSignals);
    posix_spawnattr_setsigdefault(setup.attributes(), &defaults);
    // Without these flags the mask and the default set above are ignored.
    posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    // Room for the program name and the closing null: three arguments make five entries. The
    // pointers borrow from the caller's strings, which outlive the call.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (const int rc =
            posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
        rc != 0) {
        return notStarted(rc);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return notStarted(errno);
        }
    }
    ProcessResult result;
    // With options 0 waitpid reports ended children, not stopped ones. WEXITSTATUS keeps the low
    // eight bits, so exit(256) reads as 0.
    if (WIFEXITED(status)) {
        result.state = ProcessResult::State::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else {
        result.state = ProcessResult::State::Killed;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}

}  // namespace platform
