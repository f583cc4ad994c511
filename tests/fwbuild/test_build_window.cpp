// The firmware build window and its parameter page as widgets, over the simulated chip.

#include "FwBuildTestSupport.h"

#include "core/Records.h"
#include "fwbuild/CDlgParam.h"
#include "fwbuild/CHexPlatformDlg.h"
#include "fwbuild/ParamControls.h"
#include "fwbuild/TrimGridView.h"
#include "shell/PageMessages.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace fwtest {
namespace {

using namespace paramdlg;

// These tests drive the real window and its widgets over the simulated chip, then look at both
// ends: what a combo or grid cell shows, and what reached the chip's registers, the status line or
// Conf_Hex.ini. A test sets the stored configuration and opens the board before open(), because
// the parameter page takes its starting values while the window is being created. TearDown
// destroys the window before the base fixture goes, since the window reports into the fixture's
// status_.
class BuildWindowTest : public FwBuildTest {
protected:
    void open() {
        window_ = std::make_unique<CHexPlatformDlg>(status_.Sink());
        window_->CreateModeless(CHexPlatformDlg::kTemplateId, nullptr);
        window_->show();
        // The cast gives null if the first tab holds some other page, so the tests stop here and
        // not at their first use of param_. The assertion needs a function that returns void.
        param_ = qobject_cast<CDlgParam*>(window_->TabCtrl()->Page(0));
        ASSERT_NE(param_, nullptr);
    }
    void TearDown() override {
        if (window_) {
            window_->DestroyWindow();
            window_.reset();
        }
        FwBuildTest::TearDown();
    }

    std::unique_ptr<CHexPlatformDlg> window_;
    // Not owned: it is a page of window_ and must not be used once TearDown has destroyed the
    // window.
    CDlgParam* param_ = nullptr;
};

TEST_F(BuildWindowTest, TheWindowShowsItsTabsAndThePageStartsFromTheProfile) {
    // Version 4 selects KR3704. The gain 0x47 is 71, beyond the list's 32 entries, yet the page
    // shows 7, so the bits above the list's range must not reach the combo.
    setChipConf(4, 6, 0x47, 12, 9);
    openBoard();
    open();

    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Build Hex File"));
    CHexTabCtrl* tabs = window_->TabCtrl();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Set Parameter"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Build Hex File ")) << "with its trailing blank";
    EXPECT_TRUE(tabs->Page(0)->isVisible());
    EXPECT_FALSE(tabs->Page(1)->isVisible());

    EXPECT_EQ(g_PanelConf.nTxNum, 12u);
    EXPECT_EQ(g_PanelConf.nRxNum, 9u);
    EXPECT_EQ(param_->Combo(IDC_CHIP_VER)->currentText(), QStringLiteral("KR3704"));
    EXPECT_EQ(param_->Combo(IDC_GAIN)->count(), 32);
    EXPECT_EQ(param_->Combo(IDC_GAIN)->currentText(), QStringLiteral("7"));
    EXPECT_EQ(param_->Combo(IDC_VOL)->currentText(), QStringLiteral("6"));
    EXPECT_EQ(param_->Combo(IDC_TX_NUM)->currentText(), QStringLiteral("12"));
    EXPECT_FALSE(param_->Combo(IDC_TX_NUM)->isEditable());
    // The slave address is a text in the edit line with no entry selected: index -1 together with
    // "0x70". Code that goes by the index alone would take this for no address.
    EXPECT_TRUE(param_->Combo(IDC_SLAVE_ADDR)->isEditable());
    EXPECT_EQ(param_->Combo(IDC_SLAVE_ADDR)->currentIndex(), -1);
    EXPECT_EQ(param_->Combo(IDC_SLAVE_ADDR)->currentText(), QStringLiteral("0x70"));
    EXPECT_EQ(param_->Combo(IDC_SCAN_METHOD)->itemText(1), QStringLiteral(" 1-duplicated freeze"));
    // The Tx grid has one row more than its 12 channels, and the Rx grid one column more than its
    // 9, for the labels.
    EXPECT_EQ(param_->Grid(IDC_GRID_TX)->model()->rowCount(), 13);
    EXPECT_EQ(param_->Grid(IDC_GRID_RX)->model()->columnCount(), 10);
    EXPECT_EQ(param_->Grid(IDC_GRID_TX)->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Offset"));
    EXPECT_EQ(param_->Grid(IDC_GRID_TX)->columnWidth(2), 50);
    EXPECT_NE(param_->FunctionGroup(), nullptr);
    // Starting the page already writes the file; no list has been touched yet.
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "CHIP_VER"), "KR3704");
}

TEST_F(BuildWindowTest, TheCloseBoxHidesTheWindowWhichComesBackWithTheParameterPage) {
    open();
    CHexTabCtrl* tabs = window_->TabCtrl();
    tabs->setCurrentIndex(1);
    EXPECT_FALSE(tabs->Page(0)->isVisible());
    EXPECT_TRUE(tabs->Page(1)->isVisible());

    window_->close();
    // isVisible() is false for any child of a hidden window, so the pages are checked with
    // isHidden(), which is true only when the page itself was hidden.
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->IsCreated()) << "closing never destroys it";
    EXPECT_TRUE(tabs->Page(0)->isHidden());
    EXPECT_TRUE(tabs->Page(1)->isHidden());

    // The window was closed on tab 1, so coming back must move the strip to tab 0 as well as show
    // that page; otherwise the tab and the page below it would disagree.
    window_->ShowAgain();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
    EXPECT_TRUE(tabs->Page(0)->isVisible());
    EXPECT_TRUE(tabs->Page(1)->isHidden());
    EXPECT_EQ(tabs->currentIndex(), 0) << "the strip shows the page it selects";

    // The page messages hide and show the current page itself, again told apart from the window's
    // own state by isHidden().
    SendPageMessage(window_.get(), WM_PAGE_DEACTIVATE);
    EXPECT_TRUE(tabs->Page(0)->isHidden());
    SendPageMessage(window_.get(), WM_PAGE_ACTIVATE);
    EXPECT_TRUE(tabs->Page(0)->isVisible());
}

TEST_F(BuildWindowTest, TextTypedIntoAListChangesNothingAndAChoiceFromItActs) {
    openBoard();
    open();
    // A marker that differs from the gain in use, set after the page's start so that only a later
    // write could replace it.
    chip()->setFactoryRegister(0x0E, 0x55);
    const std::string file = readIni();
    QComboBox* gain = param_->Combo(IDC_GAIN);
    gain->lineEdit()->clear();
    QTest::keyClicks(gain->lineEdit(), "3");
    QTest::keyClick(gain->lineEdit(), Qt::Key_Return);
    // The typed "3" is also a valid entry, so a combo that matched typed text would move from 7 to
    // 3 and write the chip.
    EXPECT_EQ(gain->currentIndex(), 7);
    EXPECT_EQ(chip()->factoryRegister(0x0E), 0x55);
    EXPECT_EQ(readIni(), file);

    // Setting the index from code does not send activated(), which Qt keeps for a user's choice,
    // so the test sends it by hand.
    gain->setCurrentIndex(3);
    emit gain->activated(3);
    EXPECT_EQ(chip()->factoryRegister(0x0E), 3);
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "GAIN_VALUE"), "3");
}

TEST_F(BuildWindowTest, AnEditedGridCellReachesTheChipAndUnreadTrimsAreMarked) {
    openBoard();
    open();
    QAbstractItemModel* tx = param_->Grid(IDC_GRID_TX)->model();
    // Row 2 is the third Tx channel and column 1 its capacitance. Channel registers follow one
    // another, so this cell's write lands in 0x38.
    EXPECT_EQ(tx->data(tx->index(2, 1)).toString(), QStringLiteral("32"));
    EXPECT_FALSE(tx->flags(tx->index(2, 0)) & Qt::ItemIsEditable) << "the label column is fixed";
    ASSERT_TRUE(tx->setData(tx->index(2, 1), QStringLiteral("77")));
    EXPECT_EQ(chip()->factoryRegister(0x38), 77);
    EXPECT_EQ(tx->data(tx->index(2, 1)).toString(), QStringLiteral("77"));
    // A cell without a tooltip holds a value the chip gave or took; the mark appears only after
    // the failed write below.
    EXPECT_FALSE(tx->data(tx->index(2, 1), Qt::ToolTipRole).isValid());

    // With the board gone the same edit can't reach the chip. The failure has to show twice: on
    // the status line and as the cell's tooltip.
    closeBoard();
    tx->setData(tx->index(2, 1), QStringLiteral("78"));
    EXPECT_EQ(status_.entries.back(), (StatusEntry{1, "No Device!"}));
    EXPECT_EQ(tx->data(tx->index(2, 1), Qt::ToolTipRole).toString(),
              QStringLiteral("Not read from the chip"));
}

}  // namespace
}  // namespace fwtest
