// The debug-mode flows as the tools page runs them (the page's own flow table) on the default
// simulated board, whose chip plays the chosen family as `tactilab --simulate-chip=<family>` has it:
// each chip type's debug-mode operations succeed.

#include "../ToolsTestSupport.h"

#include "core/ProfileKeys.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "sim/SimWorld.h"
#include "sim/chips/AdaptiveChip.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolsDlgTemplate.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

using namespace std::chrono_literals;
using namespace toolsdlg;

namespace debugmodetest {
namespace {

// Drives the real page against the default simulated board. Message boxes and file dialogs are
// answered by handlers installed for the length of a test, so a click on Start runs through
// without an operator. What the page said is left in boxes_ and what it read in the dump file, and
// the test compares both with its table.
class DebugModePage : public toolstest::ToolsSimTest {
protected:
    void SetUp() override {
        ToolsSimTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // A box that offers Yes gets Yes, so the save question after a read leads on to the file
        // dialog; other boxes get Ok. The lock lets the handler run on a different thread from the
        // one that reads boxes_.
        previousHandler_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(r.text.toStdString() + "|" + r.caption.toStdString());
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        previousChooser_ = SetFileDialogChooser([this](const FileDialogRequest&) { return dumpPath(); });
    }
    void TearDown() override {
        // The page goes first, while the handlers that capture this fixture are still installed;
        // they are swapped back before the fixture's members go.
        page_.reset();
        SetMessageBoxHandler(previousHandler_);
        SetFileDialogChooser(previousChooser_);
        // open() stores the chip type in this profile, so it is emptied to keep that choice out of
        // later tests.
        QSettings(QLatin1String(kProfileOrganization), QCoreApplication::applicationName()).clear();
        ToolsSimTest::TearDown();
    }

    void playFamily(const char* name) {
        auto chip = std::dynamic_pointer_cast<sim::AdaptiveChip>(board()->i2cDevice(0x70));
        ASSERT_TRUE(chip) << "the default board's chip";
        // The name must be one that forFamily knows, since its result is dereferenced at once.
        chip->setFamily(*sim::RomConfig::forFamily(name));
    }
    CToolsDlg& open(int icType) {
        QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
        // The chip type reaches the page through the profile alone, so it has to be written and
        // synced before the page is built.
        profile.setValue(QStringLiteral("ToolDlgSet/IC_TypeSel"), icType);
        profile.sync();
        page_ = std::make_unique<CToolsDlg>();
        page_->Create(134, nullptr);
        return *page_;
    }
    void choose(int id, int index) {
        auto* combo = page_->Control<QComboBox>(id);
        combo->setCurrentIndex(index);
        // Qt raises activated for a user's choice and not for setCurrentIndex, so it is emitted by
        // hand for slots that listen to it.
        emit combo->activated(index);
    }
    std::vector<std::string> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    QString dumpPath() const { return dir_.filePath(QStringLiteral("dump.bin")); }

    QTemporaryDir dir_;
    std::unique_ptr<CToolsDlg> page_;
    std::mutex mutex_;
    std::vector<std::string> boxes_;
    MessageBoxHandler previousHandler_;
    FileDialogChooser previousChooser_;
};

TEST_F(DebugModePage, EachChipTypesDebugModeOperationsSucceedOnTheSimulatedChip) {
    const struct {
        const char* family;
        int icType;
        // Index in the operation box, whose meaning depends on the chip type: 0 writes PRAM for
        // type 7 but flash for type 3.
        int operation;
        int imageSize;  // 0: the operation loads no file
        std::vector<std::string> boxes;
        qint64 dumpSize;  // -1: no dump
    } rows[] = {
        {"KR3404", 7, 0, 600, {"Writing PRAM is finished!|information"}, -1},
        {"KR3404", 7, 1, 0, {"Read PRAM complete, do you want to save data?|Tool Dlg"}, 32768},
        {"KR3404", 7, 2, 4000, {"Finish writing flash !|information"}, -1},
        {"KR3404", 7, 3, 0, {"Read flash complete, do you want to save data?|Tool Dlg"}, 32768},
        {"KR3x54", 3, 0, 4001, {"Finish writing flash!|information"}, -1},
        {"KR3x54", 3, 1, 0, {"Read flash complete, do you want to save data?|Tool Dlg"}, 32768},
        {"KR4x04", 4, 0, 4000, {"Writing flash is finished!|information"}, -1},
        {"KR4x04", 4, 2, 600, {"Writing PRAM is finished!|information"}, -1},
        {"KR4x01", 8, 0, 33792, {"Download successful!|Information"}, -1},
        {"KR4x01", 8, 2, 0, {"Read flash complete, do you want to save data?|Tool Dlg"}, 33792},
        {"KR4x01", 8, 3, 600, {"Writing PRAM is finished!|information"}, -1},
        {"KR3674", 9, 0, 4001, {"Finish Writing Flash!|information"}, -1},
        {"KR3674", 9, 1, 0, {"Read flash complete, do you want to save data?|Tool Dlg"}, 32768},
    };
    OpenBoard();
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.family) + " operation " + std::to_string(row.operation));
        playFamily(row.family);
        open(row.icType);
        choose(IDC_OPERATION, row.operation);
        if (row.imageSize > 0) {
            const QString firmware = dir_.filePath(QStringLiteral("fw.bin"));
            toolstest::writeFile(firmware, toolstest::countingBytes(row.imageSize));
            page_->Control<QLineEdit>(IDC_FIRMWARE_FILE)->setText(firmware);
        }
        // A dump left by an earlier row would otherwise pass for this row's.
        QFile::remove(dumpPath());
        {
            std::lock_guard lock(mutex_);
            boxes_.clear();
        }
        page_->Control<QAbstractButton>(IDC_START)->click();
        // The click hands the operation to the page's worker, so the results are looked at once
        // nothing is pending.
        ASSERT_TRUE(shelltest::waitUntil([this] { return page_->Worker().Pending() == 0; }, 20s));
        EXPECT_EQ(boxes(), row.boxes);
        if (row.dumpSize >= 0) {
            EXPECT_EQ(QFileInfo(dumpPath()).size(), row.dumpSize);
        }
        // The page is dropped here because the next row's chip type is picked up by a newly built
        // one.
        page_.reset();
    }
}

}  // namespace
}  // namespace debugmodetest
