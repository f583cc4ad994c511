/*
 * Lists the window's tabs with the functions that make their pages; these run when the window is
 * set up, not when the list is made.
 */
#include "fwbuild/BuildWindowTabs.h"

#include "fwbuild/CDlgBuildHex.h"
#include "fwbuild/CDlgParam.h"
#include "fwbuild/CHexPlatformDlg.h"
#include "fwbuild/WorkbenchConfHex.h"

// The parameter page has to stay first, because the window opens at index 0.
std::vector<BuildWindowTab> BuildWindowTabs() {
    return {
        {"Set Parameter", CDlgParam::kTemplateId,
         [](CHexPlatformDlg& window) {
             return std::make_unique<CDlgParam>(window.Settings(), WorkbenchConfHex(), window.Report());
         }},
        {"Build Hex File ", CDlgBuildHex::kTemplateId,
         [](CHexPlatformDlg&) { return std::make_unique<CDlgBuildHex>(); }},
    };
}
