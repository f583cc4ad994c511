/*
 * Runs the real main window with pages that write what happens to them into one log owned by the
 * fixture. openWindow registers the page factories, opens the window, waits for the touch reading
 * to settle and then empties the log, so a test sees only what it caused itself. The pages hold
 * the log by reference, and so it has to outlive the window; TearDown therefore drops the window
 * first.
 */
#include "MainWindowTestSupport.h"

#include "core/ProtocolIndex.h"
#include "shell/PageRegistry.h"
#include "shell/debug/CDebugDlg.h"
#include "shell/touch/TouchReadThread.h"

#include <QMouseEvent>
#include <QTest>

namespace shelltest {

RecordingPage::RecordingPage(std::string name, EventLog& log) : name_(std::move(name)), log_(log) {
    record("construct");
}

// The destructor logs "delete" while OnDestroy logs "destroy", so a test can tell the end of the
// page's window from the end of the object and check their order.
RecordingPage::~RecordingPage() {
    record("delete");
}

void RecordingPage::OnInitDialog() {
    record("init");
}
void RecordingPage::OnDestroy() {
    record("destroy");
}
void RecordingPage::OnPageActivate() {
    record("activate", true);
}
void RecordingPage::OnPageDeactivate() {
    record("deactivate", true);
}
void RecordingPage::OnPageRefresh() {
    record("refresh");
}
void RecordingPage::OnTouchPacket(const TouchPacket& packet, CommStatus status) {
    lastPacket = packet;
    lastStatus = status;
    record("touch");
}
void RecordingPage::mousePressEvent(QMouseEvent* event) {
    record(event->button() == Qt::RightButton ? "right press" : "press");
}

// The read flag is sampled at the moment of the call, giving entries such as "activate CGraphDlg
// (reading)". Tests compare these strings, so a change of format reaches them.
void RecordingPage::record(const std::string& what, bool withReadFlag) {
    std::string entry = what + " " + name_;
    if (withReadFlag) {
        entry += g_bReadEnable ? " (reading)" : " (paused)";
    }
    log_.push_back(entry);
}

void MainWindowTest::SetUp() {
    ShellTest::SetUp();
}

void MainWindowTest::TearDown() {
    // The window goes before the base class shuts the bridge library down and empties the protocol
    // table.
    window_.reset();
    ShellTest::TearDown();
}

void MainWindowTest::openWindow() {
    window_ = std::make_unique<CMainDlg>(WorkbenchParts{
        .registerPages =
            [this] {
                for (const char* name : {"CHexPlatformDlg", "CConfigDlg", "CPointsDlg", "CGraphDlg",
                                         "CDemoDlg", "CRegEditDlg", "CToolsDlg", "CDebugDlg"}) {
                    // The factory runs after this loop has ended. It copies name, a pointer to a
                    // string literal, which stays valid for the whole program.
                    RegisterPageClass(
                        QString::fromLatin1(name),
                        [this, name] { return std::make_unique<RecordingPage>(name, log_); }, DeletePage);
                }
            },
        .createDebugWindow = [] { return std::make_unique<CDebugDlg>(); },
        .createBuildWindow = [] { return std::make_unique<SideWindow>(); },
    });
    window_->Open();
    window_->showNormal();
    window_->resize(1000, 640);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QCoreApplication::processEvents();
    // The board is open now (or known absent); the touch read thread reads once through the link
    // just opened (a USB panel it reads all the time). The log starts after that read.
    ASSERT_TRUE(waitUntil([this] {
        const TouchReadThread* thread = window_->ReadThread();
        return g_LinkConf.nProtocol == kWin7Protocol ||
               (!thread->LinkReadPending() &&
                thread->CurrentPhase() == TouchReadThread::Phase::WaitingForTouch);
    }));
    QCoreApplication::processEvents();
    log_.clear();
    clock_.clearDelays();
}

void MainWindowTest::click(QWidget* w, Qt::MouseButton button) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, button, Qt::NoModifier, w->rect().center());
}

void MainWindowTest::clickAt(QWidget* w, QPoint pos) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
}

QWidget* MainWindowTest::element(const char* id) const {
    return window_->GetElementById(QString::fromLatin1(id));
}

// The cast is unchecked. It holds because openWindow makes every registered page class create a
// RecordingPage.
RecordingPage* MainWindowTest::page(int index) const {
    return static_cast<RecordingPage*>(window_->PageContainer()->GetPage(index));
}

}  // namespace shelltest
