// The "FW Config" tab as the operator uses it: its lists, Set offered by chip type, Set refused
// before anything reaches the chip, and Get filling the fields from the simulated chip.

#include "BootFlowTest.h"

#include "shell/MessageBox.h"
#include "tools/ToolFlows.h"
#include "tools/ToolOperation.h"
#include "tools/tabs/CToolsTabFWConf.h"
#include "tools/tabs/FwConfPageTemplate.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <mutex>

namespace boottest {
namespace {

using namespace fwconfpage;

// Fixture that owns one page and answers every message box the page raises, keeping a record of
// each. Tests drive the real controls by their ids and then compare the recorded boxes, the fields
// and the simulated chip.
class FwConfigPageTest : public BootFlowTest {
protected:
    void SetUp() override {
        BootFlowTest::SetUp();
        // The handler goes in before the page exists, so page_ can still be null when it runs, and
        // the text kept for that box is then empty. The handler that was there before is kept, for
        // TearDown to put back.
        previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            std::string behind;
            if (page_) {
                const auto* bar = page_->Control<QProgressBar>(IDC_PROGRESS);
                const auto* status = page_->Control<QLabel>(IDC_STATUS);
                // The bar and status are read at the moment the box comes up, as the page may hide
                // them once its run ends. isHidden reports the widget's own state, whereas
                // isVisible would also be false under a parent window that is not shown.
                behind = (bar->isHidden() ? "bar hidden, "
                                          : "bar at " + std::to_string(bar->value()) + " of " +
                                                std::to_string(bar->maximum()) + ", ") +
                         (status->isHidden() ? "status hidden" : "\"" + status->text().toStdString() + "\"");
            }
            // Both lists grow under one lock, so entry n of behind_ describes what stood behind
            // entry n of boxes_.
            std::lock_guard lock(mutex_);
            // Text and caption are joined by a bar, so one string compares both, as in "Set FW
            // Config is finished!|information".
            boxes_.push_back(r.text.toStdString() + "|" + r.caption.toStdString());
            behind_.push_back(behind);
            // Answering at once keeps a modal box from stopping the test.
            return QMessageBox::Ok;
        });
        page_ = std::make_unique<CToolsTabFWConf>();
        page_->Create(kTemplateId, nullptr);
    }
    void TearDown() override {
        // The window goes first, then the page object, and only then the handler: a box raised
        // while the page closes still reaches this fixture and not the previous handler.
        page_->DestroyWindow();
        page_.reset();
        SetMessageBoxHandler(previous_);
        BootFlowTest::TearDown();
    }

    template <typename W>
    W* C(int id) {
        return page_->Control<W>(id);
    }
    // Returns a copy made under the lock, so a comparison works on a list that cannot change
    // meanwhile.
    std::vector<std::string> ShownBoxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    // Clicks and lets the page's run end, handling the GUI thread's events meanwhile.
    void ClickAndWait(int id) {
        // The wait relies on Busy() being true by the time click() returns. A disabled button
        // ignores click(), so the loop would then end at once with nothing run.
        C<QPushButton>(id)->click();
        // The limit turns a run that never ends into a failed assertion instead of a hanging test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (page_->Busy() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // A fatal assertion inside a helper leaves only the helper; the calling test goes on to
        // its own checks.
        ASSERT_FALSE(page_->Busy());
        // One more pass delivers what was posted as the run ended, so the caller sees the controls
        // in their final state.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<CToolsTabFWConf> page_;
    MessageBoxHandler previous_;
    // Guards boxes_ and behind_; tests take it too when they clear or read them directly.
    std::mutex mutex_;
    std::vector<std::string> boxes_;
    std::vector<std::string> behind_;  // the page's bar and status text behind each box
};

TEST_F(FwConfigPageTest, StartsWithItsListsFilledAndSetOnlyForTheKR3x04) {
    auto* chipType = C<QComboBox>(IDC_CHIP_TYPE);
    ASSERT_EQ(chipType->count(), 3);
    EXPECT_EQ(chipType->currentText(), QStringLiteral("KR3x04"));
    auto* slave = C<QComboBox>(IDC_SLAVE_ADDRESS);
    // The count and both ends fit steps of 2: 0x70 + 7 * 2 = 0x7e.
    ASSERT_EQ(slave->count(), 8);
    EXPECT_EQ(slave->itemText(0), QStringLiteral("0x70"));
    EXPECT_EQ(slave->itemText(7), QStringLiteral("0x7e"));
    // With 256 entries ending in 0xff at index 255, the index of an entry can stand for the ID
    // itself; the later tests compare indexes for that reason.
    EXPECT_EQ(C<QComboBox>(IDC_FACTORY_ID)->count(), 256);
    EXPECT_EQ(C<QComboBox>(IDC_FACTORY_ID)->itemText(255), QStringLiteral("0xff"));
    EXPECT_EQ(C<QComboBox>(IDC_IO_VOL)->itemText(1), QStringLiteral("1.8V"));
    EXPECT_TRUE(C<QComboBox>(IDC_HIDDEN_LIST)->isHidden());
    EXPECT_TRUE(C<QWidget>(IDC_PROGRESS)->isHidden());
    EXPECT_TRUE(C<QWidget>(IDC_STATUS)->isHidden());

    const struct {
        int index;
        // Index 0 comes last, so Set is seen coming back on after the two other types have turned
        // it off.
        bool setEnabled;
    } rows[] = {{1, false}, {2, false}, {0, true}};
    for (const auto& row : rows) {
        chipType->setCurrentIndex(row.index);
        EXPECT_EQ(C<QPushButton>(IDC_SET)->isEnabled(), row.setEnabled) << row.index;
        EXPECT_TRUE(C<QPushButton>(IDC_GET)->isEnabled());
    }
}

TEST_F(FwConfigPageTest, SetRefusedByItsChecksTouchesNothing) {
    ChipOf("KR3x04");
    const struct {
        const char* name;
        // Ticks are not taken back between rows, so the row that needs nothing ticked has to be
        // first.
        int check;  // 0: nothing ticked
        std::string box;
    } rows[] = {
        {"nothing ticked", 0, "No items selected!|" + QCoreApplication::applicationName().toStdString()},
        {"customer code ticked and empty", IDC_CHECK_CUSTOMER, " The name of Customer Code is empty!|Error"},
    };
    for (const auto& row : rows) {
        {
            std::lock_guard lock(mutex_);
            boxes_.clear();
        }
        if (row.check != 0) {
            C<QCheckBox>(row.check)->setChecked(true);
        }
        // Clicked without a wait on purpose: a refusal has to be complete when click() returns,
        // with its box already recorded and no run started.
        C<QPushButton>(IDC_SET)->click();
        EXPECT_FALSE(page_->Busy()) << row.name;
        EXPECT_EQ(ShownBoxes(), std::vector<std::string>{row.box}) << row.name;
    }
    // Checked once after both rows, so a frame sent by either of them fails the test.
    EXPECT_TRUE(Frames().empty());
}

TEST_F(FwConfigPageTest, GetFillsTheFieldsThatPairAndLeavesTheOthers) {
    ChipOf("KR3x04");
    // Filled with 0xFF as erased flash is. A value is stored beside its complement, so an erased
    // pair, 0xFF with 0xFF, does not match and counts as unreadable.
    Bytes block(fwconfig::kBlockSize, 0xFF);
    block[2] = 0x01;  // 1.8 V
    // The complement of the byte before it: 0x01 ^ 0xFE = 0xFF, so this pair is accepted.
    block[3] = 0xFE;
    const std::string name = "PANEL-7";
    std::ranges::copy(name, block.begin() + 0x20);
    // The zero sits at 0x20 + 7 = 0x27 and ends the name before the 0xFF fill that follows.
    block[0x20 + name.size()] = 0;
    Rom().setFlash(fwconfig::kBlockAddress, block);
    // The slave address and factory ID get values by hand first, so that a Get which cannot read
    // them can be seen to leave them alone.
    C<QComboBox>(IDC_SLAVE_ADDRESS)->setEditText(QStringLiteral("0x7c"));
    C<QComboBox>(IDC_FACTORY_ID)->setCurrentIndex(9);

    ClickAndWait(IDC_GET);

    const std::string app = QCoreApplication::applicationName().toStdString();
    // The order counts as well: the slave address is reported before the factory ID, and a failed
    // field does not stop the later ones from being read.
    EXPECT_EQ(ShownBoxes(), (std::vector<std::string>{"Failed to get Slave Address!|" + app,
                                                      "Failed to get FACTORY ID!|" + app}));
    EXPECT_EQ(C<QComboBox>(IDC_SLAVE_ADDRESS)->currentText(), QStringLiteral("0x7c"));
    EXPECT_EQ(C<QComboBox>(IDC_FACTORY_ID)->currentIndex(), 9);
    EXPECT_EQ(C<QComboBox>(IDC_IO_VOL)->currentText(), QStringLiteral("1.8V"));
    EXPECT_EQ(C<QLineEdit>(IDC_PROJECT_CODE)->text(), QStringLiteral("PANEL-7"));
    EXPECT_TRUE(C<QWidget>(IDC_PROGRESS)->isHidden());
    EXPECT_TRUE(C<QPushButton>(IDC_SET)->isEnabled());
}

TEST_F(FwConfigPageTest, SetAfterGetWritesTheTickedSlaveAddress) {
    ChipOf("KR3x04");
    Bytes block(fwconfig::kBlockSize, 0xFF);
    block[0] = 0x70;
    // Complement of 0x70, so the Get reads a slave address and raises no box for it.
    block[1] = 0x8F;
    Rom().setFlash(fwconfig::kBlockAddress, block);
    ClickAndWait(IDC_GET);
    {
        std::lock_guard lock(mutex_);
        boxes_.clear();  // the two fields the block leaves erased
        behind_.clear();
    }

    // The slave address is the one item this test ticks.
    C<QCheckBox>(IDC_CHECK_SLAVE)->setChecked(true);
    // Typed with blanks and without the 0x prefix; the flash check below shows it is still taken
    // as hexadecimal 74.
    C<QComboBox>(IDC_SLAVE_ADDRESS)->setEditText(QStringLiteral(" 74 "));
    ClickAndWait(IDC_SET);

    EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"Set FW Config is finished!|information"});
    {
        std::lock_guard lock(mutex_);
        // The box comes up while the full bar and the final status text are still showing, so the
        // page must not hide them before it.
        EXPECT_EQ(behind_, std::vector<std::string>{"bar at 1024 of 1024, \"Set FW Config is finished!\""});
    }
    const Bytes flash = Rom().flash();
    EXPECT_EQ(flash[fwconfig::kBlockAddress], 0x74);
    // Set has to renew the complement together with the value: 0x74 ^ 0xFF = 0x8B. With the old
    // 0x8F left there, the pair would no longer match.
    EXPECT_EQ(flash[fwconfig::kBlockAddress + 1], 0x8B);
}

// On the default simulated board (a KR3x04, answering in whichever protocol it is spoken to) a
// KR3x54 upgrade fails on the boot loader's identifier and leaves the chip in its boot loader; each
// Get that follows finds it there or after a restart, and ends with the chip's fields in the tab.
TEST_F(FwConfigPageTest, EachGetAfterAFailedUpgradeEndsWithTheFieldsRead) {
    OpenBoard();
    SetImage(Sample(4000, 3));
    ASSERT_EQ(Run(*ToolFlows().Find(TOOL_OP_KR3x54_UPGRADE)), FlowEnd::Ran);
    // Confirms the starting point: the upgrade must have failed on the identifier, or the Gets
    // below would not be meeting the chip in the state they are about.
    ASSERT_EQ(Boxes(), std::vector<std::string>{"id error!|Error"});

    // Two rounds, because the second Get starts from whatever state the first one left the chip
    // in.
    for (const char* get : {"first Get", "second Get"}) {
        SCOPED_TRACE(get);
        {
            std::lock_guard lock(mutex_);
            boxes_.clear();
        }
        // What the operator left in the fields, which the chip's values replace.
        C<QLineEdit>(IDC_PROJECT_CODE)->setText(QStringLiteral("TYPED"));
        C<QLineEdit>(IDC_CUSTOMER_CODE)->clear();
        // Index 9 and address 0x7e differ from the chip's 1 and 0x70, so fields that were never
        // filled cannot pass.
        C<QComboBox>(IDC_FACTORY_ID)->setCurrentIndex(9);
        C<QComboBox>(IDC_SLAVE_ADDRESS)->setEditText(QStringLiteral("0x7e"));

        ClickAndWait(IDC_GET);

        EXPECT_TRUE(ShownBoxes().empty());
        EXPECT_EQ(C<QLineEdit>(IDC_PROJECT_CODE)->text().toStdString(), "DEMO-PANEL");
        EXPECT_EQ(C<QLineEdit>(IDC_CUSTOMER_CODE)->text().toStdString(), "SIMULATED");
        EXPECT_EQ(C<QComboBox>(IDC_FACTORY_ID)->currentIndex(), 1);
        EXPECT_EQ(C<QComboBox>(IDC_SLAVE_ADDRESS)->currentText().toStdString(), "0x70");
        EXPECT_TRUE(C<QPushButton>(IDC_GET)->isEnabled());
        EXPECT_TRUE(C<QWidget>(IDC_PROGRESS)->isHidden());
    }
}

}  // namespace
}  // namespace boottest
