// The M-Cap application page in the configuration window on the simulated board: its controls and
// start values, limits and ranges into the window, the lamps, the data-mode switch on the chip,
// the node lists, the differ-maximum hold, the catch and noise dialogs, the noise result file, and
// the seams of the recording and the ADC capture.

#include "CommaLocale.h"
#include "WindowTestSupport.h"

#include "core/ChipConfProfile.h"
#include "core/LinkGate.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/app/CCatchDlg.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "rawdata/ui/noise/CNoiseTestDlg.h"
#include "rawdata/ui/noise/NoiseCommands.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "sim/SimWorld.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rawtest {
namespace {

void SetCounts(std::uint32_t tx, std::uint32_t rx) {
    // The lease is held until the function returns, so both counts change within one records
    // change rather than in two steps with a gap between them.
    const GateLease change = TheLinkGate().BeginRecordsChange();
    g_PanelConf.nTxNum = tx;
    g_PanelConf.nRxNum = rx;
}

QByteArray FixtureBytes(const char* name) {
    // The macro is a string literal that the compiler joins to "/%1" before arg() fills in the
    // file name. A fixture that cannot be opened comes back as an empty array.
    QFile f(QStringLiteral(RAWDATA_FIXTURES "/%1").arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The counter has no parent and is meant to live on the test's stack. Qt drops an event filter
    // when the filter object is destroyed, so nothing has to be removed from the widget.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::Paint ? 1 : 0;
        // Returning false passes the event on, so the widget still paints as usual while it is
        // being counted.
        return false;
    }
};

class AppPageTest : public ConfigWindowTest {
protected:
    void SetUp() override {
        ConfigWindowTest::SetUp();
        // Boxes are answered OK at once and kept as "caption: text". Tests compare the whole
        // string or, where the caption does not matter, only its ending.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back(r.caption + QStringLiteral(": ") + r.text);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetFileDialogChooser({});
        ConfigWindowTest::TearDown();
    }

    CConfTabApp* App() const {
        // The tab control makes the page on the first request, so calling this changes state. A
        // test about a page that does not exist yet must look at g_pConfTabApp instead.
        return qobject_cast<CConfTabApp*>(Page()->TabControl()->Page(CConfTabApp::kTabItem));
    }
    template <typename T>
    T* Ctl(int id) const {
        return qobject_cast<T*>(App()->Control(id));
    }
    QComboBox* Box(int id) const { return Ctl<QComboBox>(id); }
    QPushButton* Button(int id) const { return Ctl<QPushButton>(id); }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    // The operator picks entry index from a list.
    static void Pick(QComboBox* box, int index) {
        // Qt emits activated only for a user's choice, never for setCurrentIndex, so the signal is
        // sent by hand. The index is set first, so a slot that reads the box sees the new entry.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The operator types text over what a box holds.
    static void Type(QComboBox* box, const QString& text) {
        // With everything selected, the first key replaces the old text. The page sees each
        // keystroke, so typing 8200 passes through 8, 82 and 820, and only the last state is
        // checked.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
    }

    template <typename F>
    auto State(F f) const {
        // Runs f on the engine's state inside WithState and hands the result back by value, so
        // what a test compares is a copy that later frames cannot change.
        return Page()->Engine().WithState([&](const RawDataState& s) { return f(s); });
    }

    template <typename T>
    T* NewestDialog() const {
        // Children are listed in the order they were added, so the last one is the newest. A
        // closed dialog still awaiting deletion is listed too, which is one reason tests call
        // DeleteLater between dialogs.
        const auto all = App()->findChildren<T*>();
        return all.isEmpty() ? nullptr : all.back();
    }

    // The operator clicks the application page's tab.
    void ShowAppTab() {
        QTabBar* strip = Page()->TabControl()->TabBar();
        // Goes through the tab strip as the operator would, which shows the page and not merely
        // creates it. Widgets on a page that is not shown get no paint events.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(CConfTabApp::kTabItem).center());
        Settle();
        ASSERT_TRUE(App()->isVisible());
    }

    // Carries out pending deleteLater calls now instead of at the next return to the event loop,
    // so a QPointer to a closed dialog can be checked for null straight away.
    static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::vector<QString> boxes_;
};

// ---- Controls ------------------------------------------------------------------------------------

TEST_F(AppPageTest, SitsInTheSecondTabWithItsControlsAndStartValues) {
    // Stored before the window opens, because the start values are taken from then. The number is
    // a list index, not a frame count: entry 4 is (4 + 1) * 100 = 500.
    WriteChipConfInt("RecordFrames", 4);
    OpenWindow();
    ASSERT_NE(App(), nullptr);
    EXPECT_EQ(g_pConfTabApp, App());
    EXPECT_EQ(Page()->TabControl()->TabBar()->tabText(1), QString::fromUtf8("【M-Cap_Application】"));

    for (const int id : {CConfTabApp::kOutputNoiseButton, CConfTabApp::kAdcDataButton,
                         CConfTabApp::kNoiseBaseNumEdit, CConfTabApp::kNoiseMaxNumEdit}) {
        EXPECT_TRUE(App()->Control(id)->isHidden()) << id;
        EXPECT_FALSE(App()->Control(id)->isEnabled()) << id;
    }
    const struct {
        int id;
        const char* text;
        int entries;
    } boxes[] = {
        {CConfTabApp::kRawHighBox, "9500", 4},    {CConfTabApp::kRawLowBox, "7000", 3},
        {CConfTabApp::kRawRangeBox, "90%", 10},   {CConfTabApp::kDifferHighBox, "200", 9},
        {CConfTabApp::kDifferLowBox, "-20", 6},   {CConfTabApp::kDifferRangeBox, "90%", 10},
        {CConfTabApp::kRecordNumList, "500", 50}, {CConfTabApp::kRecordTypeList, "RawData", 2},
    };
    for (const auto& b : boxes) {
        // isHidden rather than isVisible: the page itself has not been shown, so isVisible would
        // be false for every control on it.
        EXPECT_FALSE(Box(b.id)->isHidden()) << b.id;
        EXPECT_EQ(Box(b.id)->currentText(), b.text) << b.id;
        EXPECT_EQ(Box(b.id)->count(), b.entries) << b.id;
    }
    // The last of the 50 entries, index 49, holds (49 + 1) * 100 = 5000.
    EXPECT_EQ(Box(CConfTabApp::kRecordNumList)->itemText(49), "5000");
    EXPECT_EQ(Box(CConfTabApp::kDifferLowBox)->itemText(0), "-200");
    EXPECT_EQ(Box(CConfTabApp::kRawRangeBox)->itemText(9), "100%");
    const struct {
        int id;
        const char* caption;
    } buttons[] = {
        {CConfTabApp::kRecordButton, "Start Record"},
        {CConfTabApp::kDataModeButton, "Modified Data"},
        {CConfTabApp::kCatchDifferButton, "Catch Differ"},
        {CConfTabApp::kDifferMaxButton, "Differ Max"},
        {CConfTabApp::kNoiseTestButton, "Noise Test"},
        {CConfTabApp::kRawLamp, "RawData"},
        {CConfTabApp::kDifferLamp, "Differ"},
    };
    for (const auto& b : buttons) {
        EXPECT_FALSE(App()->Control(b.id)->isHidden()) << b.id;
        EXPECT_EQ(Button(b.id)->text(), b.caption) << b.id;
    }
    EXPECT_TRUE(Button(CConfTabApp::kRecordButton)->isEnabled())
        << "the window's recording is there to start";
    EXPECT_FALSE(Ctl<QCheckBox>(CConfTabApp::kMeasurementCheck)->isChecked());
    EXPECT_FALSE(Box(CConfTabApp::kNodeTxList)->isEnabled());
    EXPECT_FALSE(Box(CConfTabApp::kNodeRxList)->isEnabled());
    // A lamp value of 1 is green and 0 is red. A new page starts green before any frame has been
    // judged.
    EXPECT_EQ(App()->RawLamp(), 1);
    EXPECT_EQ(App()->DifferLamp(), 1);
}

// The page is made when it is first shown, not with the window, and then holds what it would have
// held had it been made with the window: the limits and record count the window started with, the
// window's recording, and the lamps the acquisition has set meanwhile.
TEST_F(AppPageTest, MadeWhenFirstShownItHoldsWhatItWouldHaveHadFromTheStart) {
    WriteChipConfInt("RecordFrames", 4);
    WriteChipConfInt("m_RawDataMax", 6500);
    WriteChipConfInt("m_RawDataMin", 6000);
    OpenWindow();
    EXPECT_EQ(g_pConfTabApp, nullptr) << "not made with the window";
    EXPECT_EQ(Page()->findChild<CConfTabApp*>(), nullptr);

    // The panel's baseline is above the raw limits: the acquisition turns the raw lamp red.
    Chip()->setRawFrame(sim::FramedChip::RawRows(15, std::vector<std::uint16_t>(10, 8000)));
    // The acquisition runs here without App() being called, since that would create the page and
    // spoil the case. The baseline of 8000 lies above the stored upper limit of 6500.
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    Page()->OnRefreshBase();
    EXPECT_EQ(Fire(2), 2);
    // Stopped: no frame comes to tell a page made now what the lamps are.
    SendPageMessage(Page(), WM_PAGE_DEACTIVATE);

    // Asked for before it is shown (as the recording asks the page for its choices).
    CConfTabApp* app = App();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(g_pConfTabApp, app);
    EXPECT_FALSE(app->isVisible()) << "made, not shown";
    // Taken before the page is shown and compared again after one more frame, so neither showing
    // the page nor the next frame may alter the lamps.
    const std::pair<int, int> lamps{app->RawLamp(), app->DifferLamp()};
    EXPECT_EQ(lamps.first, 0) << "red as the frames left it, not the green a new page starts with";
    ShowAppTab();
    EXPECT_EQ(App(), app);
    // Showing the tab must use the page already made on request, not build a second one.
    EXPECT_EQ(Page()->findChildren<CConfTabApp*>().size(), 1);
    EXPECT_EQ(Box(CConfTabApp::kRawHighBox)->currentText(), "6500");
    EXPECT_EQ(Box(CConfTabApp::kRawLowBox)->currentText(), "6000");
    EXPECT_EQ(Box(CConfTabApp::kRecordNumList)->currentText(), "500");
    EXPECT_TRUE(Button(CConfTabApp::kRecordButton)->isEnabled()) << "the window's recording is there";
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ((std::pair<int, int>{App()->RawLamp(), App()->DifferLamp()}), lamps)
        << "the next frame finds the lamps as they were";

    // From now on it follows the frames as a page made with the window does.
    Pick(Box(CConfTabApp::kRawHighBox), 0);
    // Entry 2 of the lower list is 6000, so the 8000 baseline is inside the limits again and the
    // next frame turns the raw lamp back to 1.
    Pick(Box(CConfTabApp::kRawLowBox), 2);
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(App()->RawLamp(), 1);
}

// The list's indices run from 0 to 49, so a stored 77 selects nothing and the page falls back to
// entry 1, which is "200". The record button test meets the same value with nothing stored.
TEST_F(AppPageTest, AStoredRecordFrameCountOutsideTheListGivesTwoHundred) {
    WriteChipConfInt("RecordFrames", 77);
    OpenWindow();
    EXPECT_EQ(Box(CConfTabApp::kRecordNumList)->currentText(), "200");
}

TEST_F(AppPageTest, LimitsAndRangesGoToTheWindow) {
    OpenWindow();
    // Fetches a fresh copy at each call, so every expectation sees what the last pick or keystroke
    // stored.
    const auto limits = [this] { return State([](const RawDataState& s) { return s.limits; }); };

    // The two boxes of a pair are stored together: picking 8000 as the upper limit also stores the
    // 7000 that the lower box shows.
    Pick(Box(CConfTabApp::kRawHighBox), 3);
    EXPECT_EQ(limits().rawMax, 8000);
    EXPECT_EQ(limits().rawMin, 7000);
    Pick(Box(CConfTabApp::kRawLowBox), 2);
    EXPECT_EQ(limits().rawMax, 8000) << "\"8000\" and \"6000\"";
    EXPECT_EQ(limits().rawMin, 6000);

    // The percent sign is optional. "85%" and "85" both give 85, and a lone "%" has no number in
    // it, so it changes nothing.
    Type(Box(CConfTabApp::kRawRangeBox), QStringLiteral("85%"));
    EXPECT_EQ(limits().rawRange, 85);
    Type(Box(CConfTabApp::kDifferRangeBox), QStringLiteral("85"));
    EXPECT_EQ(limits().differRange, 85);
    Type(Box(CConfTabApp::kDifferRangeBox), QStringLiteral("%"));
    EXPECT_EQ(limits().differRange, 85) << "no number: the range stays";

    Type(Box(CConfTabApp::kRawHighBox), QStringLiteral("8200"));
    EXPECT_EQ(limits().rawMax, 8200);
    EXPECT_EQ(limits().rawMin, 6000);
    QTest::keyClick(Box(CConfTabApp::kRawLowBox)->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    // Select all and Backspace leave the lower box empty. The pair is stored only when both boxes
    // hold a number, so 6000 stays.
    QTest::keyClick(Box(CConfTabApp::kRawLowBox)->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(limits().rawMin, 6000) << "one box empty: nothing stored";

    // The other box of the pair holds a typed value that is no entry: its text counts.
    Pick(Box(CConfTabApp::kDifferHighBox), 1);
    EXPECT_EQ(limits().differMax, 100);
    EXPECT_EQ(limits().differMin, -20);
    // Entry 0 is -200. The lower differ limit is negative, while the upper one is positive.
    Pick(Box(CConfTabApp::kDifferLowBox), 0);
    EXPECT_EQ(limits().differMin, -200);
    Pick(Box(CConfTabApp::kRawRangeBox), 4);
    EXPECT_EQ(limits().rawRange, 50);
    // The limits reach the engine's state at once, but what the window shows follows only after
    // pending events have run, so Shown() is read after Settle.
    Settle();
    EXPECT_EQ(Page()->Shown().limits.rawRange, 50) << "the window shows the new limits";
}

TEST_F(AppPageTest, LampsFollowThePassRatesAndAreRedrawnOnlyOnChange) {
    OpenWindow();
    // The page must be on screen, or its lamps would get no paint events and the counts below
    // would be 0 whatever the code did.
    ShowAppTab();
    // A quiet panel at 8000, inside the default limits.
    Chip()->setRawFrame(sim::FramedChip::RawRows(15, std::vector<std::uint16_t>(10, 8000)));
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    Page()->OnRefreshBase();
    EXPECT_EQ(Fire(10), 10);
    EXPECT_EQ(App()->RawLamp(), 1);
    EXPECT_EQ(App()->DifferLamp(), 1);

    // Attached only after the first ten frames, so the paints from showing the page and from the
    // first lamp states are not counted.
    PaintCounter rawPaints(App()->Control(CConfTabApp::kRawLamp));
    PaintCounter differPaints(App()->Control(CConfTabApp::kDifferLamp));
    EXPECT_EQ(Fire(3), 3);
    EXPECT_EQ(rawPaints.count, 0) << "no change, no redraw";

    // Limits the panel's baseline is outside of: the raw lamp turns red, once.
    Pick(Box(CConfTabApp::kRawLowBox), 2);
    // With the lower limit at 6000 this leaves 6000 to 6500, and the 8000 baseline is outside. No
    // frame arrives while the digits are typed, so the partial values never reach a lamp.
    Type(Box(CConfTabApp::kRawHighBox), QStringLiteral("6500"));
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(App()->RawLamp(), 0);
    EXPECT_EQ(App()->DifferLamp(), 1);
    EXPECT_GE(rawPaints.count, 1);
    EXPECT_EQ(differPaints.count, 0);
    // The platform may paint more than once for one change, so the test takes the count it finds
    // and demands that three more frames with the same result leave it there.
    const int painted = rawPaints.count;
    EXPECT_EQ(Fire(3), 3);
    EXPECT_EQ(rawPaints.count, painted);

    // Only the required pass rate changes. The limits still exclude the baseline, but any rate is
    // at least 0, so the lamp goes back to 1.
    Type(Box(CConfTabApp::kRawRangeBox), QStringLiteral("0"));
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(App()->RawLamp(), 1) << "a range of 0 passes any rate";
}

// ---- The data mode ---------------------------------------------------------------------------------

TEST_F(AppPageTest, ModifiedDataWritesRegisterNineWithTheAcquisitionStopped) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    // A starting value that is neither 0 nor 1, so each press is seen to write the register and a
    // 0 cannot be a leftover.
    Chip()->setWorkRegister(9, 0x55);
    const struct {
        std::uint8_t written;
        const char* caption;
    } presses[] = {{0, "Unmodified Data"}, {1, "Modified Data"}};
    for (const auto& press : presses) {
        // Cleared before each press, so the second one is held to the same three delays as the
        // first and not to the sum of both.
        clock_.clearDelays();
        Click(CConfTabApp::kDataModeButton);
        EXPECT_EQ(Chip()->workRegister(9), press.written);
        EXPECT_EQ(Button(CConfTabApp::kDataModeButton)->text(), press.caption);
        EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{150, 150, 150}))
            << "the deactivation waits for the rest of the chip's settle after the last activation, "
               "then 150 before and after the write; the activation itself waits for nothing";
        EXPECT_TRUE(Page()->Engine().IsTicking()) << "the acquisition runs again";
        // A stop flag of 0 together with a running tick means the pause around the write was fully
        // undone.
        EXPECT_EQ(Page()->Engine().StopFlag(), 0);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AppPageTest, ARefusedDataModeWriteKeepsTheCaptionAndTheAcquisitionResumes) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    // The chip is silent only during the click. It answers again before the checks, so the one
    // recorded box belongs to the register write.
    Chip()->setResponding(false);
    Click(CConfTabApp::kDataModeButton);
    Chip()->setResponding(true);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].endsWith(QStringLiteral(": Write Register is Error!"))) << boxes_[0].toStdString();
    // The caption changes only after a successful write. Otherwise it would disagree with the
    // chip, and the next press would write the wrong value.
    EXPECT_EQ(Button(CConfTabApp::kDataModeButton)->text(), "Modified Data") << "the chip was not switched";
    EXPECT_TRUE(Page()->Engine().IsTicking());
}

// ---- Node, hold --------------------------------------------------------------------------------

TEST_F(AppPageTest, MeasurementFillsTheNodeListsFromTheProfileAndWritesThemBack) {
    // Stored as a list index counted from 0, so 4 selects the entry that reads "5".
    WriteChipConfInt("RxNode", 4);
    OpenWindow();
    auto* check = Ctl<QCheckBox>(CConfTabApp::kMeasurementCheck);
    // Clicks near the left edge, on the check mark itself. The middle of a wide check box can lie
    // past its caption, where a click does nothing.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    ASSERT_TRUE(check->isChecked());
    auto* tx = Box(CConfTabApp::kNodeTxList);
    auto* rx = Box(CConfTabApp::kNodeRxList);
    EXPECT_TRUE(tx->isEnabled());
    EXPECT_TRUE(rx->isEnabled());
    // The lists are as long as the panel's counts, 15 Tx and 10 Rx, and are filled when the box is
    // checked.
    EXPECT_EQ(tx->count(), 15);
    EXPECT_EQ(rx->count(), 10);
    EXPECT_EQ(tx->currentText(), "2") << "no stored TxNode: entry 1";
    EXPECT_EQ(rx->currentText(), "5");
    EXPECT_TRUE(State([](const RawDataState& s) { return s.node.nodeFlag; }));

    // Index 6 is node 7 in the engine's state, which counts from 1, but stays 6 in the profile,
    // which keeps the index. Mixing the two would move the node by one at each start.
    Pick(tx, 6);
    EXPECT_EQ(State([](const RawDataState& s) { return s.node.txNode; }), 7);
    EXPECT_EQ(ReadChipConfInt("TxNode", -1), 6);
    Pick(rx, 2);
    EXPECT_EQ(State([](const RawDataState& s) { return s.node.rxNode; }), 3);
    EXPECT_EQ(ReadChipConfInt("RxNode", -1), 2);
    EXPECT_EQ(App()->NodeTxSelection(), 6);
    EXPECT_TRUE(App()->MeasurementChecked());

    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    EXPECT_FALSE(tx->isEnabled());
    EXPECT_FALSE(State([](const RawDataState& s) { return s.node.nodeFlag; }));
}

TEST_F(AppPageTest, TheMarkedNodeIsTheOneTheNodeListsShowFromTheMomentTheyChange) {
    using Node = std::pair<int, int>;  // (Tx, Rx), counted from 1 as the lists show them
    // The cells the grids mark as the record node (green), differ grid first, then raw grid.
    const auto marked = [this] {
        // Lets the grids take over the new node before their colours are read.
        Settle();
        std::vector<Node> cells;
        for (MatrixGridModel* model : {&Page()->DifferModel(), &Page()->RawModel()}) {
            for (int row = 0; row < 15; ++row) {
                for (int column = 1; column <= 10; ++column) {
                    if (model->index(row, column).data(Qt::BackgroundRole) == QVariant(QColor(0, 255, 0))) {
                        // Only the row needs 1 added: model rows start at 0, while the panel's
                        // columns are model columns 1 to 10.
                        cells.emplace_back(row + 1, column);
                    }
                }
            }
        }
        return cells;
    };
    OpenWindow();  // with nothing stored the window starts from node (1, 1)
    auto* check = Ctl<QCheckBox>(CConfTabApp::kMeasurementCheck);
    const auto clickMeasurement = [check] {
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    };
    // stored holds indices from 0 and shown holds numbers from 1, so {5, 2} appears as {6, 3}. An
    // index of 20 on a panel of 15 Tx selects nothing; the list then reports -1, which becomes 0
    // after adding 1.
    const struct {
        const char* name;
        std::optional<Node> stored;  // the profile's list selections
        Node shown;
        std::vector<Node> marked;
    } rows[] = {
        {"nothing stored: the lists start at their entry 1", std::nullopt, {2, 2}, {{2, 2}, {2, 2}}},
        {"a stored node", Node{5, 2}, {6, 3}, {{6, 3}, {6, 3}}},
        // A stored selection the list has no entry for leaves it empty, and nothing is marked.
        {"a stored Tx beyond the panel", Node{20, 2}, {0, 3}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row with nothing stored must come first, since the values written by later rows stay
        // in the profile.
        if (row.stored) {
            WriteChipConfInt("TxNode", row.stored->first);
            WriteChipConfInt("RxNode", row.stored->second);
        }
        clickMeasurement();
        ASSERT_TRUE(check->isChecked());
        EXPECT_EQ(Node(App()->NodeTxSelection() + 1, App()->NodeRxSelection() + 1), row.shown);
        EXPECT_EQ(State([](const RawDataState& s) { return Node(s.node.txNode, s.node.rxNode); }), row.shown);
        EXPECT_EQ(marked(), row.marked);
        // Unchecking clears the marks and also prepares the next row: the lists are filled from
        // the profile again at the next check.
        clickMeasurement();
        EXPECT_TRUE(marked().empty());
    }

    // A pick moves the mark at once, with no acquisition running.
    clickMeasurement();
    // Index 3 is Tx 4 and, below, index 7 is Rx 8. The expected cell appears twice because the
    // differ grid and the raw grid both mark it.
    Pick(Box(CConfTabApp::kNodeTxList), 3);
    Pick(Box(CConfTabApp::kNodeRxList), 7);
    EXPECT_EQ(marked(), (std::vector<Node>{{4, 8}, {4, 8}}));
}

TEST_F(AppPageTest, DifferMaxSwitchesTheHoldByItsCaption) {
    OpenWindow();
    // The same button turns the hold on and off, with the caption telling which press comes next,
    // so caption and state are checked together after each.
    Click(CConfTabApp::kDifferMaxButton);
    EXPECT_EQ(Button(CConfTabApp::kDifferMaxButton)->text(), "Stop differ Max");
    EXPECT_EQ(State([](const RawDataState& s) { return s.differMaxHold; }), 1u);
    Click(CConfTabApp::kDifferMaxButton);
    EXPECT_EQ(Button(CConfTabApp::kDifferMaxButton)->text(), "Differ Max");
    EXPECT_EQ(State([](const RawDataState& s) { return s.differMaxHold; }), 0u);
}

// ---- Differ catching -------------------------------------------------------------------------------

TEST_F(AppPageTest, TheCatchDialogChecksItsEntriesAndArmsTheWindow) {
    OpenWindow();
    // Both bounds are strict and only a ticked side counts: 0 is refused on either side, "abc" is
    // no number above 0, and -1 is the nearest minimum accepted. The armed row has to be last,
    // because the refused ones expect catching to be off.
    const struct {
        bool minCheck;
        const char* minimum;
        bool maxCheck;
        const char* maximum;
        const char* message;  // null: armed
    } rows[] = {
        {false, "-50", false, "200", "The option is not selected!!!"},
        {false, "", true, "abc", "Maximum differ value must be greater than 0!!!"},
        {true, "0", false, "", "Minimum differ value must be less than 0!!!"},
        {true, "-20", true, "0", "Maximum differ value must be greater than 0!!!"},
        {true, "-1", false, "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.minimum + std::string("/") + row.maximum);
        boxes_.clear();
        Click(CConfTabApp::kCatchDifferButton);
        // A QPointer, so that it turns null when the dialog is deleted and the check at the end of
        // the row never touches a dead object.
        QPointer<CCatchDlg> dlg = NewestDialog<CCatchDlg>();
        ASSERT_TRUE(dlg);
        EXPECT_TRUE(dlg->isVisible());
        qobject_cast<QCheckBox*>(dlg->Control(CCatchDlg::kMinimumCheck))->setChecked(row.minCheck);
        qobject_cast<QCheckBox*>(dlg->Control(CCatchDlg::kMaximumCheck))->setChecked(row.maxCheck);
        qobject_cast<QLineEdit*>(dlg->Control(CCatchDlg::kMinimumEdit))->setText(row.minimum);
        qobject_cast<QLineEdit*>(dlg->Control(CCatchDlg::kMaximumEdit))->setText(row.maximum);
        auto* start = qobject_cast<QPushButton*>(dlg->Control(CCatchDlg::kStartButton));
        EXPECT_EQ(start->text(), "Start Catching");
        QTest::mouseClick(start, Qt::LeftButton);
        if (row.message != nullptr) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_TRUE(boxes_[0].endsWith(QLatin1String(row.message))) << boxes_[0].toStdString();
            EXPECT_FALSE(State([](const RawDataState& s) { return s.catching.catching; }));
            EXPECT_TRUE(dlg->isVisible());
            // A refused entry leaves the dialog open for correction, so the test closes it. An
            // armed one has closed itself.
            dlg->close();
        } else {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_EQ(start->text(), "Catching...");
            EXPECT_FALSE(dlg->isVisible());
            const CatchState c = State([](const RawDataState& s) { return s.catching; });
            EXPECT_TRUE(c.catching);
            EXPECT_TRUE(c.minimumCheck);
            EXPECT_FALSE(c.maximumCheck);
            EXPECT_EQ(c.minimum, -1);
        }
        // Also clears the old dialog away before the next row looks for the newest one.
        DeleteLater();
        EXPECT_FALSE(dlg) << "the dialog goes";
    }
}

TEST_F(AppPageTest, ACatchArmedByTheDialogStopsAtMinusFiftyOneNotMinusFiftyAndOutlivesDeactivation) {
    OpenWindow();
    // The counts are set before the acquisition starts, so the frames of two rows by two columns
    // given to the chip below fit the panel.
    SetCounts(2, 2);
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    Page()->OnRefreshBase();
    Chip()->setRawFrame({{8000, 8000}, {8000, 8000}});
    // Nine quiet frames are enough for the baseline of 8000 to be present. Without it there would
    // be no differ values to catch.
    EXPECT_EQ(Fire(9), 9);
    ASSERT_TRUE(Page()->Shown().basePresent);

    Click(CConfTabApp::kCatchDifferButton);
    CCatchDlg* dlg = NewestDialog<CCatchDlg>();
    ASSERT_NE(dlg, nullptr);
    qobject_cast<QCheckBox*>(dlg->Control(CCatchDlg::kMinimumCheck))->setChecked(true);
    qobject_cast<QLineEdit*>(dlg->Control(CCatchDlg::kMinimumEdit))->setText("-50");
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Control(CCatchDlg::kStartButton)), Qt::LeftButton);
    DeleteLater();

    // A round of stop and start after arming: the catch belongs to the window's state, so neither
    // step may disarm it.
    SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    EXPECT_TRUE(State([](const RawDataState& s) { return s.catching.catching; })) << "still armed";

    Chip()->setRawFrame({{8000, 7950}, {8000, 8000}});
    // 7950 - 8000 = -50, exactly the minimum. The comparison is strict, so the acquisition goes
    // on.
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(Page()->Engine().StopFlag(), 0) << "-50 is not caught";
    Chip()->setRawFrame({{8000, 8000}, {7949, 8000}});
    // 7949 - 8000 = -51 is below the minimum and stops the acquisition, with the frame that did it
    // left on show: row 1, column 0.
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(Page()->Engine().StopFlag(), 1) << "-51 is";
    EXPECT_EQ(qobject_cast<QPushButton*>(Page()->Control(CConfigDlg::kStartButton))->text(), "Start RawData");
    EXPECT_EQ(Page()->Shown().differ[1][0], -51);
}

// ---- Noise test ------------------------------------------------------------------------------------

TEST_F(AppPageTest, TheNoiseDialogRunsATestInTheWindowAndGivesTheButtonBackOnEveryWayOut) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    auto* owner = Button(CConfTabApp::kNoiseTestButton);
    Click(CConfTabApp::kNoiseTestButton);
    QPointer<CNoiseTestDlg> dlg = NewestDialog<CNoiseTestDlg>();
    ASSERT_TRUE(dlg);
    EXPECT_FALSE(owner->isEnabled()) << "one dialog at a time";
    EXPECT_EQ(dlg->windowTitle(), "Noise Test");
    auto* frames = qobject_cast<QComboBox*>(dlg->Control(CNoiseTestDlg::kFrameNumCombo));
    EXPECT_EQ(frames->count(), 199);
    EXPECT_EQ(frames->itemText(0), "2");
    // Entries run from 2 to 200 in steps of one, which makes 199 of them.
    EXPECT_EQ(frames->itemText(198), "200");
    EXPECT_EQ(frames->currentText(), "2");
    const QPoint centre = dlg->screen()->availableGeometry().center();
    // One pixel is allowed because halving an odd width or height rounds.
    EXPECT_LE((dlg->frameGeometry().center() - centre).manhattanLength(), 1) << "centred on the desktop";

    // The box can be edited, so a value outside the list can be entered. For 0 the test runs with
    // 8 frames instead.
    frames->setEditText(QStringLiteral("0"));
    auto* start = qobject_cast<QPushButton*>(dlg->Control(CNoiseTestDlg::kNoiseTestButton));
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(State([](const RawDataState& s) { return s.noiseFrameCount; }), 8);
    EXPECT_TRUE(Page()->Shown().noiseRunning);
    EXPECT_EQ(Page()->Shown().statusText, "Noise Testing...");
    EXPECT_EQ(Page()->HeaderSelection(), 1);
    EXPECT_TRUE(Page()->Control(CConfigDlg::kNoiseGrid)->isVisible()) << "the noise grid shown";
    EXPECT_TRUE(Page()->Control(CConfigDlg::kProgressBar)->isVisible());

    EXPECT_EQ(Fire(3), 3);
    frames->setEditText(QStringLiteral("50"));
    // The new number 50 must not leak into the running test: both the frame index and the frame
    // count have to stay as they were.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(State([](const RawDataState& s) { return s.noiseFrameIndex; }), 3)
        << "a press while it runs is ignored";
    EXPECT_EQ(State([](const RawDataState& s) { return s.noiseFrameCount; }), 8);
    // Three and five ticks make the 8 frames, yet the test still counts as running. The result is
    // worked out on the tick after them.
    EXPECT_EQ(Fire(5), 5);
    EXPECT_TRUE(Page()->Shown().noiseRunning);
    EXPECT_EQ(Fire(), 1) << "the 9th tick";
    EXPECT_FALSE(Page()->Shown().noiseRunning);
    EXPECT_TRUE(Page()->Shown().noiseDone);
    EXPECT_FALSE(Page()->Control(CConfigDlg::kProgressBar)->isVisible());
    EXPECT_TRUE(boxes_.empty());

    QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Control(CNoiseTestDlg::kCloseButton)), Qt::LeftButton);
    EXPECT_TRUE(owner->isEnabled());
    DeleteLater();
    EXPECT_FALSE(dlg);

    // The window's own close and Escape.
    for (const bool escape : {false, true}) {
        // The button can be pressed again because each way of closing enables it. If one of them
        // did not, this click would do nothing and no dialog would be found.
        Click(CConfTabApp::kNoiseTestButton);
        dlg = NewestDialog<CNoiseTestDlg>();
        ASSERT_TRUE(dlg);
        EXPECT_FALSE(owner->isEnabled());
        if (escape) {
            QTest::keyClick(dlg, Qt::Key_Escape);
        } else {
            dlg->close();
        }
        DeleteLater();
        EXPECT_FALSE(dlg) << escape;
        EXPECT_TRUE(owner->isEnabled()) << escape;
    }
}

TEST_F(AppPageTest, ABufferThatCannotBeHadIsReportedAndStartsNothing) {
    OpenWindow();
    // Stands in for the buffer's allocation and returns null, so the failure path runs without
    // using up memory. The commands otherwise work on the real page and engine.
    rawdata::NoiseCommands failing(Page()->Engine(), Page(),
                                   [](std::size_t) { return std::unique_ptr<std::int32_t[]>(); });
    EXPECT_EQ(failing.RunNoiseTest(), NoiseStart::NoMemory);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Tactilab: Memory alloc failure!");
    EXPECT_FALSE(State([](const RawDataState& s) { return s.noiseRunning; }));
    // The view stays on its first selection, since a test that did not start must not switch to
    // the noise grid.
    EXPECT_EQ(Page()->HeaderSelection(), 0);
}

class NoiseFileTest : public AppPageTest {
protected:
    // A known result on a 2 x 3 panel, as the golden files hold it.
    void SetResult() {
        SetCounts(2, 3);
        // The figures are put straight into the state with no test run, so the file's bytes depend
        // on the writer alone. Only the first 2 rows and 3 columns are filled, which is why the
        // counts are set first.
        Page()->Engine().WithState([](RawDataState& s) {
            s.noise[0] = {2.0f, 0.5f, 12.345f};
            s.noise[1] = {0.0f, 1.005f, 3.14159f};
            s.noiseMax = 12.345f;
            s.noiseAvg = 3.1651652f;
            s.noiseMin = 0.0f;
        });
    }
    // Answers the save dialog with name in the temporary folder; returns the full path.
    QString Answer(const QString& name) {
        const QString path = dir_.filePath(name);
        // The path is captured by value, so it outlives this call, and the request is kept so that
        // a test can check the filter and the default extension.
        SetFileDialogChooser([this, path](const FileDialogRequest& r) -> std::optional<QString> {
            requests_.push_back(r);
            return path;
        });
        return path;
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    std::vector<FileDialogRequest> requests_;
};

TEST_F(NoiseFileTest, OutputNoiseWritesTheTextFormForTxtInAnyCaseAndCsvOtherwise) {
    OpenWindow();
    SetResult();
    const QString upper = Answer(QStringLiteral("result.TXT"));
    // A static handler, so it needs no dialog object and works with the window that is open.
    CNoiseTestDlg::OnOutputNoise();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(requests_[0].filter, "Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv||");
    EXPECT_EQ(requests_[0].defaultExtension, "txt");
    EXPECT_TRUE(requests_[0].overwritePrompt);
    EXPECT_EQ(Read(upper), FixtureBytes("noise_result.txt"));

    // Under a comma-decimal locale (Qt's and the C library's), the bytes stay the same.
    const ScopedCommaLocale comma;
    // Qt's default locale is separate from the C library's, which the scoped object switches, and
    // number formatting may go through either. Qt's is put back by hand below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString csv = Answer(QStringLiteral("result.csv"));
    CNoiseTestDlg::OnOutputNoise();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Read(csv), FixtureBytes("noise_result.csv"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(NoiseFileTest, AFileThatCannotBeWrittenIsReportedAndCancelWritesNothing) {
    OpenWindow();
    SetResult();
    // A directory already holds the chosen name, so opening a file there for writing fails on
    // every platform, whatever rights the user has.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.txt")));
    Answer(QStringLiteral("taken.txt"));
    // The hidden "Output Noise.." is bound to the dialog's handler (enabled here to be pressed).
    Button(CConfTabApp::kOutputNoiseButton)->setEnabled(true);
    // click() works on a hidden button but does nothing on a disabled one, hence the enabling
    // before it.
    Button(CConfTabApp::kOutputNoiseButton)->click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Error: Create file failed!");

    boxes_.clear();
    // An empty optional is the chooser's way of saying that the operator cancelled. It is no
    // error, so no box may appear.
    SetFileDialogChooser([](const FileDialogRequest&) -> std::optional<QString> { return std::nullopt; });
    CNoiseTestDlg::OnOutputNoise();
    EXPECT_TRUE(boxes_.empty());
    // Only files are counted, so the directory made above does not disturb the check.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 0);
}

// ---- Seams -------------------------------------------------------------------------------------------

TEST_F(AppPageTest, TheRecordButtonStartsAndStopsTheRecorderByItsCaption) {
    OpenWindow();
    std::vector<int> started;
    int stopped = 0;
    // Replaces the recording the window has installed, so the presses reach only these two
    // functions: one is given the frame count, the other just counts stops.
    App()->SetRecorder({[&](int frames) { started.push_back(frames); }, [&] { ++stopped; }});
    auto* record = Button(CConfTabApp::kRecordButton);
    ASSERT_TRUE(record->isEnabled());
    Click(CConfTabApp::kRecordButton);
    EXPECT_EQ(record->text(), "Stop Record");
    EXPECT_EQ(started, std::vector<int>{200});
    Click(CConfTabApp::kRecordButton);
    EXPECT_EQ(record->text(), "Start Record");
    EXPECT_EQ(stopped, 1);

    // The index is set without the activated signal. That is enough because the page reads both
    // lists when Start is pressed; entry 2 is "300".
    Box(CConfTabApp::kRecordNumList)->setCurrentIndex(2);
    Box(CConfTabApp::kRecordTypeList)->setCurrentIndex(1);
    Click(CConfTabApp::kRecordButton);
    EXPECT_EQ(started, (std::vector<int>{200, 300})) << "\"300\" records 300 frames";
    EXPECT_EQ(App()->RecordTypeSelection(), 1);
    // The recorder reports its own end here, and the caption goes back without a press. Otherwise
    // the next click would ask for a stop of something already over.
    App()->OnRecordEnded();
    EXPECT_EQ(record->text(), "Start Record");
}

TEST_F(AppPageTest, TheHiddenAdcButtonRunsItsDialogWithTheAcquisitionPaused) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    // Drops the delays of the activation, so the empty list below proves that the page does not
    // even pause when there is no dialog to run.
    clock_.clearDelays();
    App()->SetAdcCapture({});
    App()->OnGetAdcData();
    EXPECT_TRUE(clock_.delays().empty()) << "no capture dialog: nothing";

    std::vector<std::uint8_t> stopFlags;
    QWidget* parent = nullptr;
    App()->SetAdcCapture([&](QWidget* p) {
        parent = p;
        // Read from inside the callback, while the dialog would be open, since the flag is put
        // back to 0 before OnGetAdcData returns.
        stopFlags.push_back(Page()->Engine().StopFlag());
    });
    App()->OnGetAdcData();
    EXPECT_EQ(stopFlags, std::vector<std::uint8_t>{1});
    EXPECT_EQ(parent, App());
    // One wait of 1000 ms for the whole run. Resuming afterwards adds none.
    EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{1000});
    EXPECT_EQ(Page()->Engine().StopFlag(), 0) << "put back";
    EXPECT_TRUE(Page()->Engine().IsTicking());
}

TEST_F(AppPageTest, APixelLineAlongTheTopOfThePage) {
    OpenWindow();
    ShowAppTab();
    // Grabs the page as drawn, so the test looks at the pixels themselves and not at style
    // settings.
    const QImage shot = App()->grab().toImage();
    const QRgb dark = App()->palette().color(QPalette::Dark).rgb();
    // Both ends and the middle must be dark in row 0 and not in row 1, so the line has to span the
    // full width and be exactly one pixel high at those points.
    for (const int x : {0, shot.width() / 2, shot.width() - 1}) {
        EXPECT_EQ(shot.pixel(x, 0), dark) << x;
        EXPECT_NE(shot.pixel(x, 1), dark) << x;
    }
}

}  // namespace
}  // namespace rawtest
