// The configuration window in the main window on the simulated board: profile keys, the grids'
// texts and colours, trim edits written inside the pause, activation and deactivation, layouts and
// splitters, the page status, and what the page shows once "Start RawData" is pressed.

#include "WindowTestSupport.h"

#include "core/ChipConfProfile.h"
#include "core/LinkGate.h"
#include "rawdata/model/ConfigLayout.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/MatrixGridView.h"
#include "shell/ShowStatus.h"
#include "sim/SimWorld.h"
#include "sim/scenario/Scenario.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <string>

namespace rawtest {
namespace {

using namespace std::chrono_literals;

void SetCounts(std::uint32_t tx, std::uint32_t rx) {
    // The lease is held by name until the function returns, so both counts change under it. As an
    // unnamed temporary it would end before the first assignment.
    const GateLease change = TheLinkGate().BeginRecordsChange();
    g_PanelConf.nTxNum = tx;
    g_PanelConf.nRxNum = rx;
}

QRect Geometry(CConfigDlg* page, int id) {
    // In the page's coordinates, as the controls are its children; that is why the tests can
    // compare it with mouse positions and with a grab of the page.
    return page->Control(id)->geometry();
}

// ---- Profile ---------------------------------------------------------------------------------------

TEST_F(ConfigWindowTest, ReadsItsProfileKeysAtStartAndWritesTwelveAtDestruction) {
    // Each row follows one key through the window's life: the stored number, what the state holds
    // after start-up, and what the profile holds after destruction. No written value means that
    // the key must come out as it went in. Twelve rows have one.
    const struct {
        const char* key;
        int stored;
        std::function<int(const RawDataState&)> read;  // what the window made of it
        std::optional<int> written;                    // what destruction leaves in the profile
    } keys[] = {
        {"ChipVer", 1, [](const RawDataState& s) { return s.config.chipType; }, 1},
        {"ChipVol", 2, [](const RawDataState& s) { return s.config.voltage; }, 2},
        {"StartRxNo", 3, [](const RawDataState& s) { return s.config.startRx; }, std::nullopt},
        {"Gain", 0x45, [](const RawDataState& s) { return s.config.gain; }, 0x45},
        {"TxNum", 12, [](const RawDataState&) { return static_cast<int>(g_PanelConf.nTxNum); }, 12},
        {"RxNum", 9, [](const RawDataState&) { return static_cast<int>(g_PanelConf.nRxNum); }, 9},
        {"m_RawDataMin", 6000, [](const RawDataState& s) { return s.limits.rawMin; }, 6000},
        {"m_RawDataMax", 9000, [](const RawDataState& s) { return s.limits.rawMax; }, 9000},
        {"m_DifferDataMin", -30, [](const RawDataState& s) { return s.limits.differMin; }, -30},
        {"m_DifferDataMax", 250, [](const RawDataState& s) { return s.limits.differMax; }, 250},
        {"m_RawDataRange", 80, [](const RawDataState& s) { return s.limits.rawRange; }, 80},
        {"m_DifferDataRange", 85, [](const RawDataState& s) { return s.limits.differRange; }, 85},
        {"TxNode", 2, [](const RawDataState& s) { return s.node.txNode; }, std::nullopt},
        {"RxNode", 4, [](const RawDataState& s) { return s.node.rxNode; }, std::nullopt},
        {"TouchMax", 4, [](const RawDataState& s) { return s.limits.touchThreshold; }, std::nullopt},
        {"m_MinDiffToShow", 1, [](const RawDataState& s) { return static_cast<int>(s.differMaxHold); }, 0},
    };
    // Matched to the keys by position, so a row added above needs its number here at the same
    // place. Most values are taken as stored. The node keys come out one higher, 2 as 3 and 4 as
    // 5, and a stored TouchMax of 4 comes out as 300.
    const int expectedRead[] = {1, 2, 3, 0x45, 12, 9, 6000, 9000, -30, 250, 80, 85, 3, 5, 300, 1};
    // The keys have to be in the profile before the window is opened, as it reads them while it
    // starts.
    for (const auto& k : keys) {
        WriteChipConfInt(k.key, k.stored);
    }
    OpenWindow();
    RawDataEngine& engine = Page()->Engine();
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(keys[i].key);
        EXPECT_EQ(engine.WithState(keys[i].read), expectedRead[i]);
    }
    // Type 1: the limits set again after the keys give gain maximum 15, but the M-Cap configuration
    // page, made after them, applies the chosen type once more: the type table's 31, which its
    // "Gain:" list offers.
    EXPECT_EQ(engine.WithState([](const RawDataState& s) { return s.config.gainMax; }), 31);
    EXPECT_EQ(engine.WithState([](const RawDataState& s) { return s.config.capMax; }), 127);
    EXPECT_EQ(g_ChipClass.load(), 0u);

    // What is not written keeps its stored value, whatever the window did with it.
    engine.WithState([](RawDataState& s) {
        s.config.startRx = 7;
        s.limits.touchThreshold = 900;
    });
    // The writing under test happens at destruction, so the window is destroyed here and not left
    // to the fixture. The page and engine obtained above must not be used after this.
    window_->close();
    window_.reset();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // The fallback -12345 is none of the expected values, so a key missing from the profile
        // fails too. m_MinDiffToShow is the row that comes back changed: stored as 1 and read as
        // 1, it is written as 0.
        EXPECT_EQ(ReadChipConfInt(k.key, -12345), k.written.value_or(k.stored));
    }
}

TEST_F(ConfigWindowTest, StoredChannelCountsOutsideOneToEightyKeepThePanelsOwn) {
    // The nearest values outside the range, one above 80 and one below 1. The panel's own counts
    // are set before the window opens, so that there is something to keep.
    WriteChipConfInt("TxNum", 81);
    WriteChipConfInt("RxNum", 0);
    SetCounts(14, 8);
    OpenWindow();
    EXPECT_EQ(g_PanelConf.nTxNum, 14u);
    EXPECT_EQ(g_PanelConf.nRxNum, 8u);
    // The grids follow the counts kept: 14 Tx rows and the trim row make 15, and the title column,
    // 8 Rx columns and the trim column make 10.
    EXPECT_EQ(Page()->DifferModel().rowCount(), 15);
    EXPECT_EQ(Page()->DifferModel().columnCount(), 10);
}

// The counts are written to the chip as the grids are built, as at start-up, where no board is open
// yet: each write shows its error.
TEST_F(ConfigWindowTest, WithoutABoardTheCountWritesShowTheirError) {
    // The simulated boards go before the window opens, so start-up finds none to connect to.
    sim::world().clear();
    OpenWindow(QSize(1200, 800), false, false);
    EXPECT_EQ(g_LinkConf.bOpened, 0);
    EXPECT_FALSE(timer_->running());
    SetCounts(12, 9);
    for (int i = 0; i < 2; ++i) {
        // The status is overwritten before each call. Otherwise the error left by the Tx write
        // would pass for the one the Rx write has to show.
        ShowStatus(0, "-");
        i == 0 ? Page()->SetUsedTx(12, 0) : Page()->SetUsedRx(9);
        EXPECT_EQ(StatusText(), "No Device!");
        EXPECT_TRUE(StatusIsError());
    }
    // 12 Tx rows and the trim row, and 9 Rx columns between the title and trim columns: the failed
    // writes do not keep the grids from their new size.
    EXPECT_EQ(Page()->DifferModel().rowCount(), 13) << "the grids are built all the same";
    EXPECT_EQ(Page()->DifferModel().columnCount(), 11);
    EXPECT_EQ(g_LinkConf.bOpened, 0);
}

// ---- Grids -----------------------------------------------------------------------------------------

TEST_F(ConfigWindowTest, GridsShowTheMatricesWithTrimsPassRatesAndTheirColours) {
    OpenWindow();
    CConfigDlg* page = Page();
    SetCounts(4, 3);
    page->SetUsedTx(4, 0);
    page->SetUsedRx(3);
    // The matrices are indexed by Tx and then Rx from 0, the grids by row and column with column 0
    // taken by the row number: raw[3][2] appears in row 3, column 3. The record node counts from
    // 1, so Tx 2 and Rx 3 mean row 1, column 3.
    page->Engine().WithState([](RawDataState& s) {
        s.differ[0][0] = 5;
        s.differ[0][1] = 1280;
        s.differ[2][2] = -1275;
        s.raw[0][0] = 8000;
        s.raw[0][1] = 9501;
        s.raw[3][2] = 6999;
        s.config.txCap[0] = 17;
        s.config.rxCap[0] = 23;
        s.config.txOffset[3] = 4;
        s.config.rxOffset[2] = 9;
        s.differPassRate = 99.0f;
        s.rawPassRate = 100.0f;
        s.noise[2][1] = 2.0f;
        s.noiseAvg = 1.5f;
        s.node = {true, 2, 3};
    });
    // The grids show the snapshot last taken over, not the engine's live state. Changed state has
    // to be published and that snapshot then shown before a cell can be checked.
    page->Engine().Publish();
    page->ShowNewestSnapshot();
    const QColor trim(20, 50, 180);
    // An invalid QVariant: the model gives no colour of its own for that role.
    const QVariant none;
    // With 4 Tx and 3 Rx the trim column is column 4 and the trim row is row 4. Where they cross
    // there is no channel to trim; the pass rate stands there and cannot be edited.
    const struct {
        const char* name;
        MatrixGridModel& model;
        int column;
        int row;
        QString text;
        QVariant background;
        QVariant foreground;
        bool editable;
    } cells[] = {
        {"differ: row number", page->DifferModel(), 0, 0, "1", none, none, false},
        {"differ: trim row title", page->DifferModel(), 0, 4, "Cap", none, trim, false},
        {"differ 5", page->DifferModel(), 1, 0, "5", QColor(255, 254, 254), QColor(Qt::black), false},
        {"differ 1280", page->DifferModel(), 2, 0, "1280", QColor(127, 0, 0), QColor(Qt::white), false},
        {"differ -1275", page->DifferModel(), 3, 2, "-1275", QColor(0, 0, 255), QColor(Qt::black), false},
        {"differ 0", page->DifferModel(), 1, 3, "0", QColor(Qt::white), QColor(Qt::black), false},
        {"the record node (Tx 2, Rx 3)", page->DifferModel(), 3, 1, "0", QColor(0, 255, 0), QColor(Qt::black),
         false},
        {"Tx Cap", page->DifferModel(), 4, 0, "17", none, trim, true},
        {"Rx Cap", page->DifferModel(), 1, 4, "23", none, trim, true},
        {"differ pass rate: no trim", page->DifferModel(), 4, 4, "99.0%", none, trim, false},
        {"raw inside the limits", page->RawModel(), 1, 0, "8000", none, none, false},
        {"raw above", page->RawModel(), 2, 0, "9501", none, QColor(255, 0, 0), false},
        {"raw below", page->RawModel(), 3, 3, "6999", none, QColor(255, 0, 0), false},
        {"raw record node", page->RawModel(), 3, 1, "0", QColor(0, 255, 0), QColor(Qt::black), false},
        {"raw trim row title", page->RawModel(), 0, 4, "Offset", none, trim, false},
        {"Tx Offset", page->RawModel(), 4, 3, "4", none, trim, true},
        {"Rx Offset", page->RawModel(), 3, 4, "9", none, trim, true},
        {"raw pass rate", page->RawModel(), 4, 4, "100.0%", none, trim, false},
        {"noise", page->NoiseModel(), 2, 2, "2.00", none, none, false},
        {"noise average", page->NoiseModel(), 4, 0, "1.50", none, none, false},
        {"noise: the average's column below row 0", page->NoiseModel(), 4, 1, "", none, none, false},
        {"noise row number", page->NoiseModel(), 0, 3, "4", none, none, false},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.name);
        // The rows above name the column first, while index() takes the row first.
        const QModelIndex index = c.model.index(c.row, c.column);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.text);
        EXPECT_EQ(index.data(Qt::BackgroundRole), c.background);
        EXPECT_EQ(index.data(Qt::ForegroundRole), c.foreground);
        EXPECT_EQ(c.model.flags(index).testFlag(Qt::ItemIsEditable), c.editable);
    }
    const struct {
        MatrixGridModel& model;
        QStringList titles;
        int rows;
    } grids[] = {
        {page->DifferModel(), {"Differ", "1", "2", "3", "Cap"}, 5},
        {page->RawModel(), {"RawData", "1", "2", "3", "Offset"}, 5},
        {page->NoiseModel(), {"Noise", "1", "2", "3", "Total Avr"}, 5},
    };
    for (const auto& g : grids) {
        QStringList titles;
        for (int c = 0; c < g.model.columnCount(); ++c) {
            titles << g.model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        EXPECT_EQ(titles, g.titles);
        EXPECT_EQ(g.model.rowCount(), g.rows);
        EXPECT_EQ(g.model.ColumnAt(0).width, 65);
        EXPECT_EQ(g.model.ColumnAt(1).width, 50);
        EXPECT_EQ(g.model.ColumnAt(4).width, 70);
    }
    auto* view = static_cast<MatrixGridView*>(page->Control(CConfigDlg::kDifferGrid));
    // Checked in the view as well as in the model: the model holds only the width asked for, and
    // the view may widen a column whose texts need more.
    EXPECT_EQ(view->columnWidth(0), 65);
    EXPECT_EQ(view->columnWidth(4), 70);

    // While a noise test runs the noise grid shows only its row numbers.
    page->Engine().WithState([](RawDataState& s) { s.noiseRunning = true; });
    page->Engine().Publish();
    page->ShowNewestSnapshot();
    // The noise values and the average are still in the state, so the cells are empty because of
    // the running flag and not for want of data. The row number in row 2 stays "3".
    EXPECT_EQ(page->NoiseModel().index(2, 2).data().toString(), "");
    EXPECT_EQ(page->NoiseModel().index(0, 4).data().toString(), "");
    EXPECT_EQ(page->NoiseModel().index(2, 0).data().toString(), "3");
}

TEST_F(ConfigWindowTest, SelfCapacitanceRoutesTheGridsToItsViewsWhileTheirOptionIsOn) {
    OpenWindow();
    CConfigDlg* page = Page();
    // One answer for every cell, "S", unlike anything the page's own source gives here, so the
    // text alone tells which source was asked.
    struct Fixed : GridCellSource {
        QString Text(int, int) const override { return QStringLiteral("S"); }
        CellColours Colours(int, int) const override { return {}; }
    } scap;
    page->SetGridViews({.scapDiffer = &scap, .scapRaw = &scap, .scapNoise = &scap});
    page->SetSCapViewOption(false);  // the S-Cap page starts it on
    // Class 1 and the option are both needed to see the views' answers. With the class at 1 and
    // the option off the cell is empty, not filled from the mutual capacitance data; with the
    // option on and the class back at 0 the page's own row number returns.
    g_ChipClass = 1;
    EXPECT_EQ(page->DifferModel().index(0, 1).data().toString(), "") << "option off: unanswered";
    page->SetSCapViewOption(true);
    EXPECT_EQ(page->DifferModel().index(0, 1).data().toString(), "S");
    EXPECT_EQ(page->NoiseModel().index(0, 1).data().toString(), "S");
    g_ChipClass = 0;
    EXPECT_EQ(page->DifferModel().index(0, 0).data().toString(), "1");
}

// ---- Trim edits ------------------------------------------------------------------------------------

TEST_F(ConfigWindowTest, ATypedTrimIsLimitedAndWrittenToTheChipAfterThePause) {
    OpenWindow();
    CConfigDlg* page = Page();
    SetCounts(4, 3);
    page->SetUsedTx(4, 0);
    page->SetUsedRx(3);
    SendPageMessage(page, WM_PAGE_ACTIVATE);  // the chip in factory mode
    auto chip = Chip();
    ASSERT_NE(chip, nullptr);
    // Each row is one edit with the value it must be limited to, the pause expected before the
    // write and the register it goes to. For "-5" the low byte would be 251, which a limit of 63
    // would turn into 63; the expected 0 shows that the sign is looked at first.
    const struct {
        const char* name;
        std::uint8_t chipType;
        bool differGrid;
        int column;
        int row;
        const char* text;
        std::uint8_t stored;
        std::int64_t wait;
        std::uint8_t reg;  // the factory register written, 0 for none
    } edits[] = {
        {"\"300\" into Tx Cap with type 0: 63", 0, true, 4, 2, "300", 63, 500, 0x38},
        {"empty text: 0", 0, true, 4, 2, "", 0, 500, 0x38},
        {"\"-5\" into Rx Cap: 0, not its low byte", 0, true, 2, 4, "-5", 0, 500, 0x53},
        {"class 2 waits 1200 ms; type 5 takes 255", 5, true, 4, 1, "300", 255, 1200, 0x37},
        {"\"20\" into Tx Offset with type 0: 15", 0, false, 4, 3, "20", 15, 500, 0x63},
        {"a data cell: nothing written", 0, true, 1, 1, "77", 0, 0, 0},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        page->SetChipType(e.chipType);
        // Cleared after the type is set, so that frames or pauses from that call are not counted
        // as the edit's.
        chip->clearFrames();
        clock_.clearDelays();
        MatrixGridModel& model = e.differGrid ? page->DifferModel() : page->RawModel();
        if (e.reg != 0) {
            // The edit below goes straight to setData, which does not itself consult the flags, so
            // it is checked separately that a user could open an editor on this cell.
            ASSERT_TRUE(model.flags(model.index(e.row, e.column)).testFlag(Qt::ItemIsEditable));
        }
        // Simulated time. The write's own stamp must lie at least the pause after this, which
        // proves the order: wait first, then write.
        const std::int64_t before = clock_.nowMs();
        model.setData(model.index(e.row, e.column), QString::fromLatin1(e.text), Qt::EditRole);
        Settle();
        EXPECT_EQ(StatusText(), "Comm OK.");
        EXPECT_FALSE(StatusIsError());
        // A cell that is no trim takes the text without effect: no frame, no pause, and the status
        // still reads as success.
        if (e.reg == 0) {
            EXPECT_TRUE(chip->frames().empty());
            EXPECT_TRUE(clock_.delays().empty());
            continue;
        }
        EXPECT_EQ(model.index(e.row, e.column).data().toString(), QString::number(e.stored));
        // Compares the whole list, so a second pause or one of another length fails as well.
        EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{e.wait});
        // The write, after the pause, in the simulator's log.
        bool written = false;
        for (const auto& f : chip->frames()) {
            if (f.written.size() == 4 && f.written[0] == 0xF3 && f.written[1] == e.reg) {
                written = true;
                EXPECT_GE(f.atMs, before + e.wait);
                // An offset fills only half of its register, so the byte sent also carries the
                // other half and cannot be compared with the stored number. For the offset grid
                // the nibble is checked after the loop.
                if (e.differGrid) {
                    EXPECT_EQ(f.written[2], e.stored);
                }
            }
        }
        EXPECT_TRUE(written);
    }
    // The edits share one chip and add up. Register 0x38 got 63 from the first edit and 0 from the
    // second, so 0 is what remains.
    EXPECT_EQ(chip->factoryRegister(0x38), 0);
    EXPECT_EQ(chip->factoryRegister(0x37), 255);
    EXPECT_EQ(chip->factoryRegister(0x63) >> 4, 15) << "Tx offset 3 in the high nibble";
}

// At every size the page empties the two grids and fills them again: that ends a grid's current
// cell, its selection and an edit under way (its text is not written), and leaves it scrolled
// where it was. A grid with none of those and the same count has nothing to end: it is left as it
// is, and the resize costs it no relayout.
TEST_F(ConfigWindowTest, AResizeEndsAGridsCellSelectionAndEditAndLeavesAnIdleGridAlone) {
    OpenWindow();
    CConfigDlg* page = Page();
    // Forty rows are more than the grids can show at this height, so there is a scroll position to
    // keep.
    SetCounts(40, 10);
    page->SetUsedTx(40, 0);
    SendPageMessage(page, WM_PAGE_ACTIVATE);  // the chip in factory mode, for a trim edit
    clock_.advanceMs(150);
    page->resize(1000, 600);
    Settle();
    auto* differ = static_cast<MatrixGridView*>(page->Control(CConfigDlg::kDifferGrid));
    auto* raw = static_cast<MatrixGridView*>(page->Control(CConfigDlg::kRawGrid));
    MatrixGridModel& differModel = page->DifferModel();
    MatrixGridModel& rawModel = page->RawModel();
    const int rows = differModel.rowCount();
    // The spies are made only after the first resize and its settling. From here on each count is
    // the number of times a resize emptied that grid.
    QSignalSpy differEmptied(&differModel, &QAbstractItemModel::rowsRemoved);
    QSignalSpy rawEmptied(&rawModel, &QAbstractItemModel::rowsRemoved);
    // Two different positions, set while neither grid has a current cell: scrolling alone must not
    // count as something to end.
    differ->verticalScrollBar()->setValue(10);
    raw->verticalScrollBar()->setValue(3);

    // Idle grids.
    page->resize(1010, 610);
    Settle();
    EXPECT_EQ(differEmptied.count(), 0);
    EXPECT_EQ(rawEmptied.count(), 0);
    EXPECT_EQ(differModel.rowCount(), rows);
    EXPECT_EQ(differ->verticalScrollBar()->value(), 10);

    // A current cell and a selection in one grid: that grid is emptied, the other left alone.
    differ->setCurrentIndex(differModel.index(20, 2));
    // A second selected cell away from the current one, so that the resize has both a current cell
    // and a wider selection to clear.
    differ->selectionModel()->select(differModel.index(22, 3), QItemSelectionModel::Select);
    page->resize(1000, 600);
    Settle();
    EXPECT_EQ(differEmptied.count(), 1);
    EXPECT_EQ(rawEmptied.count(), 0);
    EXPECT_FALSE(differ->currentIndex().isValid());
    EXPECT_FALSE(differ->selectionModel()->hasSelection());
    EXPECT_EQ(differModel.rowCount(), rows);
    // Emptying the model would by itself take the scroll bar to 0, so the value 10 shows that the
    // position was put back.
    EXPECT_EQ(differ->verticalScrollBar()->value(), 10);

    // An edit under way ends with its text unwritten.
    auto chip = Chip();
    ASSERT_NE(chip, nullptr);
    // Takes the first cell that can be edited instead of working out where the trims lie, so the
    // test does not depend on the grid's exact shape.
    QModelIndex trim;
    for (int r = 0; r < rawModel.rowCount() && !trim.isValid(); ++r) {
        for (int c = 0; c < rawModel.columnCount() && !trim.isValid(); ++c) {
            if (rawModel.flags(rawModel.index(r, c)).testFlag(Qt::ItemIsEditable)) {
                trim = rawModel.index(r, c);
            }
        }
    }
    ASSERT_TRUE(trim.isValid());
    const QString shown = trim.data().toString();
    raw->setCurrentIndex(trim);
    raw->edit(trim);
    // The view may destroy its editor during the resize or only hide it and delete it later. The
    // QPointer turns null in the first case, so the check below can tell both from an editor still
    // open.
    QPointer<QLineEdit> editor = raw->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("7"));
    chip->clearFrames();
    page->resize(1010, 610);
    Settle();
    EXPECT_EQ(rawEmptied.count(), 1);
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "the edit ended";
    EXPECT_FALSE(raw->currentIndex().isValid());
    // The old index does not survive the removal of its row, so only its row and column numbers
    // are used, to ask the model for a new one.
    EXPECT_EQ(rawModel.index(trim.row(), trim.column()).data().toString(), shown);
    EXPECT_TRUE(chip->frames().empty()) << "nothing written";
}

// ---- Scan frequency and the tab control ----------------------------------------------------------

TEST_F(ConfigWindowTest, ScanFrequencyGoesToTheChipOffsetByTheChipType) {
    OpenWindow();
    CConfigDlg* page = Page();
    SendPageMessage(page, WM_PAGE_ACTIVATE);  // the chip in factory mode
    clock_.advanceMs(150);                    // and settled
    auto chip = Chip();
    ASSERT_NE(chip, nullptr);
    page->SetChipType(5);
    clock_.clearDelays();
    EXPECT_EQ(page->SetScanFreq(2), 0);
    // Type 5 adds 9 on the way to the register and takes it off again when reading: 2 is stored as
    // 11 and read back as 2. Type 4 uses 3, so the same register then reads as 8.
    EXPECT_EQ(chip->factoryRegister(0x4E), 11);
    EXPECT_TRUE(clock_.delays().empty()) << "no pause";
    EXPECT_EQ(page->GetScanFreq(), 2);
    page->SetChipType(4);
    EXPECT_EQ(page->GetScanFreq(), 8) << "11 - 3";
    page->SetChipType(9);
    chip->clearFrames();
    EXPECT_EQ(page->SetScanFreq(1), 0);
    EXPECT_TRUE(chip->frames().empty()) << "a type without the register: nothing written";
}

TEST_F(ConfigWindowTest, TabSelectionSetsTheChipClassAndRestoresThePagesCounts) {
    OpenWindow();
    CConfigDlg* page = Page();
    QTabBar* tab = page->TabControl()->TabBar();
    ASSERT_EQ(tab->count(), 3);
    EXPECT_EQ(tab->tabText(0), QString::fromUtf8("【M-Cap_Config】"));
    EXPECT_EQ(tab->tabText(1), QString::fromUtf8("【M-Cap_Application】"));
    EXPECT_EQ(tab->tabText(2), QString::fromUtf8("【S-Cap_Config】"));
    std::vector<std::string> restored;
    // The callbacks only note who was called. Comparing the whole list with a single name shows
    // that the right one ran, and that it ran once.
    page->SetTabRestore([&] { restored.push_back("M-Cap"); }, [&] { restored.push_back("S-Cap"); });

    // A page put in place keeps its item's caption and is no selection.
    auto* app = new QLabel(QStringLiteral("application"));
    page->SetTabPage(1, app);
    EXPECT_EQ(page->TabControl()->Page(1), app);
    EXPECT_EQ(tab->tabText(1), QString::fromUtf8("【M-Cap_Application】"));
    EXPECT_EQ(tab->currentIndex(), 0);
    // Putting a page in place must not restore counts, although it changes an item of the tab
    // control.
    EXPECT_TRUE(restored.empty());

    // The class follows from the tab and the chip type together: tab 2 gives 1 with either type
    // tried, tab 1 with type 6 gives 3, and tab 0 gives 2 with type 5 but 0 with type 4. Each row
    // selects a tab other than the one before, since choosing the current tab again emits no
    // change.
    const struct {
        std::uint8_t type;
        int item;
        std::uint32_t chipClass;
        const char* restore;
    } rows[] = {
        {6, 2, 1, "S-Cap"}, {6, 1, 3, "M-Cap"}, {5, 0, 2, "M-Cap"}, {4, 2, 1, "S-Cap"}, {4, 0, 0, "M-Cap"}};
    for (const auto& row : rows) {
        page->SetChipType(row.type);
        restored.clear();
        tab->setCurrentIndex(row.item);
        EXPECT_EQ(g_ChipClass.load(), row.chipClass) << row.item;
        EXPECT_EQ(restored, std::vector<std::string>{row.restore}) << row.item;
    }
}

// ---- Activation and deactivation -------------------------------------------------------------------

// Start returns without waiting for the chip to settle; a stop that comes before it has settled waits
// for the rest of the settle, and for nothing else.
TEST_F(ConfigWindowTest, StartAndStopActivateAndDeactivateWithTheirWaitsAndDelays) {
    OpenWindow();
    CConfigDlg* page = Page();
    auto* start = qobject_cast<QPushButton*>(page->Control(CConfigDlg::kStartButton));
    EXPECT_EQ(start->text(), "Start RawData");
    EXPECT_FALSE(timer_->running()) << "not activated at start-up";
    // For class 0 the period grows with the Tx count, 15 ms for each: 10 give 150 ms and 15 give
    // 225 ms. For class 1 it is 20 ms with the same 10 Tx.
    const struct {
        std::uint32_t chipClass;
        std::uint32_t tx;
        std::chrono::milliseconds period;
    } rows[] = {{0, 10, 150ms}, {1, 10, 20ms}, {0, 15, 225ms}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.period.count());
        g_ChipClass = row.chipClass;
        SetCounts(row.tx, 10);
        clock_.clearDelays();
        QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_EQ(start->text(), "Stop RawData");
        EXPECT_TRUE(timer_->running());
        EXPECT_EQ(timer_->period(), row.period);
        EXPECT_TRUE(clock_.delays().empty());
        // The board's write-read delay is 300 while the page is active and must be back at 100
        // after the stop. A row that left it at 300 would be caught at its own end.
        EXPECT_EQ(sim::world().board(0)->settings().i2cWriteReadDelay, 300);
        EXPECT_EQ(page->focusWidget(), start);
        clock_.clearDelays();
        QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_EQ(start->text(), "Start RawData");
        EXPECT_FALSE(timer_->running());
        // The simulated clock does not move between the two clicks, so none of the settle has
        // passed and the stop waits for the full 150 ms.
        EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{150});
        EXPECT_EQ(sim::world().board(0)->settings().i2cWriteReadDelay, 100);
    }
    // Any caption but exactly "Start RawData" stops.
    start->setText("Start RawData ");
    SendPageMessage(page, WM_PAGE_ACTIVATE);
    ASSERT_TRUE(timer_->running());
    // Called directly, with the page already active: it is the button's caption that decides
    // between start and stop, and the blank at its end makes it a stop.
    page->OnStartRawData();
    EXPECT_FALSE(timer_->running());
}

TEST_F(ConfigWindowTest, DeactivationReturnsWithTheTimerJoined) {
    OpenWindow(QSize(1200, 800), true);
    CConfigDlg* page = Page();
    SendPageMessage(page, WM_PAGE_ACTIVATE);
    // Waits until the timer has really run twice, so the message below stops a working timer and
    // not one that has yet to begin.
    ASSERT_TRUE(shelltest::waitUntil([&] { return page->Engine().TicksRun() >= 2; }, 10s));
    SendPageMessage(page, WM_PAGE_DEACTIVATE);
    // Checked with no wait after the message: by the time it returns no tick may be running or
    // still to come.
    EXPECT_FALSE(page->Engine().IsTicking());
    EXPECT_FALSE(page->Engine().TickInFlight());
    EXPECT_EQ(page->Engine().StopFlag(), 1);
}

// ---- Status ----------------------------------------------------------------------------------------

TEST_F(ConfigWindowTest, PageStatusShowsCodesBelowSixteen) {
    OpenWindow();
    // The order matters. 16 and 0x81 are expected to leave the status alone, which shows only
    // because the text and error state from code 14 are still there.
    const struct {
        CommStatus code;
        const char* text;
        bool error;
    } rows[] = {{0, "Comm OK.", false},
                {7, "Wait Response Timeout!", true},
                {14, "Device Opened!", true},
                {16, "Device Opened!", true},
                {0x81, "Device Opened!", true}};
    for (const auto& row : rows) {
        SendPageMessage(Page(), WM_COMM_STATUS, row.code);
        EXPECT_EQ(StatusText(), row.text) << int(row.code);
        EXPECT_EQ(StatusIsError(), row.error) << int(row.code);
    }
}

// ---- Layouts ---------------------------------------------------------------------------------------

TEST_F(ConfigWindowTest, TheNoiseGridIsMadeWhenFirstShownWhereTheLastLayoutPutItAndUnderTheOtherControls) {
    OpenWindow();
    CConfigDlg* page = Page();
    const QString name = QStringLiteral("ctrl_%1").arg(CConfigDlg::kNoiseGrid);
    // Resized while the grid does not exist yet, so the place it later takes must come from the
    // layout made at this size.
    page->resize(1000, 600);
    EXPECT_EQ(page->findChild<QWidget*>(name), nullptr) << "not made before it is needed";
    // The same layout function the expectation relies on, given the page's present sizes. A
    // control without a place in the layout has an empty entry, hence the check before it is used.
    const std::optional<LayoutRect> place =
        ResizeLayout(page->width(), page->height(), page->TabControl()->width(), page->TabControl()->height())
            .controls[static_cast<std::size_t>(ConfigControl::NoiseGrid)];
    ASSERT_TRUE(place.has_value());

    const LayoutRect header = page->HeaderRect();
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(header.right() - 5, 8));
    ASSERT_EQ(page->HeaderSelection(), 1);
    // Found by object name, because findChild makes nothing: a null result earlier and a grid now
    // show that the click made it.
    auto* grid = page->findChild<MatrixGridView*>(name);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(page->Control(CConfigDlg::kNoiseGrid), grid);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->geometry(), QRect(place->x, place->y, place->w, place->h));
    EXPECT_EQ(grid->model(), &page->NoiseModel());
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(grid->hasMouseTracking());
    EXPECT_TRUE(grid->viewport()->hasMouseTracking());
    // Stacked where it would have been made: over the raw grid, under the progress bar.
    const QObjectList& controls = page->children();
    // Among sibling widgets Qt keeps the list of children in stacking order, the lowest first, so
    // a later position means drawn on top.
    EXPECT_GT(controls.indexOf(grid), controls.indexOf(page->Control(CConfigDlg::kRawGrid)));
    EXPECT_LT(controls.indexOf(grid), controls.indexOf(page->Control(CConfigDlg::kProgressBar)));

    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(header.x + 5, 8));
    EXPECT_TRUE(grid->isHidden());
    EXPECT_EQ(page->findChild<MatrixGridView*>(name), grid) << "kept once made";
}

TEST_F(ConfigWindowTest, UpDownReturnDragsAndHeaderClicks) {
    OpenWindow();
    CConfigDlg* page = Page();
    page->resize(1000, 600);
    const QRect raw = Geometry(page, CConfigDlg::kRawGrid);
    // The tab control is the template's width, or wider where its strip needs more to show every
    // tab whole in the font in use.
    const int tabWidth = page->TabControl()->width();
    EXPECT_GE(tabWidth, CConfigDlg::kTabWidth);
    EXPECT_EQ(raw, QRect(0, 600 - CConfigDlg::kTabHeight - 21, 1000 - tabWidth - 4, CConfigDlg::kTabHeight));

    SetCounts(40, 10);
    page->SetUsedTx(40, 0);
    page->OnUp();
    // With 40 Tx the Up layout leaves the upper grid only 5 pixels and gives the lower one the
    // rest; its top at 30 is those 5 and 25 more.
    EXPECT_EQ(Geometry(page, CConfigDlg::kDifferGrid).height(), 5);
    EXPECT_EQ(Geometry(page, CConfigDlg::kRawGrid), QRect(0, 30, raw.width(), 554));
    EXPECT_EQ(page->RawModel().rowCount(), 41);
    EXPECT_EQ(page->NoiseModel().rowCount(), 40);

    SetCounts(10, 10);
    page->SetUsedTx(10, 0);
    page->OnDown();
    // 20 pixels for each of the 10 Tx and 60 more make 260, well under the page's height. The raw
    // grid again begins 25 below that, at 285.
    EXPECT_EQ(Geometry(page, CConfigDlg::kDifferGrid).height(), 260);
    EXPECT_EQ(Geometry(page, CConfigDlg::kRawGrid), QRect(0, 285, raw.width(), 308));

    page->OnReturn();
    // Taken after OnReturn, which must undo both layouts: the raw grid is back at the place it had
    // at the start.
    const QRect before[] = {Geometry(page, CConfigDlg::kDifferGrid), Geometry(page, CConfigDlg::kRawGrid),
                            Geometry(page, CConfigDlg::kTabControl)};
    EXPECT_EQ(before[1], raw);
    // A drag of the split between the grids: pressed on it, moved too close to the top: nothing.
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(100, raw.top() - 1));
    EXPECT_EQ(page->DragMode(), 1);
    // A move too near the top is ignored but does not end the drag, so the next move, with the
    // button still down, takes effect.
    QTest::mouseMove(page, QPoint(100, 30));
    EXPECT_EQ(Geometry(page, CConfigDlg::kDifferGrid), before[0]);
    EXPECT_EQ(Geometry(page, CConfigDlg::kRawGrid), before[1]);
    EXPECT_EQ(Geometry(page, CConfigDlg::kTabControl), before[2]);
    QTest::mouseMove(page, QPoint(100, 200));
    // For a pointer at 200 the upper grid ends up 198 high and the lower one starts at 227.
    EXPECT_EQ(Geometry(page, CConfigDlg::kDifferGrid).height(), 198);
    EXPECT_EQ(Geometry(page, CConfigDlg::kRawGrid).top(), 227);
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(100, 200));
    EXPECT_EQ(page->DragMode(), 0);

    // The header: "Noise" shows the noise grid, "Touch Pos" hides it again.
    const LayoutRect header = page->HeaderRect();
    // The grid can be had here before it was ever shown, and it is hidden then.
    auto* noise = page->Control(CConfigDlg::kNoiseGrid);
    EXPECT_TRUE(noise->isHidden());
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(header.right() - 5, 8));
    EXPECT_EQ(page->HeaderSelection(), 1);
    EXPECT_FALSE(noise->isHidden());
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(header.x + 5, 8));
    EXPECT_EQ(page->HeaderSelection(), 0);
    EXPECT_TRUE(noise->isHidden());
}

// ---- Live ------------------------------------------------------------------------------------------

// The first moment at or after from that is free of fingers for `quietMs`, and the first moment
// after that with a finger on the panel.
std::pair<std::int64_t, std::int64_t> QuietThenTouch(std::int64_t from, std::int64_t quietMs) {
    const auto& s = *sim::defaultScenario();
    std::int64_t quiet = from;
    // Steps through the scenario by 10 ms and starts counting again at each finger. From 0 with a
    // finger only at 50, an 800 ms stretch is complete when quiet has reached 860, and taking off
    // the 800 gives its start, 60. The scenario must hold such a stretch and a finger after it, as
    // that is what ends the two loops.
    for (std::int64_t run = 0; run < quietMs; quiet += 10) {
        run = s.fingersAt(quiet).empty() ? run + 10 : 0;
    }
    quiet -= quietMs;
    std::int64_t touch = quiet + quietMs;
    while (s.fingersAt(touch).empty()) {
        touch += 10;
    }
    // 100 ms past the step that first saw the finger, so the caller arrives with the touch already
    // under way.
    return {quiet, touch + 100};
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& match) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, so both loops include them.
    // The area has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            n += match(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return n;
}

TEST_F(ConfigWindowTest, StartRawDataOnTheSimulatedBoardPaintsLiveMatricesAndTouchBars) {
    OpenWindow(QSize(1400, 900));
    CConfigDlg* page = Page();
    const auto [quiet, touch] = QuietThenTouch(clock_.nowMs(), 800);
    // The clock goes to the start of the quiet stretch first, because the base is taken from the
    // frames that follow; a finger on the panel then would become part of it.
    clock_.advanceMs(quiet - clock_.nowMs());

    QTest::mouseClick(qobject_cast<QPushButton*>(page->Control(CConfigDlg::kStartButton)), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(page->Control(CConfigDlg::kRefreshButton)), Qt::LeftButton);
    EXPECT_EQ(Fire(9), 9);
    ASSERT_TRUE(page->Shown().basePresent) << "a base from a quiet panel";
    // The nine ticks may have carried the clock past the touch already. It must not be turned
    // back, hence the 0.
    clock_.advanceMs(std::max<std::int64_t>(touch - clock_.nowMs(), 0));
    // How many ticks it takes to see the finger depends on where the touch falls between them, so
    // up to 20 are allowed and the loop stops at the first series found.
    for (int i = 0; i < 20 && page->Shown().series.count == 0; ++i) {
        Fire();
    }
    ASSERT_GT(page->Shown().series.count, 0) << "the scenario's finger found";
    EXPECT_EQ(StatusText(), "Comm OK.");
    EXPECT_EQ(page->Shown().rawLamp, 1) << "raw inside the default limits";
    EXPECT_EQ(page->Shown().differLamp, 1) << "differ inside the default limits";
    EXPECT_GT(page->Shown().series.Values(0)[0], 0);

    const QImage shot = page->grab().toImage();
    // The grab has its origin at the page's corner, so the controls' geometry and the chart's
    // rectangle can be used on the image as they are.
    const QRect differ = Geometry(page, CConfigDlg::kDifferGrid);
    const QRect raw = Geometry(page, CConfigDlg::kRawGrid);
    const LayoutRect chart = page->ChartRect();
    // Red shades of the touch in the differ grid, figures in the raw grid, green bars in the chart.
    EXPECT_GT(
        CountPixels(shot, differ,
                    [](QColor c) { return c.red() == 255 && c.green() < 200 && c.green() == c.blue(); }),
        100);
    // Lower bounds only: they show that figures and bars were painted, without tying the test to
    // the shapes of a font or the exact height of a bar.
    EXPECT_GT(
        CountPixels(shot, raw, [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }),
        500);
    EXPECT_GT(CountPixels(shot, QRect(chart.x, chart.y, chart.w, chart.h),
                          [](QColor c) { return c == QColor(0, 158, 0); }),
              200);
}

TEST_F(ConfigWindowTest, F5AnywhereStartsABaseRefreshAndACatchShowsTheFrameWhole) {
    OpenWindow();
    CConfigDlg* page = Page();
    SendPageMessage(page, WM_PAGE_ACTIVATE);
    auto* grid = page->Control(CConfigDlg::kRawGrid);
    // The key is sent to a grid that has the focus, not to the page, to show that F5 is acted on
    // wherever the focus is.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_TRUE(page->Engine().WithState([](const RawDataState& s) { return s.baseRefresh; }));
    EXPECT_EQ(page->Shown().statusText, "Refresh Base...");
    // Nine ticks are enough to complete the base, which the frame below is built on.
    EXPECT_EQ(Fire(9), 9);
    EXPECT_TRUE(page->Shown().basePresent);

    page->Engine().SetCatchRange(false, true, 0, 200);
    // The 8000 is only a filler. Every cell is set to its base value next, so the differences are
    // 0 everywhere until the one cell is raised.
    sim::FramedChip::RawRows frame(15, std::vector<std::uint16_t>(10, 8000));
    page->Engine().WithState([&](const RawDataState& s) {
        for (int t = 0; t < 15; ++t) {
            for (int r = 0; r < 10; ++r) {
                frame[t][r] = static_cast<std::uint16_t>(s.base[t][r]);
            }
        }
    });
    // 300 above the base is beyond the 200 given to SetCatchRange, and no other cell is off its
    // base, so this cell is what sets off the catch.
    frame[7][4] += 300;
    Chip()->queueRawFrames({frame});
    EXPECT_EQ(Fire(), 1);
    // The catch has stopped the reading: the caption offers a start again after a single tick.
    EXPECT_EQ(qobject_cast<QPushButton*>(page->Control(CConfigDlg::kStartButton))->text(), "Start RawData");
    // The Down layout's height for 15 Tx, 20 * 15 + 60 = 360, or less on a page too low for it.
    EXPECT_EQ(Geometry(page, CConfigDlg::kDifferGrid).height(), std::min(20 * 15 + 60, page->height() - 30))
        << "laid out Down";
    // The frame that caused the stop is itself on show, with the full difference of 300 in the
    // raised cell.
    EXPECT_EQ(page->Shown().differ[7][4], 300);
}

}  // namespace
}  // namespace rawtest
