#pragma once

#include "shell/WorkbenchParts.h"

#include <QTemporaryDir>

#include <memory>

class CMainDlg;
class ModalDialogCloser;
class TerminationSignals;
namespace platform {
class SingleInstance;
}

// The application: start-up, the modal run of the main window, and the exit.
class CTactilabApp {
public:
    // The main window is built from parts (the program's pages and side windows).
    explicit CTactilabApp(WorkbenchParts parts);
    ~CTactilabApp();
    CTactilabApp(const CTactilabApp&) = delete;
    CTactilabApp& operator=(const CTactilabApp&) = delete;

    // Takes the single-instance lock (another instance running: returns at once, having built and
    // loaded nothing), sets the profile, builds the protocol objects, loads System.sys, records
    // the current folder, opens the named events and runs the main window until it closes.
    // Always false: the main window's run is the whole program.
    bool InitInstance();

    // Frees the protocol objects, saves System.sys (only when this run loaded it) and closes the
    // events. The process exit code.
    int ExitInstance();

private:
    void KeepProfileToRegularFiles();
    // SIGTERM, SIGINT and SIGHUP: open dialogs end as cancelled, then the main window closes as
    // its close box closes it.
    void OnQuitSignal();
    void CloseMainWindowOnceDialogsAreGone();

    WorkbenchParts m_parts;
    std::unique_ptr<platform::SingleInstance> m_pInstanceLock;
    std::unique_ptr<TerminationSignals> m_pSignals;
    CMainDlg* m_pMainWnd = nullptr;
    // The event loop level the main window runs at; dialogs run deeper.
    int m_nMainLoopLevel = 0;
    std::unique_ptr<ModalDialogCloser> m_pDialogCloser;
    bool m_bLoaded = false;
    bool m_bQuitRequested = false;
    // Holds the profile for this run when the profile's own file is not a regular file.
    std::unique_ptr<QTemporaryDir> m_pProfileStandIn;
};
