#include "fwbuild/BuildHexLauncher.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>
#include <csignal>

namespace {

// How long Abort waits for a killed build to be gone.
constexpr int kAbortWaitMs = 5000;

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
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(kKillGrace);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { SignalGroup(SIGKILL); });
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
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        return;
    }
    m_bCancelled = true;
    SignalGroup(SIGTERM);
    m_killTimer.start();
}

void BuildHexLauncher::Abort() {
    m_killTimer.stop();
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            SignalGroup(SIGKILL);
            m_process->waitForFinished(kAbortWaitMs);
        }
        m_process.reset();
    }
    m_bRunning = false;
}

qint64 BuildHexLauncher::ProcessId() const {
    return m_process ? m_process->processId() : 0;
}

void BuildHexLauncher::SignalGroup(int signal) const {
    if (m_process && m_process->state() != QProcess::NotRunning && m_groupId > 0) {
        ::kill(-m_groupId, signal);
    }
}

void BuildHexLauncher::OnErrorOccurred(QProcess::ProcessError error) {
    // Every other error ends in finished as well.
    if (error == QProcess::FailedToStart) {
        Deliver({BuildHexResult::StartFailed, 0, 0, m_process->errorString()});
    }
}

void BuildHexLauncher::OnProcessFinished(int exitCode, QProcess::ExitStatus status) {
    m_killTimer.stop();
    if (m_bCancelled) {
        // The program may have ended on SIGTERM while something it started caught the signal, or
        // was still starting up and missed it: nothing of a cancelled build runs on.
        if (m_groupId > 0) {
            ::kill(-m_groupId, SIGKILL);
        }
        Deliver({BuildHexResult::Cancelled});
    } else if (status == QProcess::CrashExit) {
        // For a program a signal ended, QProcess passes the signal.
        Deliver({BuildHexResult::Crashed, exitCode});
    } else if (exitCode != 0) {
        Deliver({BuildHexResult::Failed, exitCode});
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
