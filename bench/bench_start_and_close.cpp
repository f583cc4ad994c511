// The workbench's start and close as a user meets them, process and all: tactilab --simulate is
// started (offscreen, in a private home and runtime folder) and timed
//   - from its start to its main window shown: its first frame painted, as the user first sees it
//     (the line "main window shown" on its log, which both programs write once the expose that
//     paints the first frame has been handled; the font set-up and the first paint that every
//     window with text needs count for both), and
//   - from a SIGTERM, once its window is up and its board open and idle on the start page, to the
//     end of the process.
// Beside each, reference_ms: the same for a minimal Qt program that shows one window and ends on
// SIGTERM (minimal_qt_program), run in turn with the workbench in the same benchmark; and the ratio.
// Figures are medians over the runs. The environment variables TACTILAB_PROGRAM and
// MINIMAL_QT_PROGRAM name other programs to time (another build of the workbench, to compare).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartBound = std::chrono::seconds(20);
// After the window is up: the board opened and the first touches read, before the SIGTERM.
constexpr auto kIdleBeforeSignal = std::chrono::milliseconds(1500);

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A private home, configuration and runtime folder: no profile, lock or setting of the user's is
// read or touched, and another workbench that runs meanwhile is no "other instance".
class Sandbox {
public:
    Sandbox() {
        char pattern[] = "/tmp/bench_start_and_close.XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            m_root = pattern;
            std::filesystem::create_directories(m_root / "config");
            std::filesystem::create_directories(m_root / "run");
            std::filesystem::permissions(m_root / "run", std::filesystem::perms::owner_all);
        }
    }
    ~Sandbox() {
        std::error_code ignored;
        if (!m_root.empty()) {
            std::filesystem::remove_all(m_root, ignored);
        }
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    bool Valid() const { return !m_root.empty(); }
    std::vector<std::string> Environment() const {
        static constexpr const char* kReplaced[] = {"HOME=",
                                                    "XDG_CONFIG_HOME=",
                                                    "XDG_RUNTIME_DIR=",
                                                    "QT_QPA_PLATFORM=",
                                                    "QT_LOGGING_RULES=",
                                                    "HIDBRIDGE_BACKEND="};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            if (std::none_of(std::begin(kReplaced), std::end(kReplaced),
                             [&entry](const char* name) { return entry.starts_with(name); })) {
                env.push_back(entry);
            }
        }
        env.push_back("HOME=" + m_root.string());
        env.push_back("XDG_CONFIG_HOME=" + (m_root / "config").string());
        env.push_back("XDG_RUNTIME_DIR=" + (m_root / "run").string());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("QT_LOGGING_RULES=tactilab.shell.info=true");
        return env;
    }
    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// One run of a program: started with its standard error on a pipe.
class Run {
public:
    Run(const std::string& program, const std::vector<std::string>& args, const Sandbox& sandbox) {
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStrings) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> envStrings = sandbox.Environment();
        std::vector<char*> envp;
        for (auto& e : envStrings) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, sandbox.Root().c_str());
        m_started = Clock::now();
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(err[1]);
        m_err = err[0];
    }
    ~Run() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_err >= 0) {
            close(m_err);
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The time from the start to the first line that holds `marker`; none when the program ended
    // or said nothing of the kind within the bound.
    std::optional<Clock::duration> WaitForLine(const std::string& marker) {
        const auto deadline = Clock::now() + kStartBound;
        std::string text;
        while (m_pid > 0 && Clock::now() < deadline) {
            pollfd p{m_err, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(m_err, buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            const auto at = Clock::now();
            text.append(buffer, static_cast<std::size_t>(n));
            if (text.find(marker) != std::string::npos) {
                return at - m_started;
            }
        }
        return std::nullopt;
    }

    // Keeps reading its standard error so a chatty program never blocks on a full pipe.
    void Drain(Clock::duration wall) {
        const auto end = Clock::now() + wall;
        while (Clock::now() < end) {
            pollfd p{m_err, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) > 0) {
                char buffer[4096];
                if (read(m_err, buffer, sizeof buffer) <= 0) {
                    return;
                }
            }
        }
    }

    // SIGTERM, then the time until the process has ended; none when it did not end in time.
    std::optional<Clock::duration> TerminateAndWait() {
        const auto sent = Clock::now();
        kill(m_pid, SIGTERM);
        const auto deadline = sent + kStartBound;
        std::thread drain([this, deadline] {
            char buffer[4096];
            while (Clock::now() < deadline) {
                pollfd p{m_err, POLLIN, 0};
                if (poll(&p, 1, 50) > 0 && read(m_err, buffer, sizeof buffer) <= 0) {
                    return;
                }
            }
        });
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, 0);
        const auto at = Clock::now();
        drain.join();
        if (ended != m_pid) {
            return std::nullopt;
        }
        m_pid = -1;
        return at - sent;
    }

    bool Started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_err = -1;
    Clock::time_point m_started;
};

struct Timings {
    double startMs = 0;
    double closeMs = 0;
};

std::optional<Timings> timeOneRun(const std::string& program, const std::vector<std::string>& args) {
    const Sandbox sandbox;
    if (!sandbox.Valid()) {
        return std::nullopt;
    }
    Run run(program, args, sandbox);
    if (!run.Started()) {
        return std::nullopt;
    }
    const auto up = run.WaitForLine("main window shown");
    if (!up) {
        return std::nullopt;
    }
    run.Drain(kIdleBeforeSignal);
    const auto closed = run.TerminateAndWait();
    if (!closed) {
        return std::nullopt;
    }
    return Timings{ms(*up), ms(*closed)};
}

std::string programPath(const char* variable, const char* built) {
    const char* chosen = std::getenv(variable);
    return chosen != nullptr && *chosen != 0 ? chosen : built;
}

void BM_StartAndCloseOnSigterm(benchmark::State& state) {
    const std::string workbenchProgram = programPath("TACTILAB_PROGRAM", TACTILAB_PROGRAM);
    const std::string referenceProgram = programPath("MINIMAL_QT_PROGRAM", MINIMAL_QT_PROGRAM);
    std::vector<double> start;
    std::vector<double> close;
    std::vector<double> referenceStart;
    std::vector<double> referenceClose;
    for (auto _ : state) {
        const auto reference = timeOneRun(referenceProgram, {});
        const auto workbench = timeOneRun(workbenchProgram, {"--simulate"});
        if (!reference || !workbench) {
            state.SkipWithError("a program did not show its window or did not end on SIGTERM");
            return;
        }
        start.push_back(workbench->startMs);
        close.push_back(workbench->closeMs);
        referenceStart.push_back(reference->startMs);
        referenceClose.push_back(reference->closeMs);
    }
    const double s = median(start);
    const double c = median(close);
    const double rs = median(referenceStart);
    const double rc = median(referenceClose);
    state.counters["start_ms"] = s;
    state.counters["start_reference_ms"] = rs;
    state.counters["start_ratio"] = rs > 0 ? s / rs : 0;
    state.counters["close_ms"] = c;
    state.counters["close_reference_ms"] = rc;
    state.counters["close_ratio"] = rc > 0 ? c / rc : 0;
}

BENCHMARK(BM_StartAndCloseOnSigterm)->Iterations(7)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
