// The configuration tab control and the M-Cap configuration page in the configuration window, on
// the simulated board: the tab strip and its pages, the page's lists and what they write to the
// chip, the Tx-order grid, the buttons with their questions and messages, the hidden controls, and
// the chip configuration operations the page calls (checked against the simulated chip's registers).

#include "WindowTestSupport.h"

#include "core/ChipConfProfile.h"
#include "rawdata/ui/CConfTabBase.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "shell/ShowStatus.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <deque>
#include <string>
#include <vector>

namespace rawtest {
namespace {

using Mode = sim::FramedChip::Mode;

// The tests set the profile values they need, then call Open, which creates the window from them
// and fills chip_ and base_. Both are null until then. The helpers act as the operator would and
// read back what reached the chip.
class ConfPageTest : public ConfigWindowTest {
protected:
    // Opens the window and activates it once (the chip in factory mode), then stops the acquisition
    // again so that nothing but the test talks to the chip.
    void Open() {
        OpenWindow();
        SendPageMessage(Page(), WM_PAGE_ACTIVATE);
        SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
        chip_ = Chip();
        ASSERT_NE(chip_, nullptr);
        ASSERT_EQ(chip_->mode(), Mode::Factory);
        // Fetched again on each call, because a test may open a second window and the page of the
        // first one is gone by then.
        base_ = g_pConfTabBase;
        ASSERT_NE(base_, nullptr);
        // Opening and activating cause traffic and waits of their own. Both logs start empty here,
        // so a test can compare them whole.
        chip_->clearFrames();
        clock_.clearDelays();
    }
    // The cast gives null when the id belongs to another kind of control, so List and Button also
    // check the control's type.
    QComboBox* List(int id) const { return qobject_cast<QComboBox*>(base_->Control(id)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(base_->Control(id)); }
    // The operator picks entry index of a list.
    void Choose(int id, int index) {
        QComboBox* list = List(id);
        ASSERT_NE(list, nullptr) << id;
        ASSERT_LT(index, list->count()) << id;
        list->setCurrentIndex(index);
        // Qt sends activated for a choice by the user, not for setCurrentIndex, so the signal is
        // sent by hand to make the page see an operator's choice.
        emit list->activated(index);
        Settle();
    }
    QStringList Entries(int id) const {
        QStringList entries;
        for (int i = 0; i < List(id)->count(); ++i) {
            entries << List(id)->itemText(i);
        }
        return entries;
    }
    ChipConfig Config() const {
        // The lambda returns the configuration by value, so the result is a snapshot; call Config
        // again after a further action.
        return Page()->Engine().WithState([](const RawDataState& s) { return s.config; });
    }
    // Factory register writes (0xF3 frames of four bytes) the chip saw.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> FactoryWrites() const {
        // Pairs of register and value, in the order the chip received them. For example {0x0B, 9}
        // is the value 9 written to register 0x0B. Tests rely on that order as well as on the
        // values.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> writes;
        for (const auto& f : chip_->frames()) {
            if (f.written.size() == 4 && f.written[0] == 0xF3) {
                writes.emplace_back(f.written[1], f.written[2]);
            }
        }
        return writes;
    }
    // Types a text into a Tx-order cell and lets the page take the ended edit.
    void EditTxOrder(int row, const char* text) {
        MatrixGridModel& model = base_->TxOrderModel();
        // A view would ask for this flag before it lets the operator type. setData goes straight
        // to the model, so the flag is checked here instead.
        ASSERT_TRUE(model.flags(model.index(row, 1)).testFlag(Qt::ItemIsEditable)) << row;
        model.setData(model.index(row, 1), QString::fromLatin1(text), Qt::EditRole);
        Settle();
    }

    std::shared_ptr<sim::FramedChip> chip_;
    // A plain pointer to a page of the open window. It must not be used after window_ is reset
    // until Open has set it again.
    CConfTabBase* base_ = nullptr;
};

// The counts the window starts with.
void StoreCounts(int tx, int rx) {
    // Call this before Open: the window takes its counts from the profile when it starts, so a
    // later change would not reach it.
    WriteChipConfInt("TxNum", tx);
    WriteChipConfInt("RxNum", rx);
}

// ---- The tab control ---------------------------------------------------------------------------------

TEST_F(ConfPageTest, OnlyAClickOnAnotherTabSwitchesThePageAndEntersFactoryMode) {
    Open();
    CConfTabCtrl* tab = Page()->TabControl();
    QTabBar* strip = tab->TabBar();
    ASSERT_EQ(tab->Page(0), base_);
    EXPECT_EQ(tab->CurrentPage(), 0);
    EXPECT_TRUE(base_->isVisible());
    // The pages fill the control below the strip, from the left edge of the first item.
    const QRect item = strip->tabRect(0).translated(strip->pos());
    // QRect::bottom() is the last row inside the item, so the page starts one below it. The two
    // sizes leave one free pixel column at the right edge and one free row at the bottom.
    EXPECT_EQ(base_->geometry(), QRect(item.left(), item.bottom() + 1, tab->width() - item.left() - 1,
                                       tab->height() - item.bottom() - 2));

    const auto clickTab = [&](int index) {
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(index).center());
        Settle();
    };
    // Work mode makes a factory entry visible: had the click caused one, the mode would change and
    // frames would appear.
    chip_->setMode(Mode::Work);
    clickTab(0);
    EXPECT_TRUE(chip_->frames().empty()) << "the shown tab: no factory entry";
    EXPECT_EQ(chip_->mode(), Mode::Work);

    clickTab(2);
    EXPECT_EQ(tab->CurrentPage(), 2);
    EXPECT_FALSE(base_->isVisible());
    EXPECT_TRUE(tab->Page(2)->isVisible());
    EXPECT_EQ(g_ChipClass.load(), 1u) << "the S-Cap page's class";
    EXPECT_EQ(chip_->mode(), Mode::Factory) << "a switch enters factory mode";

    // A keyboard move changes the selection (and the class) but not the page.
    strip->setCurrentIndex(0);
    EXPECT_EQ(g_ChipClass.load(), 0u);
    EXPECT_EQ(tab->CurrentPage(), 2);
    EXPECT_TRUE(tab->Page(2)->isVisible());
    chip_->clearFrames();
    // The strip already has item 0 selected, yet page 2 is still shown. The click has to be
    // compared with the visible page, not with the selection, or it would do nothing here.
    clickTab(0);
    EXPECT_EQ(tab->CurrentPage(), 0);
    EXPECT_TRUE(base_->isVisible());
    EXPECT_FALSE(chip_->frames().empty()) << "the visible page changed: factory entry";

    // A resize keeps the visible page.
    clickTab(1);
    tab->resize(tab->width() + 20, tab->height() + 10);
    EXPECT_TRUE(tab->Page(1)->isVisible());
    EXPECT_FALSE(base_->isVisible());
    // Widening the control does not move the first item, so the left edge measured at the start
    // still holds for the new width.
    EXPECT_EQ(tab->Page(1)->width(), tab->width() - item.left() - 1);
}

TEST_F(ConfPageTest, SelectingAnMCapTabRestoresTheCountsThePageKept) {
    StoreCounts(12, 9);
    Open();
    EXPECT_EQ(base_->KeptUsedTx(), 12);
    EXPECT_EQ(base_->KeptUsedRx(), 9);
    // The S-Cap page had other counts.
    Page()->SetPanelCounts(20, 20);
    Page()->OnTabSelChange(2);
    // Cleared after the step to tab 2, so the writes checked below come from selecting tab 1.
    chip_->clearFrames();
    Page()->OnTabSelChange(1);
    EXPECT_EQ(g_PanelConf.nTxNum, 12u);
    EXPECT_EQ(g_PanelConf.nRxNum, 9u);
    // Entry 0 of the count lists stands for 1, so a count of 12 is index 11 and a count of 9 is
    // index 8.
    EXPECT_EQ(List(CConfTabBase::kUsedTxList)->currentIndex(), 11);
    EXPECT_EQ(List(CConfTabBase::kUsedRxList)->currentIndex(), 8);
    // The difference grid has one row more than the Tx count and two columns more than the Rx
    // count: 12 + 1 = 13 and 9 + 2 = 11.
    EXPECT_EQ(Page()->DifferModel().rowCount(), 13);
    EXPECT_EQ(Page()->DifferModel().columnCount(), 11);
    EXPECT_EQ(base_->TxOrderModel().rowCount(), 12);
    EXPECT_EQ(FactoryWrites(), (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x0B, 9}, {0x0A, 12}}))
        << "Rx count first, then Tx";
    EXPECT_TRUE(clock_.delays().empty()) << "the counts are written without a pause";
}

// ---- Lists -------------------------------------------------------------------------------------------

TEST_F(ConfPageTest, ListsAreFilledFromTheWindowAndTheHiddenControlsBuiltHidden) {
    // These have to be in the profile before Open, which fills the lists from them.
    WriteChipConfInt("ChipVer", 4);
    WriteChipConfInt("Gain", 0xA3);
    WriteChipConfInt("ChipVol", 6);
    WriteChipConfInt("TouchMax", 4);
    Open();
    EXPECT_EQ(Entries(CConfTabBase::kChipTypeList),
              (QStringList{"KR3705", "KR3707", "KR3805 | NUC_MCU", "KR3807", "KR3x04(x<5)",
                           "KR3404 | KR3304 | KR3154", "KR3x54"}));
    EXPECT_EQ(List(CConfTabBase::kChipTypeList)->currentIndex(), 4);
    EXPECT_EQ(Entries(CConfTabBase::kGainList).size(), 32);
    // 0xA3 is 101 00011 in bits; the low five give 3, and five bits make the 32 entries checked
    // above. The upper three bits are not shown in the list but stay in the configuration.
    EXPECT_EQ(List(CConfTabBase::kGainList)->currentText(), "3") << "the gain's low five bits";
    EXPECT_EQ(Entries(CConfTabBase::kChipVolList).size(), 8);
    EXPECT_EQ(List(CConfTabBase::kChipVolList)->currentText(), "6");
    EXPECT_EQ(Entries(CConfTabBase::kUsedTxList).size(), 80);
    EXPECT_EQ(List(CConfTabBase::kUsedTxList)->currentText(), QString::number(g_PanelConf.nTxNum));
    EXPECT_EQ(Entries(CConfTabBase::kTouchPosList).size(), 19);
    EXPECT_EQ(List(CConfTabBase::kTouchPosList)->currentText(), "300");
    EXPECT_EQ(Entries(CConfTabBase::kScanFreqList).front(), "3");
    EXPECT_EQ(Entries(CConfTabBase::kScanFreqList).back(), "15");
    EXPECT_EQ(List(CConfTabBase::kScanFreqList)->currentIndex(), 0);
    EXPECT_EQ(Entries(CConfTabBase::kStartRxList).size(), static_cast<int>(g_PanelConf.nRxNum));
    // isHidden tells whether the control itself was hidden, whatever the state of its parents.
    // These controls still exist and can be reached by id, which other tests make use of.
    for (int id : {CConfTabBase::kStartRxList, CConfTabBase::kAutoClbPcButton,
                   CConfTabBase::kOutputConfButton, CConfTabBase::kInputConfButton}) {
        EXPECT_TRUE(base_->Control(id)->isHidden()) << id;
    }
    for (int id :
         {CConfTabBase::kChipTypeList, CConfTabBase::kScanFreqList, CConfTabBase::kTxOrderGrid,
          CConfTabBase::kGetConfAllButton, CConfTabBase::kAutoClbFwButton, CConfTabBase::kStoreClbButton}) {
        EXPECT_FALSE(base_->Control(id)->isHidden()) << id;
    }
    EXPECT_EQ(Button(CConfTabBase::kAutoClbPcButton)->text(), "Auto Clb_PC");
    EXPECT_EQ(base_->TxOrderModel().headerData(0, Qt::Horizontal, Qt::DisplayRole), "Panel");
    EXPECT_EQ(base_->TxOrderModel().headerData(1, Qt::Horizontal, Qt::DisplayRole), "Tx No");
    EXPECT_EQ(base_->TxOrderModel().ColumnAt(0).width, 45);
    EXPECT_EQ(base_->TxOrderModel().ColumnAt(1).width, 50);
    EXPECT_EQ(base_->TxOrderModel().index(0, 1).data().toString(), "") << "all 255 at first";

    // Another chip type: its lists, the chip's voltage still shown.
    const struct {
        int type;
        const char* scanFirst;
        const char* scanLast;
        int gainEntries;
        int volEntries;
        const char* vol;
    } types[] = {{5, "9", "31", 32, 8, "6"}, {6, "0", "48", 32, 8, "6"}, {0, "1", "3", 16, 4, "3"}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        Choose(CConfTabBase::kChipTypeList, t.type);
        EXPECT_EQ(Entries(CConfTabBase::kScanFreqList).front(), t.scanFirst);
        EXPECT_EQ(Entries(CConfTabBase::kScanFreqList).back(), t.scanLast);
        EXPECT_EQ(Entries(CConfTabBase::kGainList).size(), t.gainEntries);
        EXPECT_EQ(Entries(CConfTabBase::kChipVolList).size(), t.volEntries);
        EXPECT_EQ(List(CConfTabBase::kChipVolList)->currentText(), t.vol);
        EXPECT_EQ(Config().chipType, t.type);
    }
    EXPECT_EQ(List(CConfTabBase::kGainList)->currentText(), "3");
    // No frame since Open: choosing a type changes the lists and the configuration, but the chip
    // is not told.
    EXPECT_TRUE(chip_->frames().empty()) << "a chip type goes nowhere";
}

TEST_F(ConfPageTest, ListChoicesReachTheChip) {
    Open();
    // The register and the configuration both start at 0xA3, so the upper bits 0xA0 have to
    // survive a gain choice: entry 5 gives 0xA0 + 5 = 0xA5, and entry 7 later gives 0xA7.
    chip_->setFactoryRegister(0x0E, 0xA3);
    Page()->Engine().WithState([](RawDataState& s) { s.config.gain = 0xA3; });
    // The chip type decides both the value and the wait. With type 5 the scan list starts at 9, so
    // index 2 is 11; a gain change waits 1200 ms there and 500 ms with type 4.
    const struct {
        const char* name;
        int chipType;
        int list;
        int index;
        std::uint8_t reg;
        std::uint8_t value;
        std::vector<std::int64_t> waits;
    } rows[] = {
        {"gain 5 over 0xA3", 4, CConfTabBase::kGainList, 5, 0x0E, 0xA5, {500}},
        {"voltage 2", 4, CConfTabBase::kChipVolList, 2, 0x0C, 2, {500}},
        {"scan frequency index 2 with type 5: 11, no pause", 5, CConfTabBase::kScanFreqList, 2, 0x4E, 11, {}},
        {"gain with type 5: 1200 ms", 5, CConfTabBase::kGainList, 7, 0x0E, 0xA7, {1200}},
        {"start Rx (hidden) 1", 4, CConfTabBase::kStartRxList, 1, 0x0D, 1, {500}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The type goes first because it refills the lists that the row's index refers to. The
        // logs are cleared after it, so the row is judged on its own choice.
        Choose(CConfTabBase::kChipTypeList, row.chipType);
        chip_->clearFrames();
        clock_.clearDelays();
        Choose(row.list, row.index);
        EXPECT_EQ(chip_->factoryRegister(row.reg), row.value);
        EXPECT_EQ(clock_.delays(), row.waits);
        EXPECT_EQ(StatusText(), "Comm OK.");
    }
}

TEST_F(ConfPageTest, UsedCountsRebuildTheGridsAndACountAboveEightyChangesNothing) {
    Open();
    // Index 79 is the last entry and means 80, the largest count allowed.
    Choose(CConfTabBase::kUsedTxList, 79);
    EXPECT_EQ(g_PanelConf.nTxNum, 80u);
    EXPECT_EQ(Page()->DifferModel().rowCount(), 81) << "80 Tx rows and the trim row";
    EXPECT_EQ(base_->TxOrderModel().rowCount(), 80);
    EXPECT_EQ(chip_->factoryRegister(0x0A), 80);
    Choose(CConfTabBase::kUsedRxList, 4);
    // 5 Rx channels plus the two extra columns give 7.
    EXPECT_EQ(Page()->DifferModel().columnCount(), 7);
    EXPECT_EQ(chip_->factoryRegister(0x0B), 5);

    chip_->clearFrames();
    // The lists end at 80, so 81 can be tried only by calling the page directly. It has to be
    // refused as a whole: neither the grid nor the chip may change.
    Page()->SetUsedTx(81, 0);
    Page()->SetUsedRx(81);
    EXPECT_EQ(Page()->DifferModel().rowCount(), 81);
    EXPECT_EQ(Page()->DifferModel().columnCount(), 7);
    EXPECT_TRUE(chip_->frames().empty());
}

TEST_F(ConfPageTest, TouchPosSetsTheThresholdAndStoresItsSelection) {
    Open();
    // The entries go from 100 to 1000 in steps of 50, so entry n sets the threshold 100 + 50 * n:
    // entry 0 is 100 and entry 18 is 1000. The profile stores the entry's index, not the
    // threshold.
    Choose(CConfTabBase::kTouchPosList, 0);
    EXPECT_EQ(Page()->Engine().WithState([](const RawDataState& s) { return s.limits.touchThreshold; }), 100);
    EXPECT_EQ(ReadChipConfInt("TouchMax", -1), 0);
    Choose(CConfTabBase::kTouchPosList, 18);
    EXPECT_EQ(Page()->Engine().WithState([](const RawDataState& s) { return s.limits.touchThreshold; }),
              1000);
    EXPECT_EQ(ReadChipConfInt("TouchMax", -1), 18);
}

// The page's choices are kept in the profile when the window goes and come back with the next one.
TEST_F(ConfPageTest, ChoicesComeBackWithTheNextWindow) {
    Open();
    // The type is chosen first because it refills the voltage and gain lists; the indexes below
    // refer to the lists of type 1.
    Choose(CConfTabBase::kChipTypeList, 1);
    Choose(CConfTabBase::kChipVolList, 2);
    Choose(CConfTabBase::kGainList, 9);
    Choose(CConfTabBase::kUsedTxList, 11);
    Choose(CConfTabBase::kUsedRxList, 6);
    Choose(CConfTabBase::kTouchPosList, 3);
    // The window has to be gone before the profile is read, since that is when it stores the
    // choices.
    window_->close();
    window_.reset();
    // The default of -1 is not a valid choice, so a key that was not stored fails the check.
    EXPECT_EQ(ReadChipConfInt("ChipVer", -1), 1);
    EXPECT_EQ(ReadChipConfInt("ChipVol", -1), 2);
    // The stored gain is the full byte, so its upper three bits are masked off before it is
    // compared with the list entry.
    EXPECT_EQ(ReadChipConfInt("Gain", -1) & 0x1F, 9);
    // Counts are stored as counts, not as indexes: entry 11 is stored as 12 and entry 6 as 7.
    // TouchMax is stored as an index, and its entry 3 is 100 + 50 * 3 = 250 in the new window.
    EXPECT_EQ(ReadChipConfInt("TxNum", -1), 12);
    EXPECT_EQ(ReadChipConfInt("RxNum", -1), 7);
    EXPECT_EQ(ReadChipConfInt("TouchMax", -1), 3);

    Open();
    EXPECT_EQ(List(CConfTabBase::kChipTypeList)->currentIndex(), 1);
    EXPECT_EQ(List(CConfTabBase::kChipVolList)->currentText(), "2");
    EXPECT_EQ(List(CConfTabBase::kGainList)->currentText(), "9");
    EXPECT_EQ(List(CConfTabBase::kUsedTxList)->currentText(), "12");
    EXPECT_EQ(List(CConfTabBase::kUsedRxList)->currentText(), "7");
    EXPECT_EQ(List(CConfTabBase::kTouchPosList)->currentText(), "250");
    EXPECT_EQ(Page()->Engine().WithState([](const RawDataState& s) { return s.limits.touchThreshold; }), 250);
}

// A trim the chip's register map has no register for is refused by the protocol; the edit shows it.
TEST_F(ConfPageTest, ATrimBeyondTheRegisterMapIsReportedAndNotSent) {
    // More channels than the register map covers, so that the grid has cells for trims without a
    // register.
    StoreCounts(80, 50);
    Open();
    MatrixGridModel& differ = Page()->DifferModel();
    // With 50 Rx channels, column 51 holds the Tx Caps, and row 80, below the Tx rows, holds the
    // Rx trims with channel n in column n + 1. Tx Cap 73 is register 0x36 + 73 = 0x7F and Rx Cap
    // 45 is 0x52 + 45 = 0x7F; one channel further would be 0x80.
    const struct {
        int column;
        int row;
        std::uint8_t reg;  // 0: none written
        const char* status;
    } edits[] = {
        {51, 73, 0x7F, "Comm OK."},         // Tx Cap 73: the last register
        {51, 74, 0, "Invalid Parameter!"},  // Tx Cap 74
        {46, 80, 0x7F, "Comm OK."},         // Rx Cap 45
        {47, 80, 0, "Invalid Parameter!"},  // Rx Cap 46
    };
    for (const auto& e : edits) {
        // The trace number holds the row and the column: 7351 is row 73, column 51.
        SCOPED_TRACE(e.row * 100 + e.column);
        chip_->clearFrames();
        differ.setData(differ.index(e.row, e.column), QStringLiteral("9"), Qt::EditRole);
        Settle();
        EXPECT_EQ(StatusText(), e.status);
        EXPECT_EQ(StatusIsError(), e.reg == 0);
        const auto writes = FactoryWrites();
        if (e.reg == 0) {
            EXPECT_TRUE(chip_->frames().empty());
        } else {
            EXPECT_EQ(writes, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{e.reg, 9}}));
        }
    }
    // Guards against a refused trim being sent to register 0 in place of the register it lacks.
    EXPECT_EQ(chip_->factoryRegister(0x00), 0) << "nothing landed on register 0";
}

// ---- Tx order --------------------------------------------------------------------------------------

TEST_F(ConfPageTest, TxOrderEditsAreCheckedThenWritten) {
    StoreCounts(6, 5);
    Open();
    Boxes boxes;
    for (int i = 0; i < 6; ++i) {
        // A filler value in the six order registers 0x1A to 0x1F shows later which of them were
        // left alone.
        chip_->setFactoryRegister(static_cast<std::uint8_t>(0x1A + i), 0x55);
    }
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> none;

    // Row 1 belongs to register 0x1A + 1 = 0x1B. The other five entries are still 255, which means
    // not set, and are not sent.
    EditTxOrder(1, "4");
    EXPECT_EQ(FactoryWrites(), (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x1B, 4}}))
        << "only the set entry";
    EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{500});
    EXPECT_EQ(StatusText(), "Comm Ok");
    chip_->clearFrames();

    // Rows 1 and 4 now both hold 4. The message counts rows from 1, hence R2 and R5. The duplicate
    // stays in the grid so the operator can correct it, but the chip gets nothing.
    EditTxOrder(4, "4");
    EXPECT_EQ(boxes.shown, (std::vector<Boxes::Box>{{"Tx order setting is invalid, please check R2 and R5!",
                                                     "Conf", QMessageBox::Warning, false}}));
    EXPECT_EQ(FactoryWrites(), none) << "nothing written";
    EXPECT_EQ(base_->TxOrderModel().index(4, 1).data().toString(), "4");

    // 300 does not fit into a byte and -1 is negative. Such input is refused before the check for
    // duplicates: it shows in the status line, opens no box and leaves the cell as it was.
    EditTxOrder(4, "300");
    EXPECT_EQ(StatusText(), "Invalid Parameter!");
    EXPECT_TRUE(StatusIsError());
    EXPECT_EQ(FactoryWrites(), none);
    EXPECT_EQ(base_->TxOrderModel().index(4, 1).data().toString(), "4") << "kept";
    EditTxOrder(4, "-1");
    EXPECT_EQ(FactoryWrites(), none);

    // An empty text unsets the entry, which also ends the conflict, so the table is written once
    // more. The unset row 4 is skipped, and its register 0x1E keeps the filler.
    EditTxOrder(4, "");
    EXPECT_EQ(FactoryWrites(), (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x1B, 4}}))
        << "cleared: the table written";
    EXPECT_EQ(chip_->factoryRegister(0x1E), 0x55);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(Config().txOrder[1], 4);
}

// ---- Buttons -----------------------------------------------------------------------------------

TEST_F(ConfPageTest, GetConfAllReadsTheChipIntoTheWindowAndThePage) {
    Open();
    // The chip gets values that differ from the window's, so each check below shows that a
    // register was really read: counts 12 and 8, voltage 5, gain 0xA3, scan frequency 5, a
    // reversed Tx order and caps from 30 upwards.
    chip_->setFactoryRegister(0x0A, 12);
    chip_->setFactoryRegister(0x0B, 8);
    chip_->setFactoryRegister(0x0C, 5);
    chip_->setFactoryRegister(0x0E, 0xA3);
    chip_->setFactoryRegister(0x4E, 5);
    for (int i = 0; i < 12; ++i) {
        chip_->setFactoryRegister(static_cast<std::uint8_t>(0x1A + i), static_cast<std::uint8_t>(11 - i));
        chip_->setFactoryRegister(static_cast<std::uint8_t>(0x36 + i), static_cast<std::uint8_t>(30 + i));
    }
    // The chip comes round only on the second try.
    chip_->setMode(Mode::Work);
    // One refusal makes the first switch fail and the second succeed. The waits are the same two
    // as in the case below where both fail, so it is the values read that show the success.
    chip_->refuseFactorySwitches(1);
    QTest::mouseClick(Button(CConfTabBase::kGetConfAllButton), Qt::LeftButton);
    Settle();
    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{500, 2000}));
    EXPECT_TRUE(Button(CConfTabBase::kGetConfAllButton)->isEnabled());
    EXPECT_EQ(g_PanelConf.nTxNum, 12u);
    EXPECT_EQ(g_PanelConf.nRxNum, 8u);
    EXPECT_EQ(Page()->DifferModel().rowCount(), 13);
    EXPECT_EQ(Page()->DifferModel().columnCount(), 10);
    // With 8 Rx channels the Tx Caps are in column 8 + 1 = 9; channel 0 has the 30 set above.
    EXPECT_EQ(Page()->DifferModel().index(0, 9).data().toString(), "30") << "Tx Cap of channel 0";
    EXPECT_EQ(List(CConfTabBase::kChipVolList)->currentText(), "5");
    EXPECT_EQ(List(CConfTabBase::kGainList)->currentText(), "3");
    EXPECT_EQ(Config().gain, 0xA3);
    EXPECT_EQ(List(CConfTabBase::kUsedTxList)->currentText(), "12");
    EXPECT_EQ(List(CConfTabBase::kUsedRxList)->currentText(), "8");
    EXPECT_EQ(base_->KeptUsedTx(), 12);
    EXPECT_EQ(base_->KeptUsedRx(), 8);
    // The list of type 4 starts at 3, so the register value 5 is index 5 - 3 = 2.
    EXPECT_EQ(base_->ScanFreqIndex(), 2) << "register 5 with type 4";
    EXPECT_EQ(List(CConfTabBase::kScanFreqList)->currentText(), "5");
    EXPECT_EQ(base_->TxOrderModel().rowCount(), 12);
    EXPECT_EQ(base_->TxOrderModel().index(0, 1).data().toString(), "11");
    EXPECT_EQ(base_->TxOrderModel().index(11, 1).data().toString(), "0");
    // Column 0 numbers the rows from 1, while the order values beside it start at 0.
    EXPECT_EQ(base_->TxOrderModel().index(11, 0).data().toString(), "12");
    EXPECT_EQ(StatusText(), "Comm OK.") << "the counts written back last";

    // A chip that refuses both switches: the error, and nothing changes.
    chip_->setMode(Mode::Work);
    chip_->setModeSwitching(false);
    // 20 differs from the 12 read before, so a read made in spite of the failed switch would show
    // in the counts.
    chip_->setFactoryRegister(0x0A, 20);
    clock_.clearDelays();
    base_->OnGetConfAll();
    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{500, 2000}));
    EXPECT_EQ(StatusText(), "Enter factory mode error");
    EXPECT_TRUE(StatusIsError());
    EXPECT_EQ(g_PanelConf.nTxNum, 12u);
    EXPECT_EQ(base_->KeptUsedTx(), 12);
    // Open left the acquisition stopped. The failed attempt has to leave the flag at 1 as well, or
    // the acquisition would be free to run again.
    EXPECT_EQ(Page()->Engine().StopFlag(), 1) << "the stop flag as it was (deactivated)";
}

TEST_F(ConfPageTest, AutoCalibrationAsksToReadTheResultOrSaysItFailed) {
    Open();
    Boxes boxes;
    chip_->setCalibrationPolls(2);
    // The voltage serves as a marker: 6 turns up in the configuration if the chip was read after
    // the question was answered with Yes.
    chip_->setFactoryRegister(0x0C, 6);
    boxes.answers = {QMessageBox::Yes};
    QTest::mouseClick(Button(CConfTabBase::kAutoClbFwButton), Qt::LeftButton);
    Settle();
    EXPECT_EQ(boxes.shown,
              (std::vector<Boxes::Box>{{"Auto calibration finished, do you want to get the clb information?",
                                        "Conf", QMessageBox::Question, true}}));
    EXPECT_EQ(Config().voltage, 6) << "Yes read the configuration";
    EXPECT_EQ(Page()->Shown().statusText, "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is gone";

    boxes.shown.clear();
    chip_->setMode(Mode::Factory);
    // Without a number of polls the simulated calibration does not succeed, so the page has to
    // give up and say so. The voltage set to 1 next would show if the configuration were read all
    // the same.
    chip_->setCalibrationPolls(std::nullopt);
    chip_->setFactoryRegister(0x0C, 1);
    QTest::mouseClick(Button(CConfTabBase::kAutoClbFwButton), Qt::LeftButton);
    Settle();
    EXPECT_EQ(boxes.shown,
              (std::vector<Boxes::Box>{{"Auto calibration failed!", "Conf", QMessageBox::Warning, false}}));
    EXPECT_EQ(Config().voltage, 6) << "nothing read";
}

TEST_F(ConfPageTest, StoringTheResultAsksFirstAndReportsAFailure) {
    Open();
    Boxes boxes;
    const Boxes::Box question{"Do you really want to store the clb result information to flash or OTP?",
                              "Conf", QMessageBox::Question, true};
    // The queued No is used up by the first click. It has to end the action before anything is
    // sent or waited for.
    boxes.answers = {QMessageBox::No};
    QTest::mouseClick(Button(CConfTabBase::kStoreClbButton), Qt::LeftButton);
    EXPECT_EQ(boxes.shown, std::vector<Boxes::Box>{question});
    EXPECT_EQ(chip_->storedCalibrations(), 0);
    EXPECT_TRUE(clock_.delays().empty());

    boxes.shown.clear();
    // No answer is queued this time and the question counts as accepted, so the calibration is
    // stored once.
    QTest::mouseClick(Button(CConfTabBase::kStoreClbButton), Qt::LeftButton);
    EXPECT_EQ(boxes.shown, std::vector<Boxes::Box>{question});
    EXPECT_EQ(chip_->storedCalibrations(), 1);
    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{500, 500}));

    boxes.shown.clear();
    // The chip stops answering. The question still comes first, and the error box follows because
    // the store could not be carried out.
    chip_->setResponding(false);
    QTest::mouseClick(Button(CConfTabBase::kStoreClbButton), Qt::LeftButton);
    EXPECT_EQ(boxes.shown,
              (std::vector<Boxes::Box>{
                  question, {"Store clb information failed!", "Error", QMessageBox::Critical, false}}));
}

// The hidden "Auto Clb_PC" stops the acquisition around the modal calibration dialog and starts it
// again.
TEST_F(ConfPageTest, HiddenPcCalibrationButtonStopsAndRestartsTheAcquisition) {
    Open();
    auto* start = qobject_cast<QPushButton*>(Page()->Control(CConfigDlg::kStartButton));
    // Open ends with the page deactivated, so it is activated again here; otherwise there would be
    // no running acquisition to stop.
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    ASSERT_TRUE(timer_->running());
    clock_.clearDelays();
    QString shownTitle;
    // Starts as true so that the check fails if the callback below never finds the dialog.
    bool tickingMeanwhile = true;
    // Queued before the call because OnAutoClbPc does not return while the dialog is open. The
    // dialog's own event loop runs the callback, which notes the state and then closes the dialog
    // so that the test can go on.
    QTimer::singleShot(0, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shownTitle = modal->windowTitle();
            tickingMeanwhile = timer_->running();
            modal->reject();
        }
    });
    // The button is hidden and cannot be clicked by the operator, so its handler is called
    // directly.
    base_->OnAutoClbPc();
    EXPECT_EQ(shownTitle, "Auto Calibration");
    EXPECT_FALSE(tickingMeanwhile) << "no acquisition while the dialog is open";
    EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{150})
        << "deactivated (the rest of the chip's settle after the activation before), then activated "
           "(no wait)";
    EXPECT_EQ(start->text(), "Stop RawData");
    EXPECT_TRUE(timer_->running());
    EXPECT_TRUE(Button(CConfTabBase::kAutoClbPcButton)->isHidden());
}

}  // namespace
}  // namespace rawtest
