// The tools page with its own flows on the simulated board as `tactilab --simulate-chip=KR3x04`
// starts it: the chip version read when the page opens on the KR3x04, written from its controls,
// and the download and flash read started from the page.

#include "ToolsTestSupport.h"
#include "WaitFor.h"

#include "core/ProfileKeys.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "sim/SimWorld.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolsDlgTemplate.h"
#include "tools/flows/flashmode/DateStamp.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

namespace flashmodetest {
namespace {

using namespace toolsdlg;

// Opens the tools page on the simulated board and answers its message boxes and file dialogs
// through handlers, so no one has to click. The handlers append to boxes_ and the tests poll it,
// with mutex_ between the two. The temporary directory holds the firmware a test writes and the
// dump the page saves.
class FlashModePageTest : public toolstest::ToolsSimTest {
protected:
    void SetUp() override {
        ToolsSimTest::SetUp();
        ASSERT_TRUE(sim::world().setDefaultChipFamily("KR3x04"));
        sim::world().reset();
        ASSERT_TRUE(dir_.isValid());
        // A box is stored as "text|caption", the form boxShown() compares. A box that offers Yes
        // is answered Yes, so the question about saving the flash data is accepted; others get Ok.
        previousHandler_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(r.text.toStdString() + "|" + r.caption.toStdString());
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        // The request is ignored: whatever dialog is opened, the answer is flash.bin in the
        // temporary directory, which is where the read test looks for its dump.
        previousChooser_ = SetFileDialogChooser([this](const FileDialogRequest&) {
            return std::optional<QString>(dir_.filePath(QStringLiteral("flash.bin")));
        });
    }
    void TearDown() override {
        // The page goes first, while the handlers are still in place. Both handlers capture this
        // fixture, so the previous ones must be back before it is destroyed.
        page_.reset();
        SetMessageBoxHandler(previousHandler_);
        SetFileDialogChooser(previousChooser_);
        QSettings(QLatin1String(kProfileOrganization), QCoreApplication::applicationName()).clear();
        sim::world().setDefaultChipFamily("");
        ToolsSimTest::TearDown();
    }
    CToolsDlg& open() {
        QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
        // Stored and synced before the page is constructed, so that the value is there for
        // anything the page reads while opening.
        profile.setValue(QStringLiteral("ToolDlgSet/IC_TypeSel"), 2);
        profile.sync();
        page_ = std::make_unique<CToolsDlg>();
        page_->Create(134, nullptr);
        return *page_;
    }
    // The lock is taken anew for each poll, which lets a handler append in between. The list is
    // not emptied during a test, so a box shown earlier also counts.
    bool boxShown(const std::string& box) {
        return shelltest::waitUntil([&] {
            std::lock_guard lock(mutex_);
            return std::find(boxes_.begin(), boxes_.end(), box) != boxes_.end();
        });
    }
    QString versionText() const { return page_->Control<QLabel>(IDC_CHIP_VERSION)->text(); }

    QTemporaryDir dir_;
    std::unique_ptr<CToolsDlg> page_;
    std::mutex mutex_;
    std::vector<std::string> boxes_;
    MessageBoxHandler previousHandler_;
    FileDialogChooser previousChooser_;
};

TEST_F(FlashModePageTest, TheChipVersionIsReadAtStartAndWrittenFromItsControls) {
    OpenBoard();
    CToolsDlg& page = open();
    auto* versions = page.Control<QComboBox>(IDC_CHIP_VERSION_LIST);
    // Nothing has been clicked yet: the label can change only through the read that opening the
    // page starts, so the test has to wait for it.
    ASSERT_TRUE(
        shelltest::waitUntil([&] { return versionText() == QStringLiteral("Chip Version: 3x04-C"); }));
    // The list follows the letters from zero: C is entry 2, and entry 4, chosen next, gives the
    // 3x04-E expected below.
    EXPECT_EQ(versions->currentIndex(), 2);

    versions->setCurrentIndex(4);
    // Ticked so that the check after the write can see the box being cleared.
    page.Control<QCheckBox>(IDC_MAIN_MEMORY)->setChecked(true);
    page.Control<QPushButton>(IDC_WRITE_CHIP_VERSION)->click();
    ASSERT_TRUE(
        boxShown("write chip version successful|" + QCoreApplication::applicationName().toStdString()));
    ASSERT_TRUE(shelltest::waitUntil([&] { return page.Image().length == 1024u; }))
        << "the version block replaces the page's image";
    EXPECT_EQ(versionText(), QStringLiteral("Chip Version: 3x04-E"));
    EXPECT_FALSE(page.Control<QCheckBox>(IDC_MAIN_MEMORY)->isChecked());
    EXPECT_EQ(page.Image().data[6], 0x6E);
}

TEST_F(FlashModePageTest, StartRunsTheDownloadAndTheFlashRead) {
    OpenBoard();
    CToolsDlg& page = open();
    // Lets the work begun by opening the page finish, so that the download does not start among
    // it.
    ASSERT_TRUE(shelltest::waitUntil([&] { return page.Worker().Pending() == 0; }));
    const QString firmware = dir_.filePath(QStringLiteral("fw.bin"));
    toolstest::writeFile(firmware, toolstest::countingBytes(0x5000));
    auto* operations = page.Control<QComboBox>(IDC_OPERATION);
    operations->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it by hand.
    emit operations->activated(0);
    page.Control<QCheckBox>(IDC_MAIN_MEMORY)->setChecked(true);
    page.Control<QLineEdit>(IDC_FIRMWARE_FILE)->setText(firmware);
    page.OnStart();
    ASSERT_TRUE(boxShown("Finish Downloading!|information"));
    ASSERT_TRUE(shelltest::waitUntil([&] { return page.Image().length == kStampedMainLength; }));

    operations->setCurrentIndex(1);
    emit operations->activated(1);
    page.Control<QCheckBox>(IDC_MAIN_MEMORY)->setChecked(true);
    page.OnStart();
    ASSERT_TRUE(boxShown("Read flash complete, do you want to save data?|Tool Dlg"));
    // The save question is shown before the file is written, so the dump may be opened only once
    // the worker has nothing pending.
    ASSERT_TRUE(shelltest::waitUntil([&] { return page.Worker().Pending() == 0; }));
    const QByteArray dump = toolstest::readFile(dir_.filePath(QStringLiteral("flash.bin")));
    // The dump is the whole 0x8000 bytes, 32768, although the firmware was 0x5000, 20480. Only
    // that first part has known content to compare.
    ASSERT_EQ(dump.size(), 0x8000);
    EXPECT_EQ(dump.left(0x5000), toolstest::countingBytes(0x5000));
}

}  // namespace
}  // namespace flashmodetest
