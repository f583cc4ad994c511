/*
 * Builds the main window around a real configuration page and drives it for the tests. OpenWindow
 * registers the page factories, shows the window, waits for the board if one is wanted and drains
 * the queued events. After that, Fire runs timer ticks and settles the event queue, so that a test
 * can read the page and the status bar straight away.
 */
#include "WindowTestSupport.h"

#include "shell/PageRegistry.h"
#include "shell/debug/CDebugDlg.h"
#include "sim/SimWorld.h"

#include <QCoreApplication>
#include <QTest>

namespace rawtest {

// The window goes before the base's teardown, while log_ and the fixture its page factories
// captured still exist. timer_ points at an object the page owns, so it is cleared along with it.
void ConfigWindowTest::TearDown() {
    if (window_) {
        window_->close();
        window_.reset();
    }
    timer_ = nullptr;
    ShellTest::TearDown();
}

void ConfigWindowTest::OpenWindow(QSize size, bool periodicTimer, bool board) {
    window_ = std::make_unique<CMainDlg>(WorkbenchParts{
        .registerPages =
            [this, periodicTimer] {
                RegisterPageClass(
                    QStringLiteral("CConfigDlg"),
                    [this, periodicTimer]() -> std::unique_ptr<CPageDlg> {
                        if (periodicTimer) {
                            return std::make_unique<CConfigDlg>();
                        }
                        auto timer = std::make_unique<platform::ManualTimer>();
                        // Noted before ownership moves to the dialog. With a periodic timer timer_
                        // stays null, so Fire needs a window opened with the manual one.
                        timer_ = timer.get();
                        return std::make_unique<CConfigDlg>(std::move(timer));
                    },
                    DeletePage);
                for (const char* name : {"CHexPlatformDlg", "CPointsDlg", "CGraphDlg", "CDemoDlg",
                                         "CRegEditDlg", "CToolsDlg", "CDebugDlg"}) {
                    RegisterPageClass(
                        QString::fromLatin1(name),
                        [this, name] { return std::make_unique<shelltest::RecordingPage>(name, log_); },
                        DeletePage);
                }
            },
        .createDebugWindow = [] { return std::make_unique<CDebugDlg>(); },
        .createBuildWindow = [] { return std::make_unique<shelltest::SideWindow>(); },
    });
    window_->Open();
    window_->showNormal();
    window_->resize(size);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    if (board) {
        ASSERT_TRUE(shelltest::waitUntil([] { return g_LinkConf.bOpened == 1; })) << "the board opened";
    }
    Settle();
    ASSERT_NE(Page(), nullptr);
    // Drops the waits recorded while opening, so a test counts its own alone.
    clock_.clearDelays();
}

CConfigDlg* ConfigWindowTest::Page() const {
    return qobject_cast<CConfigDlg*>(window_->PageContainer()->GetPage(0));
}

std::shared_ptr<sim::FramedChip> ConfigWindowTest::Chip() const {
    // Null when the device at 0x70 is absent or of another type; Chip then returns null as well.
    auto adaptive = std::dynamic_pointer_cast<sim::AdaptiveChip>(sim::world().board(0)->i2cDevice(0x70));
    return adaptive ? adaptive->framed(sim::FramedVariant::Corvana) : nullptr;
}

QString ConfigWindowTest::StatusText() const {
    return static_cast<QLabel*>(window_->GetElementById(QStringLiteral("sbTxt")))->text().trimmed();
}

bool ConfigWindowTest::StatusIsError() const {
    // Bold type is what marks an error in the status bar.
    return static_cast<QLabel*>(window_->GetElementById(QStringLiteral("sbTxt")))->font().bold();
}

void ConfigWindowTest::Settle() {
    // Several passes, because handling one event can queue another; the fixed count keeps a
    // self-renewing event from looping forever.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

int ConfigWindowTest::Fire(int n) {
    const int ran = timer_->fire(n);
    Settle();
    return ran;
}

}  // namespace rawtest
