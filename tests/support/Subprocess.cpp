/*
 * Runs a child program with its standard streams connected to this process and collects what it
 * writes. The constructor spawns the child and then starts two threads: readOutput gathers both
 * output streams, watchExit waits for the end of the process. Both publish their results under
 * mutex_ and notify changed_, on which the waiting methods sleep. The exit code and the end of
 * output arrive independently, in either order. The destructor ends the child if need be, joins
 * the threads and reaps it.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <map>
#include <system_error>

extern char** environ;

namespace testsupport {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe() {
    std::array<int, 2> fds{};
    // Close-on-exec keeps these descriptors out of the child except for the copies made by dup2.
    // Otherwise the child would hold the write end of its own stdin and never see end of input.
    if (pipe2(fds.data(), O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    return {fds[0], fds[1]};
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        // Marks the descriptor as closed, so the destructor can call closeStdin again after a test
        // has done so.
        fd = -1;
    }
}

// One entry per name, with extra winning over the inherited value. Entries split at the first '=',
// so "A=b=c" is name A with value "b=c"; an entry without '=' is dropped.
std::vector<std::string> mergedEnvironment(const Subprocess::Environment& extra) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto eq = text.find('=');
        if (eq != std::string_view::npos) {
            values[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
        }
    }
    for (const auto& [name, value] : extra) {
        values[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : values) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// A pseudo-terminal in raw mode: read is the controlling side, write the terminal the child gets.
Pipe makeTerminal() {
    // O_NOCTTY, here and on the other side, keeps the terminal from becoming this process's
    // controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    }
    const char* name = nullptr;
    int terminal = -1;
    if (grantpt(master) == 0 && unlockpt(master) == 0 && (name = ptsname(master)) != nullptr) {
        terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    termios mode{};
    if (terminal < 0 || tcgetattr(terminal, &mode) != 0) {
        // Saved first, because the close calls below may change errno.
        const int error = errno;
        ::close(master);
        if (terminal >= 0) {
            ::close(terminal);
        }
        throw std::system_error(error, std::generic_category(), "pseudo-terminal");
    }
    // Raw mode passes the child's bytes through unaltered; by default a terminal would turn "\n"
    // into "\r\n".
    cfmakeraw(&mode);
    tcsetattr(terminal, TCSANOW, &mode);
    return {master, terminal};
}

}  // namespace

Subprocess::Subprocess(const std::string& program, const Environment& extraEnv)
    : Subprocess(program, {}, extraEnv) {}

Subprocess::Subprocess(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& extraEnv, Options options) {
    // A child that stops reading must show up as a failed write, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);

    Pipe in = makePipe();
    Pipe out = options.stdoutOnTerminal ? makeTerminal() : makePipe();
    Pipe err = makePipe();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on descriptors 0 to 2 do not inherit close-on-exec, so they are what the
    // program finds when it starts.
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

    // envp and argv only point into the strings of env and args, so those vectors must stay alive
    // and unchanged until posix_spawn returns.
    std::vector<std::string> env = mergedEnvironment(extraEnv);
    std::vector<char*> envp;
    for (auto& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    // The child starts with the ending signals at their defaults, as from a terminal, whatever this
    // process inherited (a test runner started in the background or under nohup ignores some).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // The program is used as a path, without a search through PATH. Failure comes back as the
    // return value, so rc and not errno goes into the exception.
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    if (rc != 0) {
        ::close(in.write);
        ::close(out.read);
        ::close(err.read);
        throw std::system_error(rc, std::generic_category(), "posix_spawn " + program);
    }
    stdinFd_ = in.write;
    stdoutFd_ = out.read;
    stderrFd_ = err.read;
    // Started last, since the threads use pid_ and the descriptors at once. A failed spawn has
    // thrown before this, leaving no thread to join.
    reader_ = std::thread(&Subprocess::readOutput, this);
    exitWatcher_ = std::thread(&Subprocess::watchExit, this);
}

Subprocess::~Subprocess() {
    closeStdin();
    {
        std::unique_lock lock(mutex_);
        if (!exitCode_) {
            // Give a well-behaved child a moment to finish on end of input before forcing it.
            changed_.wait_for(lock, std::chrono::seconds(2), [&] { return exitCode_.has_value(); });
        }
        if (!exitCode_) {
            kill(pid_, SIGKILL);
        }
    }
    // The watcher has to finish before waitpid reaps the child; with the child already gone, its
    // waitid would fail and the exit code would be lost.
    exitWatcher_.join();
    waitpid(pid_, nullptr, 0);
    // The reader still polls the two descriptors, so they are closed only after it ends. It ends
    // when both streams do, which is why the constructor closed its own copies of the write ends.
    reader_.join();
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
}

bool Subprocess::sendSignal(int signal) {
    // The child is reaped only by the destructor, so the pid is still its own.
    return kill(pid_, signal) == 0;
}

// A write may accept only part of the bytes, so the loop sends the rest. It blocks while the pipe
// is full and the child does not read. False can mean that some bytes were already delivered;
// after closeStdin it is the result for any non-empty input.
bool Subprocess::writeStdin(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(stdinFd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Subprocess::closeStdin() {
    closeFd(stdinFd_);
}

std::string Subprocess::stdoutText() const {
    std::lock_guard lock(mutex_);
    return stdout_;
}

std::string Subprocess::stderrText() const {
    std::lock_guard lock(mutex_);
    return stderr_;
}

bool Subprocess::waitForStdoutSize(std::size_t n, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return stdout_.size() >= n; });
}

// done runs with mutex_ held, so it must use the text it is given and not call stderrText() or
// stdoutText(), which would lock it again.
bool Subprocess::waitForStderr(const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return done(stderr_); });
}

std::optional<int> Subprocess::waitForExit(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    // Also wait for the pipes to close, so all the child wrote is in hand once it has ended.
    if (!changed_.wait_for(lock, bound, [&] { return exitCode_.has_value() && outputClosed_; })) {
        return std::nullopt;
    }
    return exitCode_;
}

void Subprocess::readOutput() {
    std::array<pollfd, 2> fds{pollfd{stdoutFd_, POLLIN, 0}, pollfd{stderrFd_, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&stdout_, &stderr_};
    int open = 2;
    std::array<char, 4096> buffer{};
    while (open > 0) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up may be reported alone, and the
            // read then returns the end of the stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                // Locked only for the append, so a test can look at the text while this thread
                // waits for more.
                std::lock_guard lock(mutex_);
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
                changed_.notify_all();
            } else if (n == 0 || errno != EINTR) {
                // An error ends the stream just as a 0 does: on Linux the controlling side of a
                // pseudo-terminal reports EIO once the child's side is closed.
                fds[i].fd = -1;  // poll skips negative descriptors
                --open;
            }
        }
    }
    std::lock_guard lock(mutex_);
    outputClosed_ = true;
    changed_.notify_all();
}

void Subprocess::watchExit() {
    // WNOWAIT leaves the child unreaped, so its pid cannot be reused while the destructor may still
    // have to kill it.
    siginfo_t info{};
    // Stays the result if waitid fails for good, so that waiters still get an exit code.
    int code = 255;
    for (;;) {
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0) {
            // Follows the shell's convention: exit(3) gives 3, and death by SIGKILL (9) gives 128
            // + 9 = 137.
            code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
            break;
        }
        if (errno != EINTR) {
            break;
        }
    }
    std::lock_guard lock(mutex_);
    exitCode_ = code;
    changed_.notify_all();
}

}  // namespace testsupport
