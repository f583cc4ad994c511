// Every chip operation of the tools page that ends in a box saying it got to its end, started from
// the page on the simulated board whose chip plays the family: at the moment that box is shown, the
// page's progress bar stands at the end of its range (or is hidden) and its status text says what
// the box says (or is hidden or empty), never a step still under way.

#include "ToolsTestSupport.h"
#include "WaitFor.h"

#include "core/ProfileKeys.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "sim/SimWorld.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolsDlgTemplate.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace toolsdlg;

namespace toolstest {
namespace {

// The page's bar and status text as they stood when a box was shown.
struct Behind {
    std::string box;  // "text|caption"
    bool barShown = false;
    int value = 0;
    int maximum = 0;
    bool statusShown = false;
    QString status;
};

std::ostream& operator<<(std::ostream& os, const Behind& b) {
    return os << '"' << b.box << "\" over a bar " << (b.barShown ? "shown" : "hidden") << " at " << b.value
              << " of " << b.maximum << " and a status text " << (b.statusShown ? "shown" : "hidden")
              << " reading \"" << b.status.toStdString() << '"';
}

class FinishBoxPage : public ToolsSimTest {
protected:
    void SetUp() override {
        ToolsSimTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        previousHandler_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            Behind behind;
            behind.box = r.text.toStdString() + "|" + r.caption.toStdString();
            if (page_) {
                const auto* bar = page_->Control<QProgressBar>(IDC_PROGRESS);
                const auto* status = page_->Control<QLabel>(IDC_STATUS);
                behind.barShown = !bar->isHidden();
                behind.value = bar->value();
                behind.maximum = bar->maximum();
                behind.statusShown = !status->isHidden();
                behind.status = status->text();
            }
            std::lock_guard lock(mutex_);
            seen_.push_back(behind);
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
        previousChooser_ = SetFileDialogChooser(
            [this](const FileDialogRequest&) { return std::optional<QString>(dir_.filePath("dump.bin")); });
    }
    void TearDown() override {
        page_.reset();
        SetMessageBoxHandler(previousHandler_);
        SetFileDialogChooser(previousChooser_);
        QSettings(QLatin1String(kProfileOrganization), QCoreApplication::applicationName()).clear();
        sim::world().setDefaultChipFamily("");
        sim::world().reset();
        ToolsSimTest::TearDown();
    }

    // The page on a fresh board whose chip plays family, with chip type icType and operation op.
    void open(const char* family, int icType, int op) {
        page_.reset();
        ASSERT_TRUE(sim::world().setDefaultChipFamily(family));
        sim::world().reset();
        OpenBoard();
        QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
        profile.setValue(QStringLiteral("ToolDlgSet/IC_TypeSel"), icType);
        profile.sync();
        page_ = std::make_unique<CToolsDlg>();
        page_->Create(134, nullptr);
        // What the page runs when it opens (the KR3x04's chip version) ends first.
        ASSERT_TRUE(shelltest::waitUntil([this] { return page_->Worker().Pending() == 0; }));
        auto* operations = page_->Control<QComboBox>(IDC_OPERATION);
        operations->setCurrentIndex(op);
        emit operations->activated(op);
        std::lock_guard lock(mutex_);
        seen_.clear();
    }
    std::vector<Behind> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    QTemporaryDir dir_;
    std::unique_ptr<CToolsDlg> page_;
    std::mutex mutex_;
    std::vector<Behind> seen_;
    MessageBoxHandler previousHandler_;
    FileDialogChooser previousChooser_;
};

TEST_F(FinishBoxPage, TheBoxThatSaysAnOperationFinishedStandsOverAPageThatSaysSoToo) {
    const struct {
        const char* family;
        int icType;
        int operation;
        int imageSize;  // 0: the operation loads no file
        bool mainMemory;
        const char* box;   // the box the run ends with (its beginning)
        bool barShown;     // at its end when shown
        bool statusShown;  // reading the box's text when shown
    } rows[] = {
        // The flash-mode download ended with its bar at 98 % and "Checking data..." behind the box.
        {"KR3x04", 2, 0, 0x5000, true, "Finish Downloading!|information", true, true},
        {"KR3x04", 2, 1, 0, true, "Read flash complete, do you want to save data?|Tool Dlg", false, false},
        {"KR3x04", 2, 2, 4000, false, "Upgrade is successful!|Upgrade", true, true},
        {"NUC_MCU", 6, 0, 4000, false, "Upgrade is successful!|Upgrade", true, true},
        {"KR3404", 7, 4, 4000, false, "Upgrade is successful!|Upgrade", true, true},
        {"KR3x54", 3, 2, 4000, false, "Upgrade is successful!|Upgrade", true, true},
        {"KR4x04", 4, 3, 4000, false, "Upgrade is successful!|Upgrade", true, true},
        {"KR4x01", 8, 1, 4000, false, "Upgrade is successful! Total time is:", true, true},
        {"KR3x57", 5, 3, 4000, false, "Upgrade is successful!|Upgrade", true, true},
        {"KR3x57", 5, 0, 4000, false, "Download is successful!|Download", true, true},
        {"KR3x57", 5, 1, 4000, false, "Write OTP is successful!|Write OTP", true, true},
        {"KR3x57", 5, 2, 0, false, "Read OTP data complete, do you want to save data?|Tool Dlg", true, true},
        {"KR3x05", 0, 1, 4000, false, "Update is successful!|Update", true, true},
        {"KR3x07", 1, 0, 4000, false, "Transferring is completed!|information", true, true},
        {"KR3x07", 1, 1, 4000, false, "Upgrade is successful!|Upgrade", true, true},
        {"KR3x07", 1, 2, 4000, false, "Finish Writing OTP!|information", true, true},
        {"KR3x07", 1, 3, 0, false, "Read OTP complete, do you want to save data?|Tool Dlg", true, true},
        // The debug-mode operations end the link and hide both before their last box.
        {"KR3404", 7, 0, 600, false, "Writing PRAM is finished!|information", false, false},
        {"KR3404", 7, 1, 0, false, "Read PRAM complete, do you want to save data?|Tool Dlg", false, false},
        {"KR3404", 7, 2, 4000, false, "Finish writing flash !|information", false, false},
        {"KR3404", 7, 3, 0, false, "Read flash complete, do you want to save data?|Tool Dlg", false, false},
        {"KR3x54", 3, 0, 4001, false, "Finish writing flash!|information", false, false},
        {"KR4x04", 4, 0, 4000, false, "Writing flash is finished!|information", false, false},
        {"KR4x01", 8, 0, 33792, false, "Download successful!|Information", false, false},
        {"KR4x01", 8, 2, 0, false, "Read flash complete, do you want to save data?|Tool Dlg", false, false},
        {"KR3674", 9, 0, 4001, false, "Finish Writing Flash!|information", false, false},
        {"KR3674", 9, 1, 0, false, "Read flash complete, do you want to save data?|Tool Dlg", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.family) + " chip type " + std::to_string(row.icType) + " operation " +
                     std::to_string(row.operation));
        open(row.family, row.icType, row.operation);
        if (row.mainMemory) {
            page_->Control<QCheckBox>(IDC_MAIN_MEMORY)->setChecked(true);
        }
        if (row.imageSize > 0) {
            const QString firmware = dir_.filePath(QStringLiteral("fw.bin"));
            writeFile(firmware, countingBytes(row.imageSize));
            page_->Control<QLineEdit>(IDC_FIRMWARE_FILE)->setText(firmware);
        }
        page_->Control<QPushButton>(IDC_START)->click();
        ASSERT_TRUE(shelltest::waitUntil([this] { return page_->Worker().Pending() == 0; }, 30s));
        const std::vector<Behind> boxes = seen();
        ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? std::string("no box") : boxes.back().box);
        const Behind& end = boxes.front();
        ASSERT_TRUE(end.box.starts_with(row.box)) << end.box;
        const QString text = QString::fromStdString(end.box.substr(0, end.box.rfind('|')));
        EXPECT_EQ(end.barShown, row.barShown) << end;
        if (end.barShown) {
            EXPECT_EQ(end.value, end.maximum) << end;
            EXPECT_GT(end.maximum, 0) << end;
        }
        if (row.statusShown) {
            EXPECT_TRUE(end.statusShown) << end;
            EXPECT_EQ(end.status, text) << end;
        } else {
            EXPECT_TRUE(!end.statusShown || end.status.isEmpty()) << end;
        }
    }
}

}  // namespace
}  // namespace toolstest
