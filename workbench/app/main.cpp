#include "app/WorkbenchPages.h"
#include "hidbridge.h"
#include "shell/TactilabApp.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // The bridge library picks its transport when it starts, which is before anything else here
    // could tell it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simulate") == 0) {
            setenv("HIDBRIDGE_BACKEND", "sim", 1);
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
