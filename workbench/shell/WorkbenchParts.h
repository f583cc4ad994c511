#pragma once

#include <functional>
#include <memory>

class CPageDlg;

// What the main window is built from without knowing it: the page classes and the two side windows.
// The program fills it in one place (workbench/app/WorkbenchPages.cpp); tests fill it with pages of
// their own. The libraries that bring pages and windows link the shell and are handed in here, so
// the shell links none of them.
struct WorkbenchParts {
    using WindowCreator = std::function<std::unique_ptr<CPageDlg>()>;

    // Registers the page classes the window's container makes its pages from (PageRegistry.h).
    std::function<void()> registerPages;
    // The debug window (command 1007) and the firmware build window (command 1006), each made
    // directly on its first command, never through the page registry.
    WindowCreator createDebugWindow;
    WindowCreator createBuildWindow;
};
