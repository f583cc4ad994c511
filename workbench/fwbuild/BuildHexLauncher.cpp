#include "fwbuild/BuildHexLauncher.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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

BuildHexLauncher::BuildHexLauncher(QObject* parent) : QObject(parent) {
    m_lookTimer.setSingleShot(true);
    connect(&m_lookTimer, &QTimer::timeout, this, &BuildHexLauncher::LookAtGroup);
}

BuildHexLauncher::~BuildHexLauncher() {
    Abort();
}

bool BuildHexLauncher::Start(const BuildHexSettings& settings, const QString& destination) {
    if (m_bRunning) {
        return false;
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
    StopWatchingGroup();
    // The program may have ended with its end not yet reported, or its group be on its way to an
    // end: what is left of it is ended here, on this thread.
    if (m_bRunning && !m_bGroupEnded && m_groupId > 0) {
        const auto killAt = m_bGroupEnding ? m_killAt : std::chrono::steady_clock::now() + kGroupEndGrace;
        platform::endProcessGroup(m_groupId, killAt, killAt + kKillWait);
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
    m_killAt = killAt;
    m_groupEnding = std::make_unique<platform::GroupEnding>(m_groupId, killAt, killAt + kKillWait);
    LookAtGroup();
}

void BuildHexLauncher::StopWatchingGroup() {
    m_lookTimer.stop();
    // The notifiers go before the descriptors they watch.
    m_memberEnds.clear();
    m_groupEnding.reset();
}

void BuildHexLauncher::LookAtGroup() {
    m_lookTimer.stop();
    m_memberEnds.clear();
    if (!m_groupEnding) {
        return;
    }
    if (m_groupEnding->Look() != platform::GroupEnding::State::Waiting) {
        // Ended, or given up on members that outlive SIGKILL: the run goes on without them.
        StopWatchingGroup();
        OnGroupEnded();
        return;
    }
    for (const int fd : m_groupEnding->EndDescriptors()) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The next look comes from the event loop: the notifiers are replaced there, never inside
        // their own signal; a descriptor stays readable, so they are quiet till then.
        connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
            for (const auto& memberEnd : m_memberEnds) {
                memberEnd->setEnabled(false);
            }
            QMetaObject::invokeMethod(this, &BuildHexLauncher::LookAtGroup, Qt::QueuedConnection);
        });
        m_memberEnds.push_back(std::move(notifier));
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_groupEnding->LookAgainBy() -
                                                                   std::chrono::steady_clock::now());
    m_lookTimer.start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
}

void BuildHexLauncher::OnGroupEnded() {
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
