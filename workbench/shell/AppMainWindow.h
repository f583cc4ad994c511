#pragma once

#include <functional>

class CMainDlg;

// The workbench's one main window, for the parts that must reach it (status texts, the settings
// dialog's refresh). The window registers itself for its lifetime.
void SetMainWindow(CMainDlg* window);

// The main window; null when there is none. GUI thread only.
CMainDlg* GetMainWindow();

// Runs call with the main window on the GUI thread: at once when called there, else queued. Nothing
// happens when there is no main window, or when it goes before a queued call runs. Any thread.
void CallOnMainWindow(std::function<void(CMainDlg&)> call);
