#pragma once

#include "fwbuild/BuildHexOutcome.h"
#include "fwbuild/BuildHexOutput.h"
#include "fwbuild/BuildHexSettings.h"
#include "platform/ProcessGroup.h"

#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

#include <sys/types.h>

// Runs the outside firmware build and hands on its HEX file, without blocking the GUI thread.
//
// The program is started directly with its argument list (no shell, no search of PATH; a relative
// path is taken from the current folder), in the workbench's current folder, with its environment,
// no input and the workbench's own output and error streams. It runs in a process group of its
// own, so that whatever it started can be ended with it.
//
// A run ends only once nothing of its group runs any more: when the program has ended, what it
// left running gets SIGTERM, and SIGKILL kGroupEndGrace later; only then is the result checked
// (BuildHexOutcome), so a process the build left behind cannot change the HEX file after it was
// judged. The group's end is waited for in the event loop, woken by the members' ends, so the
// window stays usable meanwhile. A process that left the group on purpose (setsid) is beyond
// reach. Finished reports the result, always from the event loop (never inside Start or Cancel).
class BuildHexLauncher : public QObject {
    Q_OBJECT
public:
    explicit BuildHexLauncher(QObject* parent = nullptr);
    // Ends a build still running, with everything it started, and waits for it (Abort).
    ~BuildHexLauncher() override;

    // Starts a build whose HEX file is to be saved to destination; false (and nothing started)
    // while one is running.
    bool Start(const BuildHexSettings& settings, const QString& destination);
    // Asks a running build to end: SIGTERM to its process group, SIGKILL kGroupEndGrace later to
    // what is left. It ends as Cancelled, whatever its exit; nothing is saved.
    void Cancel();
    // Ends a running build and what is left of its group as Cancel does, and waits for that on
    // the calling thread (at most kGroupEndGrace and kKillWait), reporting nothing.
    void Abort();

    // From Start until Finished has been delivered.
    bool IsRunning() const { return m_bRunning; }
    // The build program's process id while it runs; 0 otherwise.
    qint64 ProcessId() const;
    // The build's process group (its program's process id) from Start on; 0 before the first.
    pid_t GroupId() const { return m_groupId; }

    static constexpr std::chrono::milliseconds kGroupEndGrace{2000};
    // How long processes are waited for after SIGKILL before the run goes on without them.
    static constexpr std::chrono::milliseconds kKillWait{5000};

signals:
    void Finished(const BuildHexOutcome& outcome);

private:
    void OnErrorOccurred(QProcess::ProcessError error);
    void OnProcessFinished(int exitCode, QProcess::ExitStatus status);
    // Starts ending the group, SIGKILL due at killAt. It goes on in the event loop, woken when a
    // member ends or a deadline comes (LookAtGroup), until OnGroupEnded.
    void EndGroup(std::chrono::steady_clock::time_point killAt);
    void LookAtGroup();
    void StopWatchingGroup();
    void OnGroupEnded();
    // Once the program and its group have both ended: the outcome.
    void Conclude();
    void Deliver(BuildHexOutcome outcome);

    std::unique_ptr<QProcess> m_process;
    BuildHexSettings m_settings;
    QString m_destination;
    BuildStartMark m_mark;
    // The build's process group: its program's process id.
    pid_t m_groupId = 0;
    bool m_bRunning = false;
    bool m_bCancelled = false;
    // How the program ended, once it has.
    bool m_bProgramEnded = false;
    int m_nExitCode = 0;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    // The group's end: started (once per run), and done.
    bool m_bGroupEnding = false;
    bool m_bGroupEnded = false;
    std::chrono::steady_clock::time_point m_killAt;
    std::unique_ptr<platform::GroupEnding> m_groupEnding;
    // One per member's end descriptor of the last look, and the next look's deadline.
    std::vector<std::unique_ptr<QSocketNotifier>> m_memberEnds;
    QTimer m_lookTimer;
    // Tells an outcome still on its way from an aborted run from the current run's.
    unsigned m_nRun = 0;
};
