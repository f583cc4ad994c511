#pragma once

#include "shell/WorkbenchParts.h"

#include <memory>

class CPageDlg;

// The one place that knows every page and side window of the workbench. A library that brings a
// page (rawdata, tools, fwbuild) replaces the stand-in's line in its creator below with its own
// class, and app/CMakeLists.txt links it; nothing else changes.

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
