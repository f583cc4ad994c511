/*
 * Ties each page class to its name. A creator makes one page with no constructor arguments and
 * gives it to the caller as a base class pointer, and a registration function hands
 * RegisterPageClass the name, that creator and DeletePage. TactilabWorkbenchParts calls none of
 * this itself: it passes the functions on, so whoever receives the parts decides when pages are
 * registered and windows are made.
 */
#include "app/WorkbenchPages.h"

#include "fwbuild/CHexPlatformDlg.h"
#include "rawdata/ui/CConfigDlg.h"
#include "shell/PageRegistry.h"
#include "shell/debug/CDebugDlg.h"
#include "shell/graph/CGraphDlg.h"
#include "shell/picture/CDemoDlg.h"
#include "shell/points/CPointsDlg.h"
#include "tools/CToolsDlg.h"
#include "tools/regedit/CRegEditDlg.h"

std::unique_ptr<CPageDlg> CreateHexPlatformDlg() {
    return std::make_unique<CHexPlatformDlg>();
}
std::unique_ptr<CPageDlg> CreateConfigDlg() {
    return std::make_unique<CConfigDlg>();
}
std::unique_ptr<CPageDlg> CreatePointsDlg() {
    return std::make_unique<CPointsDlg>();
}
std::unique_ptr<CPageDlg> CreateGraphDlg() {
    return std::make_unique<CGraphDlg>();
}
std::unique_ptr<CPageDlg> CreateDemoDlg() {
    return std::make_unique<CDemoDlg>();
}
std::unique_ptr<CPageDlg> CreateRegEditDlg() {
    return std::make_unique<CRegEditDlg>();
}
std::unique_ptr<CPageDlg> CreateToolsDlg() {
    return std::make_unique<CToolsDlg>();
}
std::unique_ptr<CPageDlg> CreateDebugDlg() {
    return std::make_unique<CDebugDlg>();
}

// The text must match the name that pages are looked up by; the compiler does not check it against
// the class that the creator makes.
void RegisterHexPlatformDlgPage() {
    RegisterPageClass(QStringLiteral("CHexPlatformDlg"), CreateHexPlatformDlg, DeletePage);
}
void RegisterConfigDlgPage() {
    RegisterPageClass(QStringLiteral("CConfigDlg"), CreateConfigDlg, DeletePage);
}
void RegisterPointsDlgPage() {
    RegisterPageClass(QStringLiteral("CPointsDlg"), CreatePointsDlg, DeletePage);
}
void RegisterGraphDlgPage() {
    RegisterPageClass(QStringLiteral("CGraphDlg"), CreateGraphDlg, DeletePage);
}
void RegisterDemoDlgPage() {
    RegisterPageClass(QStringLiteral("CDemoDlg"), CreateDemoDlg, DeletePage);
}
void RegisterRegEditDlgPage() {
    RegisterPageClass(QStringLiteral("CRegEditDlg"), CreateRegEditDlg, DeletePage);
}
void RegisterToolsDlgPage() {
    RegisterPageClass(QStringLiteral("CToolsDlg"), CreateToolsDlg, DeletePage);
}
void RegisterDebugDlgPage() {
    RegisterPageClass(QStringLiteral("CDebugDlg"), CreateDebugDlg, DeletePage);
}

void RegisterWorkbenchPages() {
    RegisterHexPlatformDlgPage();
    RegisterConfigDlgPage();
    RegisterPointsDlgPage();
    RegisterGraphDlgPage();
    RegisterDemoDlgPage();
    RegisterRegEditDlgPage();
    RegisterToolsDlgPage();
    RegisterDebugDlgPage();
}

// The two window creators are the same functions that are registered as page creators, so a change
// to either one affects both uses; each call makes a new object.
WorkbenchParts TactilabWorkbenchParts() {
    return WorkbenchParts{
        .registerPages = RegisterWorkbenchPages,
        .createDebugWindow = CreateDebugDlg,
        .createBuildWindow = CreateHexPlatformDlg,
    };
}
