#pragma once

#include <memory>

class CPageDlg;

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
