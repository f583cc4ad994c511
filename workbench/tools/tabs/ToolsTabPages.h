#pragma once

#include "shell/CPageDlg.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>

// The tools page's tab pages, in tab order: "FW Config" (template 190), "Calculate Edges" (191),
// "TRI File" (193). Each is a page object made when the tab control is made, whose window the tab
// control creates later from the page's template (Create(templateId, tabControl): its OnInitDialog
// builds its controls then) and ends when the tools page ends (DestroyWindow: its OnDestroy stops
// its own work). The tab control shows and hides it; it receives no page messages.
//
// The "TRI File" page comes from fwbuild/tri, which is why tactilab_tools links tactilab_tri.
struct ToolsTabPage {
    unsigned templateId;
    std::function<std::unique_ptr<CPageDlg>()> create;
};

inline constexpr std::size_t kToolsTabPageCount = 3;

std::array<ToolsTabPage, kToolsTabPageCount> ToolsTabPages();
