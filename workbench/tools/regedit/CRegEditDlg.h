#pragma once

#include "platform/PeriodicTimer.h"
#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"
#include "tools/regedit/CommandLine.h"
#include "tools/regedit/PulseGenerator.h"
#include "tools/regedit/RegisterOps.h"
#include "tools/regedit/WakeUpTest.h"

#include <QFont>
#include <QString>

#include <atomic>
#include <memory>
#include <stop_token>
#include <thread>

// The register page (page 4, "Registers"): reads and writes single work-mode registers, and runs the
// command box's raw command lines, listing what they read in the output box. Its template also
// builds, hidden, the KR3301 debug buttons, the SFR and double-byte groups, the pulse generator and
// the wake-up test; their handlers are bound and public, so they work for whoever calls them.
//
// Keys: Enter is swallowed everywhere but in the command box, where it inserts a new line and, on
// its release, runs what was typed since the last run; Escape is swallowed everywhere.
//
// Every chip access takes the link gate; while a tools flow holds the link it is skipped and the
// status says so. The pulse generator ticks on its own timer thread and the wake-up test runs on a
// thread of its own; both are stopped and joined when the page is destroyed.
class CRegEditDlg : public CPageDlg {
    Q_OBJECT
public:
    // pulseTimer drives the pulse generator's 1 ms tick; null gives a PeriodicTimer.
    explicit CRegEditDlg(std::unique_ptr<platform::TickTimer> pulseTimer = nullptr);
    ~CRegEditDlg() override;

    // The control of that template id; null when there is none.
    QWidget* GetDlgItem(int id) const { return m_controls.Get(id); }
    template <typename Widget>
    Widget* Item(int id) const {
        return m_controls.Get<Widget>(id);
    }

    // The handlers, by control.
    void OnRegRead();           // 1055
    void OnRegWrite();          // 1056
    void OnDebugEnter();        // 1081
    void OnDebugMcuReset();     // 1103
    void OnDebugSystemReset();  // 1138
    void OnDebugExternal();     // 1139
    void OnSfrRead();           // 1057
    void OnSfrWrite();          // 1058
    void OnDoubleByteRead();    // 1059
    void OnDoubleByteWrite();   // 1060
    void OnPwm();               // 1153
    void OnRandom();            // 1091
    void OnWakeUpTest();        // 35523
    void OnOpenWakeResult();    // 1073
    void OnCommandEnter();      // Enter released in the command box

    const PulseGenerator& Pulse() const { return *m_pulse; }
    // A wake-up test thread runs (it may still be ending after a stop).
    bool IsWakeTestRunning() const { return m_bWakeTestRunning.load(); }

    static constexpr unsigned kTemplateId = 133;

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows a status line (the main window's status bar). Called from the pulse and wake-up threads
    // too.
    virtual void ReportStatus(int level, const QString& text);

private:
    void BuildControls();
    void LayoutBoxes();
    void Report(const StatusLine& line);
    void ShowBoxOutcome(int valueBoxId, const BoxOutcome& outcome);
    bool DrivePulsePin(bool high);
    void WakeUpTestThread(std::stop_token abandon, WakeUpRun run);
    void StopWorkers();
    QString BoxText(int id) const;

    ControlMap m_controls;
    QFont m_fontCmd;
    CommandBoxHistory m_cmdHistory;

    PulseSettings m_pulseSettings;
    std::unique_ptr<platform::TickTimer> m_pulseTimer;
    std::unique_ptr<PulseGenerator> m_pulse;
    std::atomic<bool> m_bPulseSkipping{false};

    std::atomic<bool> m_bStopWakeTest{false};
    std::atomic<bool> m_bWakeTestRunning{false};
    std::jthread m_hWakeTestThread;
};
