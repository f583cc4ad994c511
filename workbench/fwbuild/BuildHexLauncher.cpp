#include "fwbuild/BuildHexLauncher.h"

#include "platform/ProcessGroup.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>
#include <csignal>

namespace {

// Runs in the child between fork and exec: only async-signal-safe calls.
void PrepareChild() {
    ::setpgid(0, 0);
    // The workbench may block signals or ignore SIGPIPE; the build starts clean.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(SIGPIPE, &byDefault, nullptr);
}

}  // namespace

BuildHexLauncher::BuildHexLauncher(QObject* parent) : QObject(parent) {}

BuildHexLauncher::~BuildHexLauncher() {
    Abort();
}

bool BuildHexLauncher::Start(const BuildHexSettings& settings, const QString& destination) {
    if (m_bRunning) {
        return false;
    }
    // The last run's group end is over (it reported); its thread only needs collecting.
    if (m_groupEnder.joinable()) {
        m_groupEnder.join();
    }
    m_settings = settings;
    m_destination = destination;
    m_bCancelled = false;
    m_bProgramEnded = false;
    m_bGroupEnding = false;
    m_bGroupEnded = false;
    m_bRunning = true;
    ++m_nRun;

    m_process = std::make_unique<QProcess>();
    connect(m_process.get(), &QProcess::errorOccurred, this, &BuildHexLauncher::OnErrorOccurred);
    connect(m_process.get(), &QProcess::finished, this, &BuildHexLauncher::OnProcessFinished);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setChildProcessModifier(PrepareChild);
    // QProcess looks up a bare name in PATH; the setting names a file, found from the current folder.
    const QString program = settings.program.isEmpty() || !QFileInfo(settings.program).isRelative()
                                ? settings.program
                                : QDir::current().absoluteFilePath(settings.program);

    m_mark = MarkBuildStart(settings.hexFile);
    m_process->start(program, settings.arguments, QIODevice::ReadOnly);
    m_groupId = static_cast<pid_t>(ProcessId());
    if (m_groupId > 0) {
        // The child makes its own group too; whichever of the two comes first, the group exists
        // once start returns, for Cancel to signal.
        ::setpgid(m_groupId, m_groupId);
    }
    return true;
}

void BuildHexLauncher::Cancel() {
    // Nothing to end for a program that never started.
    if (!m_bRunning || m_groupId <= 0) {
        return;
    }
    m_bCancelled = true;
    if (!m_bGroupEnding) {
        EndGroup(std::chrono::steady_clock::now() + kGroupEndGrace);
    }
}

void BuildHexLauncher::Abort() {
    if (m_process) {
        m_process->disconnect(this);
    }
    // The program may have ended with its end not yet reported: what it left running is ended
    // all the same.
    if (m_bRunning && !m_bGroupEnding && m_groupId > 0) {
        const auto killAt = std::chrono::steady_clock::now() + kGroupEndGrace;
        platform::endProcessGroup(m_groupId, killAt, killAt + kKillWait);
    }
    if (m_groupEnder.joinable()) {
        m_groupEnder.join();
    }
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->waitForFinished(static_cast<int>(kKillWait.count()));
        }
        m_process.reset();
    }
    m_bRunning = false;
}

qint64 BuildHexLauncher::ProcessId() const {
    return m_process ? m_process->processId() : 0;
}

void BuildHexLauncher::EndGroup(std::chrono::steady_clock::time_point killAt) {
    m_bGroupEnding = true;
    m_groupEnder = std::jthread([this, run = m_nRun, group = m_groupId, killAt] {
        platform::endProcessGroup(group, killAt, killAt + kKillWait);
        QMetaObject::invokeMethod(
            this, [this, run] { OnGroupEnded(run); }, Qt::QueuedConnection);
    });
}

void BuildHexLauncher::OnGroupEnded(unsigned run) {
    if (!m_bRunning || run != m_nRun) {
        return;  // aborted meanwhile
    }
    m_bGroupEnded = true;
    if (m_bProgramEnded) {
        Conclude();
    }
}

void BuildHexLauncher::OnErrorOccurred(QProcess::ProcessError error) {
    // Every other error ends in finished as well.
    if (error == QProcess::FailedToStart) {
        Deliver({BuildHexResult::StartFailed, 0, 0, m_process->errorString()});
    }
}

void BuildHexLauncher::OnProcessFinished(int exitCode, QProcess::ExitStatus status) {
    m_bProgramEnded = true;
    m_nExitCode = exitCode;
    m_exitStatus = status;
    if (!m_bGroupEnding) {
        EndGroup(std::chrono::steady_clock::now() + kGroupEndGrace);
    } else if (m_bGroupEnded) {
        Conclude();
    }
}

void BuildHexLauncher::Conclude() {
    if (m_groupEnder.joinable()) {
        m_groupEnder.join();
    }
    if (m_bCancelled) {
        // Even when the program ended with 0 on SIGTERM: the operator asked for no file.
        Deliver({BuildHexResult::Cancelled});
    } else if (m_exitStatus == QProcess::CrashExit) {
        // For a program a signal ended, QProcess passes the signal.
        Deliver({BuildHexResult::Crashed, m_nExitCode});
    } else if (m_nExitCode != 0) {
        Deliver({BuildHexResult::Failed, m_nExitCode});
    } else {
        Deliver(TakeBuiltHexFile(m_settings.hexFile, m_mark, m_destination));
    }
}

void BuildHexLauncher::Deliver(BuildHexOutcome outcome) {
    QMetaObject::invokeMethod(
        this,
        [this, run = m_nRun, outcome = std::move(outcome)] {
            if (!m_bRunning || run != m_nRun) {
                return;  // aborted meanwhile
            }
            m_bRunning = false;
            emit Finished(outcome);
        },
        Qt::QueuedConnection);
}
