#pragma once

#include "fwbuild/BuildHexOutcome.h"
#include "fwbuild/BuildHexOutput.h"
#include "fwbuild/BuildHexSettings.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <memory>

#include <sys/types.h>

// Runs the outside firmware build and hands on its HEX file, without blocking the GUI thread.
//
// The program is started directly with its argument list (no shell, no search of PATH; a relative
// path is taken from the current folder), in the workbench's current folder, with its environment,
// no input and the workbench's own output and error streams. It runs in a process group of its
// own, so Cancel and the end of the launcher reach whatever it started as well.
//
// When it ends, the result is checked (BuildHexOutcome) and Finished reports it, always from the
// event loop (never inside Start or Cancel).
class BuildHexLauncher : public QObject {
    Q_OBJECT
public:
    explicit BuildHexLauncher(QObject* parent = nullptr);
    // Kills a build still running, with everything it started, and waits for it.
    ~BuildHexLauncher() override;

    // Starts a build whose HEX file is to be saved to destination; false (and nothing started)
    // while one is running.
    bool Start(const BuildHexSettings& settings, const QString& destination);
    // Asks a running build to end: SIGTERM to its process group, SIGKILL after kKillGrace, and
    // SIGKILL to what is left of the group once the program has ended. It ends as Cancelled,
    // whatever its exit; nothing is saved.
    void Cancel();
    // Kills a running build at once and waits for it, reporting nothing.
    void Abort();

    // From Start until Finished has been delivered.
    bool IsRunning() const { return m_bRunning; }
    // The build program's process id while it runs; 0 otherwise.
    qint64 ProcessId() const;

    static constexpr std::chrono::milliseconds kKillGrace{2000};

signals:
    void Finished(const BuildHexOutcome& outcome);

private:
    void OnErrorOccurred(QProcess::ProcessError error);
    void OnProcessFinished(int exitCode, QProcess::ExitStatus status);
    void SignalGroup(int signal) const;
    void Deliver(BuildHexOutcome outcome);

    std::unique_ptr<QProcess> m_process;
    BuildHexSettings m_settings;
    QString m_destination;
    BuildStartMark m_mark;
    QTimer m_killTimer;
    // The build's process group: its program's process id.
    pid_t m_groupId = 0;
    bool m_bRunning = false;
    bool m_bCancelled = false;
    // Tells an outcome still on its way from an aborted run from the current run's.
    unsigned m_nRun = 0;
};
