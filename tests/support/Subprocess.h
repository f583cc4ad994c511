#pragma once

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct SubprocessOptions {
    // Standard output goes to a pseudo-terminal in raw mode (no line-end translation) rather than a
    // pipe, so the child sees a terminal there; stdoutText() holds what it wrote.
    bool stdoutOnTerminal = false;
};

// A child program with its standard input, output and error on pipes. Output is collected in the
// background; tests wait for what they expect with a bound. The child is killed and reaped when
// the object goes, if it has not ended by then.
class Subprocess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;
    using Options = SubprocessOptions;

    // Starts program with no arguments, in this process's environment with extraEnv added or
    // overriding. Throws std::system_error when the program cannot be started.
    explicit Subprocess(const std::string& program, const Environment& extraEnv = {});
    // The same, with arguments after the program's name.
    Subprocess(const std::string& program, const std::vector<std::string>& arguments,
               const Environment& extraEnv, Options options = {});
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    // Writes to the child's standard input; false once the child no longer reads it.
    bool writeStdin(std::string_view bytes);
    // Ends the child's input.
    void closeStdin();

    pid_t pid() const { return pid_; }
    // Sends a signal to the child; false when it could not be sent.
    bool sendSignal(int signal);

    std::string stdoutText() const;
    std::string stderrText() const;

    // Waits until the child's output holds at least n bytes; false on time-out.
    bool waitForStdoutSize(std::size_t n, std::chrono::milliseconds bound);
    bool waitForStderr(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds bound);

    // Waits for the child to end; its exit code (128 + signal number when a signal ended it), or
    // nullopt on time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds bound);

private:
    void readOutput();
    void watchExit();

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string stdout_;
    std::string stderr_;
    std::optional<int> exitCode_;
    bool outputClosed_ = false;

    std::thread reader_;
    std::thread exitWatcher_;
};

}  // namespace testsupport
