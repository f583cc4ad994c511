#pragma once

#include "shell/WorkbenchParts.h"

#include <memory>

class CPageDlg;

// The one place that knows every page and side window of the workbench. The libraries that bring
// pages (rawdata, tools, fwbuild) are linked in app/CMakeLists.txt; each page's creator below makes
// its class.

// The creators of the workbench's page classes, and their registration under the class names.
std::unique_ptr<CPageDlg> CreateHexPlatformDlg();
std::unique_ptr<CPageDlg> CreateConfigDlg();
std::unique_ptr<CPageDlg> CreatePointsDlg();
std::unique_ptr<CPageDlg> CreateGraphDlg();
std::unique_ptr<CPageDlg> CreateDemoDlg();
std::unique_ptr<CPageDlg> CreateRegEditDlg();
std::unique_ptr<CPageDlg> CreateToolsDlg();
std::unique_ptr<CPageDlg> CreateDebugDlg();

void RegisterHexPlatformDlgPage();
void RegisterConfigDlgPage();
void RegisterPointsDlgPage();
void RegisterGraphDlgPage();
void RegisterDemoDlgPage();
void RegisterRegEditDlgPage();
void RegisterToolsDlgPage();
void RegisterDebugDlgPage();

// All eight, in the main window's order: "CHexPlatformDlg", "CConfigDlg", "CPointsDlg",
// "CGraphDlg", "CDemoDlg", "CRegEditDlg", "CToolsDlg", "CDebugDlg".
void RegisterWorkbenchPages();

// What the main window of the program is built from: the pages above, the debug window and the
// firmware build window.
WorkbenchParts TactilabWorkbenchParts();
