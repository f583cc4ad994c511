// The "Auto Calibration" dialog over the configuration window on the simulated board: its controls
// and defaults, its refusals, its runs on the worker (the buttons disabled meanwhile and enabled
// again at the end) and the close while a run goes on.

#include "../WindowTestSupport.h"

#include "rawdata/ui/calib/CClbDlg.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "sim/SimWorld.h"
#include "sim/chips/CalibrationPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace rawtest {
namespace {

class ClbDialogTest : public ConfigWindowTest {
protected:
    // The window with the board (or without), the chip left in factory mode by one activation, and
    // the dialog over it, shown.
    void Open(bool board = true) {
        if (!board) {
            sim::world().clear();
        }
        OpenWindow(QSize(1200, 800), false, board);
        if (board) {
            SendPageMessage(Page(), WM_PAGE_ACTIVATE);
            SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
            chip_ = Chip();
            ASSERT_NE(chip_, nullptr);
        }
        dlg_ = std::make_unique<CClbDlg>(Page());
        dlg_->show();
    }
    void TearDown() override {
        clock_.setAutoAdvance(true);
        dlg_.reset();
        ConfigWindowTest::TearDown();
    }
    template <class W>
    W* Get(int id) const {
        return qobject_cast<W*>(dlg_->Control(id));
    }
    void Click(int id) { QTest::mouseClick(Get<QPushButton>(id), Qt::LeftButton); }
    bool ActionsEnabled() const {
        for (int id : {CClbDlg::kStartClbButton, CClbDlg::kGetPoleButton, CClbDlg::kSetAllCapButton,
                       CClbDlg::kSetAllOffsetButton}) {
            if (!dlg_->Control(id)->isEnabled()) {
                return false;
            }
        }
        return true;
    }
    // Waits until the run on the worker has ended and its end was shown.
    bool WaitForEnd() {
        return shelltest::waitUntil([this] { return !dlg_->Busy() && ActionsEnabled(); },
                                    std::chrono::seconds(30));
    }
    static QStringList Entries(QComboBox* list) {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) {
            entries << list->itemText(i);
        }
        return entries;
    }

    std::shared_ptr<sim::FramedChip> chip_;
    std::unique_ptr<CClbDlg> dlg_;
};

TEST_F(ClbDialogTest, ControlsDefaultsAndTheLimit) {
    Open();
    EXPECT_EQ(dlg_->windowTitle(), "Auto Calibration");
    auto* chipVer = Get<QComboBox>(CClbDlg::kChipVerList);
    EXPECT_EQ(Entries(chipVer), (QStringList{"KR3x05", "KR3x07", "KR3x04"}));
    EXPECT_EQ(chipVer->currentText(), "KR3x04");
    auto* tx = Get<QComboBox>(CClbDlg::kTxNumList);
    auto* rx = Get<QComboBox>(CClbDlg::kRxNumList);
    EXPECT_EQ(tx->count(), 80);
    EXPECT_EQ(tx->currentText(), QString::number(g_PanelConf.nTxNum));
    EXPECT_EQ(rx->currentText(), QString::number(g_PanelConf.nRxNum));
    EXPECT_FALSE(tx->isEnabled());
    EXPECT_FALSE(rx->isEnabled());
    EXPECT_FALSE(Get<QProgressBar>(CClbDlg::kProgressBar)->isVisible());
    EXPECT_TRUE(Get<QLineEdit>(CClbDlg::kPoleEdit)->isReadOnly());
    EXPECT_TRUE(Get<QPlainTextEdit>(CClbDlg::kMessageEdit)->isReadOnly());

    auto* limit = Get<QCheckBox>(CClbDlg::kLimitCheck);
    EXPECT_EQ(limit->text(), "Limit Tx && Rx Number");
    limit->setChecked(true);
    EXPECT_TRUE(tx->isEnabled());
    EXPECT_TRUE(rx->isEnabled());
    limit->setChecked(false);
    EXPECT_FALSE(tx->isEnabled());

    // Enter keeps the dialog open.
    Boxes boxes;
    QTest::keyClick(dlg_.get(), Qt::Key_Return);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Happy new year!!!"});
    EXPECT_TRUE(dlg_->isVisible());
}

TEST_F(ClbDialogTest, WithoutABoardStartAndGetPoleSayNoDeviceAndGiveTheButtonsBack) {
    Open(false);
    Boxes boxes;
    for (int id : {CClbDlg::kStartClbButton, CClbDlg::kGetPoleButton}) {
        SCOPED_TRACE(id);
        boxes.shown.clear();
        Click(id);
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No device!!!!!"});
        EXPECT_FALSE(Get<QProgressBar>(CClbDlg::kProgressBar)->isVisible());
        EXPECT_FALSE(dlg_->Running());
    }
}

// The refusals of "Set All", and a pair that is written on the simulated chip.
TEST_F(ClbDialogTest, SetAllRefusesWhatTheChipCannotTakeAndWritesTheRest) {
    Open();
    Boxes boxes;
    Get<QComboBox>(CClbDlg::kChipVerList)->setCurrentIndex(0);
    Get<QLineEdit>(CClbDlg::kCapTxEdit)->setText("40");
    Get<QLineEdit>(CClbDlg::kCapRxEdit)->setText("30");
    chip_->clearFrames();
    Click(CClbDlg::kSetAllCapButton);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Chip Ver: KR3x05, Cap_Tx + Cap_Rx <= 63 !!!"});

    boxes.shown.clear();
    Get<QLineEdit>(CClbDlg::kOffsetTxEdit)->setText("8");
    Get<QLineEdit>(CClbDlg::kOffsetRxEdit)->setText("8");
    Click(CClbDlg::kSetAllOffsetButton);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Offset_Tx + Offset_Rx > 15 is not allowed!!!"});
    EXPECT_TRUE(chip_->frames().empty()) << "nothing written";

    boxes.shown.clear();
    Get<QLineEdit>(CClbDlg::kOffsetRxEdit)->setText("7");
    Click(CClbDlg::kSetAllOffsetButton);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Succeed to set Offset!"});
    EXPECT_EQ(Get<QPlainTextEdit>(CClbDlg::kMessageEdit)->toPlainText(), "Succeed to set Offset!");
    EXPECT_EQ(chip_->factoryRegister(0x62), 0x88) << "Tx 0 and 1 at 8";
    EXPECT_EQ(chip_->factoryRegister(0x70), 0x77) << "Rx 0 and 1 at 7";
}

// "Get Pole" on a panel whose voltage response peaks at capacitance 24: the pole edit shows it, the
// message box the pole information, and the operator is told.
TEST_F(ClbDialogTest, GetPoleShowsThePoleOfTheSimulatedPanel) {
    Open();
    chip_->setCalibrationPanel(std::make_shared<sim::CalibrationPanel>(sim::CalibrationPanelConfig{}));
    Boxes boxes;
    // The box that says the search is complete stands over a full bar (the search itself ends at 60).
    std::vector<std::pair<bool, int>> barBehind;
    boxes.onShown = [&] {
        const auto* bar = Get<QProgressBar>(CClbDlg::kProgressBar);
        barBehind.emplace_back(bar->isVisible(), bar->value());
    };
    Get<QComboBox>(CClbDlg::kChipVerList)->setCurrentIndex(0);
    Click(CClbDlg::kGetPoleButton);
    EXPECT_FALSE(ActionsEnabled()) << "the four buttons are disabled while it runs";
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Find the pole has been completed!!!!!"});
    EXPECT_EQ(barBehind, (std::vector<std::pair<bool, int>>{{true, 100}}));
    EXPECT_EQ(Get<QLineEdit>(CClbDlg::kPoleEdit)->text(), "24");
    const QString info = Get<QPlainTextEdit>(CClbDlg::kMessageEdit)->toPlainText();
    EXPECT_TRUE(info.startsWith("Pole Information:\nCap: 4, Differ: ")) << info.toStdString();
    EXPECT_EQ(info.count('\n'), 10);
    EXPECT_FALSE(Get<QProgressBar>(CClbDlg::kProgressBar)->isVisible());
    EXPECT_EQ(chip_->factoryRegister(0x52 + 5), 0x20) << "the centre Rx put back";
}

// Closing while a run goes on asks; No keeps the dialog, Yes closes it, and the dialog going away
// stops the run.
TEST_F(ClbDialogTest, ClosingWhileRunningAsksFirst) {
    Open();
    clock_.setAutoAdvance(false);  // the run waits in its first scan
    Boxes boxes;
    Click(CClbDlg::kGetPoleButton);
    ASSERT_TRUE(shelltest::waitUntil([this] { return dlg_->Running() && clock_.waiting() > 0; }));
    boxes.answers = {QMessageBox::No};
    dlg_->close();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Calibration is running, make sure to exit?"});
    EXPECT_TRUE(dlg_->isVisible());
    dlg_->close();
    EXPECT_FALSE(dlg_->isVisible());
    clock_.setAutoAdvance(true);
    dlg_.reset();
    EXPECT_EQ(boxes.shown.size(), 2u) << "a stopped run shows nothing more";
}

}  // namespace
}  // namespace rawtest
