// The workbench as tactilab --simulate runs it, with one dialog opened as soon as the main window is
// up, as an operator opens it; "dialog open: <what>" on stderr says the dialog runs. A test then
// sends the program a quit signal. The first argument names the dialog:
//   setting         the settings dialog ("Setting")
//   setting+file    the settings dialog, and in it the file dialog of "Save Conf.."
//   about           the About box
//   message         a message box
//   message+dialog  a message box whose answer leads to another dialog, as "Save Log" does

#include "app/WorkbenchPages.h"
#include "hidbridge.h"
#include "shell/AppMainWindow.h"
#include "shell/CMainDlg.h"
#include "shell/MainDlgElements.h"
#include "shell/MessageBox.h"
#include "shell/TactilabApp.h"
#include "shell/settings/CSettingDlg.h"
#include "shell/settings/SettingDlgTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reports the dialog once it runs (a queued call runs inside the dialog's own event loop).
void reportWhenRunning(const char* what) {
    QTimer::singleShot(0, [what] {
        if (QApplication::activeModalWidget() != nullptr) {
            std::fprintf(stderr, "dialog open: %s\n", what);
        }
    });
}

void clickLink(CMainDlg& window, const char* id) {
    if (auto* link = qobject_cast<LinkLabel*>(window.GetElementById(QLatin1String(id)))) {
        emit link->clicked();
    }
}

void openDialog(CMainDlg& window, const std::string& which) {
    if (which == "setting") {
        reportWhenRunning("setting");
        clickLink(window, "divSetting");
    } else if (which == "setting+file") {
        QTimer::singleShot(0, [] {
            if (auto* setting = qobject_cast<CSettingDlg*>(QApplication::activeModalWidget())) {
                reportWhenRunning("setting+file");
                setting->Button(settingdlg::IDC_SAVECONF)->click();
            }
        });
        clickLink(window, "divSetting");
    } else if (which == "about") {
        reportWhenRunning("about");
        clickLink(window, "divAbout");
    } else if (which == "message") {
        reportWhenRunning("message");
        ShowMessageBox(&window, QStringLiteral("A message."), QStringLiteral("Tactilab"),
                       QMessageBox::Information);
    } else if (which == "message+dialog") {
        reportWhenRunning("message+dialog");
        const auto answer =
            ShowMessageBox(&window, QStringLiteral("Save as point coordinates?"), QStringLiteral("Select"),
                           QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            QDialog next(&window);
            next.exec();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string which = argc > 1 ? argv[1] : "";

    QTimer waitForWindow;
    waitForWindow.setInterval(10);
    QObject::connect(&waitForWindow, &QTimer::timeout, [&] {
        CMainDlg* window = GetMainWindow();
        if (window == nullptr || window->PageContainer() == nullptr) {
            return;
        }
        waitForWindow.stop();
        QTimer::singleShot(0, window, [window, which] { openDialog(*window, which); });
    });
    waitForWindow.start();

    int exitCode = 0;
    {
        CTactilabApp theApp(TactilabWorkbenchParts());
        theApp.InitInstance();
        exitCode = theApp.ExitInstance();
    }
    Hidbridge_Shutdown();
    return exitCode;
}
