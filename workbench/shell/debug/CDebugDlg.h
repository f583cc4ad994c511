#pragma once

#include "platform/Event.h"
#include "shell/CPageDlg.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

class QPlainTextEdit;

// The debug log window: a window of its own ("Debug") that shows the chip's debug log as running
// text. Its worker polls the current protocol object's log every 50 ms, each read inside a lease of
// the link gate (a pass that cannot have the gate in time, or finds a flow holding the link, reads
// nothing), and hands what it reads to the window, which appends it on the GUI thread. Closing the window
// hides it, clears the text and pauses the polling; ResumeLogging (the next "Debug" command) lets it go on.
// WM_PAGE_DEACTIVATE ends the worker for good and returns once it has ended.
class CDebugDlg : public CPageDlg {
    Q_OBJECT
public:
    CDebugDlg();
    ~CDebugDlg() override;

    // Shown again after it was closed: the log goes on.
    void ResumeLogging();
    void ShowAgain() override;

    // The text as kept, line ends as CR LF.
    const QString& LogText() const { return m_text; }
    QPlainTextEdit* LogEdit() const { return m_editLog; }
    bool IsPaused() const { return m_bPause.load() != 0; }
    bool IsWorkerRunning() const { return m_hThread.joinable(); }
    // Passes the worker has made so far (whether it read or was paused).
    unsigned Passes() const { return m_nPasses.load(); }

    // The polling period of the worker.
    static constexpr int kPollMs = 50;
    static constexpr std::size_t kReadBufferBytes = 512;

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageDeactivate() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DebugLogThread();
    // GUI thread: the bytes one read delivered.
    void AppendLog(const QByteArray& bytes);
    void StopWorker();

    std::thread m_hThread;
    QPlainTextEdit* m_editLog = nullptr;
    std::atomic<std::uint8_t> m_bStop{0};
    std::atomic<std::uint8_t> m_bPause{0};
    std::atomic<unsigned> m_nPasses{0};
    // Set to end the worker's wait between passes at once when it must stop.
    platform::EventHandle m_wake;
    QString m_text;
};
