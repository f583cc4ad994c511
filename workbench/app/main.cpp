#include "app/WorkbenchPages.h"
#include "hidbridge.h"
#include "shell/TactilabApp.h"

#include <QApplication>

#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    // The bridge library picks its transport when it starts, which is before anything else here
    // could tell it. --simulate-chip=<family> simulates too, with the board's chip playing that
    // family; the simulator reads the name from HIDBRIDGE_SIM_CHIP and says so when it knows none.
    constexpr std::string_view kChipOption = "--simulate-chip=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--simulate" || arg.starts_with(kChipOption)) {
            setenv("HIDBRIDGE_BACKEND", "sim", 1);
        }
        if (arg.starts_with(kChipOption)) {
            setenv("HIDBRIDGE_SIM_CHIP", argv[i] + kChipOption.size(), 1);
        }
    }

    QApplication app(argc, argv);
    // The main window's own run decides when the program ends, not the last window to close.
    QApplication::setQuitOnLastWindowClosed(false);

    int exitCode = 0;
    {
        CTactilabApp theApp(TactilabWorkbenchParts());
        theApp.InitInstance();
        exitCode = theApp.ExitInstance();
    }
    Hidbridge_Shutdown();
    return exitCode;
}
