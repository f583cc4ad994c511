#pragma once

#include <memory>

class CMainDlg;
class TerminationSignals;
namespace platform {
class SingleInstance;
}

// The application: start-up, the modal run of the main window, and the exit.
class CTactilabApp {
public:
    CTactilabApp();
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

    // The main window while it runs; null otherwise.
    CMainDlg* MainWindow() const { return m_pMainWnd; }

private:
    std::unique_ptr<platform::SingleInstance> m_pInstanceLock;
    std::unique_ptr<TerminationSignals> m_pSignals;
    CMainDlg* m_pMainWnd = nullptr;
    bool m_bLoaded = false;
    bool m_bQuitRequested = false;
};

// The name of the profile's organisation key.
inline constexpr const char* kProfileOrganization = "Corvana-Quorel";
