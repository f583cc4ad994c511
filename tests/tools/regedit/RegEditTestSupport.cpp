/*
 * Replaces the page's two outlets to the operator, the status line and the message box, with lists
 * that a test can read, and drives the page through Qt widgets and key events. SetUp fixes the
 * link settings and installs the box handler; a test then opens the board if it needs one and
 * makes a page. The typing and text helpers dereference that page, so makePage has to come first.
 * TearDown lets go of the page before its host and of the board last.
 */
#include "RegEditTestSupport.h"

#include "shell/CommTable.h"
#include "shell/touch/BridgeDevice.h"
#include "sim/SimWorld.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace regedittest {

std::vector<StatusLine> RecordingRegEditDlg::Statuses() const {
    std::lock_guard lock(m_mutex);
    return m_statuses;
}

StatusLine RecordingRegEditDlg::LastStatus() const {
    std::lock_guard lock(m_mutex);
    // Level -1 marks the empty case; the tests expect levels 0 and 1, so it cannot pass for a
    // reported line.
    return m_statuses.empty() ? StatusLine{-1, ""} : m_statuses.back();
}

void RecordingRegEditDlg::ClearStatuses() {
    std::lock_guard lock(m_mutex);
    m_statuses.clear();
}

void RecordingRegEditDlg::ReportStatus(int level, const QString& text) {
    std::lock_guard lock(m_mutex);
    m_statuses.push_back({level, text.toStdString()});
}

void RegEditPageTest::SetUp() {
    ShellTest::SetUp();
    g_LinkConf.nInterface = 0;
    g_LinkConf.nClock = 0;
    g_LinkConf.nSlaveAddr = 0x70;
    g_LinkConf.nReadMode = 1;
    // The lambda captures this, so TearDown has to put the previous handler back. Answering Ok at
    // once keeps a box from blocking the test.
    previousHandler_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes_.push_back({request.text.toStdString(), request.caption.toStdString(), request.icon});
        return QMessageBox::Ok;
    });
}

void RegEditPageTest::TearDown() {
    // The page goes before its host, because Qt deletes a widget's children with it and page_
    // would then delete the same object again.
    if (page_) {
        page_->DestroyWindow();
        page_.reset();
    }
    host_.reset();
    SetMessageBoxHandler(previousHandler_);
    if (CurrentComm() != nullptr && CurrentComm()->m_hDevice != 0) {
        KV_CloseDevice();
    }
    ShellTest::TearDown();
}

void RegEditPageTest::openBoard() {
    OpenBridgeDevice();
    ASSERT_NE(CurrentComm()->m_hDevice, 0u) << "the simulated board is open";
}

std::shared_ptr<sim::RegisterFileChip> RegEditPageTest::registerFileChip() {
    auto chip = std::make_shared<sim::RegisterFileChip>();
    board()->detachAll();
    board()->attachI2c(0x70, chip);
    return chip;
}

std::shared_ptr<sim::SimBoard> RegEditPageTest::board() {
    return sim::world().board(0);
}

RecordingRegEditDlg& RegEditPageTest::makePage(std::unique_ptr<platform::TickTimer> pulseTimer) {
    if (!host_) {
        host_ = std::make_unique<QWidget>();
        host_->resize(1000, 620);
        host_->show();
    }
    page_ = std::make_unique<RecordingRegEditDlg>(std::move(pulseTimer));
    page_->Create(CRegEditDlg::kTemplateId, host_.get());
    page_->show();
    return *page_;
}

void RegEditPageTest::typeCommand(const QString& text) {
    auto* box = page_->Item<QPlainTextEdit>(regedit::IDC_COMMAND);
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(text);
    pressKey(box, Qt::Key_Return);
}

void RegEditPageTest::pressKey(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    // sendEvent delivers synchronously: both handlers have run when this returns.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

QString RegEditPageTest::outputText() const {
    return page_->Item<QPlainTextEdit>(regedit::IDC_OUTPUT)->toPlainText();
}

void RegEditPageTest::setText(int id, const QString& text) {
    page_->Item<QLineEdit>(id)->setText(text);
}

QString RegEditPageTest::text(int id) const {
    return page_->Item<QLineEdit>(id)->text();
}

}  // namespace regedittest
