#pragma once

#include <functional>
#include <memory>
#include <vector>

class CHexPlatformDlg;
class CPageDlg;

// The tab pages of the firmware build window, in tab order. Each page is a CPageDlg made by its
// creator for the window and then created as a child of the window's page area from its template
// (so its OnInitDialog runs then, and its OnDestroy when the window is destroyed). To add a page,
// or to give a tab its real page, change its line in BuildWindowTabs.cpp.
struct BuildWindowTab {
    const char* caption;
    unsigned templateId;
    std::function<std::unique_ptr<CPageDlg>(CHexPlatformDlg& window)> create;
};

// "Set Parameter" (the parameter page, template 154) and "Build Hex File " (template 156).
std::vector<BuildWindowTab> BuildWindowTabs();
