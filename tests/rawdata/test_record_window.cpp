// The recording in the configuration window on the simulated board, started and stopped by the
// application page's record button: a one-node recording ends in the profile values, RecordData.CSV
// and the distribution chart; a whole-panel one in the offer of a record text file; a differ
// recording first forms its own base; the end reaches the window even while a deactivation waits for
// the tick. And the chart dialog's "Save Chart".

#include "WaitFor.h"
#include "WindowTestSupport.h"

#include "core/ChipConfProfile.h"
#include "core/LinkGate.h"
#include "platform/AtomicFile.h"
#include "rawdata/record/DistributionChart.h"
#include "rawdata/ui/CConfTabCtrl.h"
#include "rawdata/ui/app/CConfTabApp.h"
#include "rawdata/ui/record/CChartDlg.h"
#include "rawdata/ui/record/RecordCommands.h"
#include "shell/AppPaths.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineSeries>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <string>
#include <vector>

namespace rawtest {
namespace {

using Rows = sim::FramedChip::RawRows;

// What a chart dialog showed before the test closed it.
struct ChartSeen {
    // Each of these is copied while the dialog is still open, since nothing may be read from it
    // once it has been closed. For an empty series points is 0 and firstY is 0.0, so firstY means
    // something only when points is above 0.
    QString title;
    int points = 0;
    double firstY = 0.0;
    double verticalMin = 0.0;
    double verticalMax = 0.0;
};

// Stands in for the operator: message boxes are answered with answer_, a modal chart dialog is
// noted in charts_ and closed, and g_strCurDir points at a temporary directory, so that what a
// test writes can be compared and goes away with the fixture.
class RecordWindowTest : public ConfigWindowTest {
protected:
    void SetUp() override {
        ConfigWindowTest::SetUp();
        ASSERT_TRUE(startDir_.isValid());
        oldCurDir_ = g_strCurDir;
        // Must be set before a test opens the window, as the paths the tests check, such as
        // res/RecordData.CSV, are taken from this directory.
        g_strCurDir = startDir_.path();
        // The handler holds this, so TearDown has to take it away before the fixture dies. Each
        // box adds one entry to boxes_, behind_ and barBehind_, so the same index in the three
        // describes the same box.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back(r.caption + QStringLiteral(": ") + r.text);
            // What the window showed behind the box.
            const CConfigDlg* page = window_ ? Page() : nullptr;
            behind_.push_back(page != nullptr ? page->Shown().statusText : std::string("no window"));
            barBehind_.push_back(page != nullptr && page->Shown().progress.visible);
            // Read when the box opens, not when the handler is set, so a test can change its
            // answer between two recordings.
            return answer_;
        });
        // A chart dialog that opens is looked at and closed.
        QObject::connect(&chartCloser_, &QTimer::timeout, [this] {
            // A modal dialog runs an event loop of its own in which this timer keeps firing.
            // Without it a test that makes a chart open would stay inside that dialog. On most
            // ticks there is no such dialog and nothing is done.
            auto* dlg = qobject_cast<CChartDlg*>(QApplication::activeModalWidget());
            if (dlg == nullptr) {
                return;
            }
            ChartSeen seen;
            seen.title = dlg->ChartView()->chart()->title();
            seen.points = static_cast<int>(dlg->Series()->count());
            seen.firstY = seen.points > 0 ? dlg->Series()->at(0).y() : 0.0;
            seen.verticalMin = dlg->VerticalAxis()->min();
            seen.verticalMax = dlg->VerticalAxis()->max();
            charts_.push_back(seen);
            // Comes last: it ends the dialog's event loop, and the values have to be in charts_ by
            // then, because the tests wait for charts_ to grow.
            dlg->reject();
        });
        chartCloser_.start(1);
    }
    // The timer and the handlers go first, while what they refer to in the fixture is still alive.
    // File choosers set by the tests capture local variables that are already gone here, so they
    // may only be dropped, not called.
    void TearDown() override {
        chartCloser_.stop();
        SetMessageBoxHandler({});
        SetFileDialogChooser({});
        g_strCurDir = oldCurDir_;
        ConfigWindowTest::TearDown();
    }

    // Needs an open window. The cast gives null when the page at that tab is of another type, and
    // the helpers below use the result unchecked.
    CConfTabApp* App() const {
        return qobject_cast<CConfTabApp*>(Page()->TabControl()->Page(CConfTabApp::kTabItem));
    }
    QComboBox* Box(int id) const { return qobject_cast<QComboBox*>(App()->Control(id)); }
    QPushButton* RecordButton() const {
        return qobject_cast<QPushButton*>(App()->Control(CConfTabApp::kRecordButton));
    }
    void ClickRecord() { QTest::mouseClick(RecordButton(), Qt::LeftButton); }
    void CheckMeasurement() {
        auto* check = qobject_cast<QCheckBox*>(App()->Control(CConfTabApp::kMeasurementCheck));
        // The click goes 4 pixels from the left edge, on the box itself. The middle of a wide
        // check box can lie beyond its label, where Qt does not take the click.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(check->isChecked());
    }
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the helper emits it as well for code that listens to that signal.
    static void Pick(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The plain auto return type drops references, so the caller gets a value of its own and not a
    // view into the engine's state after WithState has returned.
    template <typename F>
    auto State(F f) const {
        return Page()->Engine().WithState([&](const RawDataState& s) { return f(s); });
    }

    // Frames of the window's 15 x 10 panel reading level, node (tx, rx) (from 0) reading
    // nodeValue(frame index).
    static std::vector<Rows> NodeFrames(int n, std::uint16_t level, int tx, int rx,
                                        const std::function<std::uint16_t(int)>& nodeValue) {
        std::vector<Rows> frames;
        for (int f = 0; f < n; ++f) {
            Rows rows(15, std::vector<std::uint16_t>(10, level));
            // Indexed by Tx first, then Rx. Nothing checks the range: tx has to be 0 to 14 and rx
            // 0 to 9.
            rows[static_cast<std::size_t>(tx)][static_cast<std::size_t>(rx)] = nodeValue(f);
            frames.push_back(rows);
        }
        return frames;
    }

    QString CsvPath() const { return startDir_.filePath(QStringLiteral("res/RecordData.CSV")); }
    // A missing file and an empty one both give an empty array, so a test that needs the file to
    // be absent asks QFile::exists instead.
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Builds the expected text of RecordData.CSV: each value padded with blanks to six characters,
    // then a comma, with a line end after every tenth value. 7000 becomes "7000  ,", and 37 values
    // make three full lines and seven values with no line end.
    static std::string Csv(int n, const std::function<int(int)>& value) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            std::string v = std::to_string(value(i));
            // The larger of the two sizes pads a short value but never cuts one longer than six
            // characters.
            v.resize(std::max<std::size_t>(v.size(), 6), ' ');
            out += v + ",";
            if ((i + 1) % 10 == 0) {
                out += "\r\n";
            }
        }
        return out;
    }

    QTemporaryDir startDir_;
    QString oldCurDir_;
    QTimer chartCloser_;
    std::vector<QString> boxes_;
    std::vector<std::string> behind_;
    std::vector<bool> barBehind_;
    std::vector<ChartSeen> charts_;
    // The reply for every message box. OK suits the plain reports; a test that expects the save
    // question sets Yes or No first.
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

TEST_F(RecordWindowTest, ANodeRecordingWritesItsKeysAndCsvAndOpensTheChart) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    CheckMeasurement();
    // List indexes count from 0, the chart title from 1: index 2 here and 4 below are stored as 2
    // and 4 and appear as "Tx: 3, Rx: 5".
    Pick(Box(CConfTabApp::kNodeTxList), 2);
    Pick(Box(CConfTabApp::kNodeRxList), 4);
    Box(CConfTabApp::kRecordNumList)->setCurrentIndex(0);  // "100"
    // One frame more than is recorded: 100 frames fill the recording and the tick after them ends
    // it. The last frame reads 7100 and must not reach the file, whose values stop at 7099.
    Chip()->queueRawFrames(
        NodeFrames(101, 8000, 2, 4, [](int f) { return static_cast<std::uint16_t>(7000 + f); }));

    ClickRecord();
    EXPECT_EQ(RecordButton()->text(), "Stop Record");
    EXPECT_EQ(Page()->Shown().statusText, "Record raw data...");
    EXPECT_EQ(Fire(50), 50);
    // The operator picks another length while it runs: the recording keeps its own.
    Box(CConfTabApp::kRecordNumList)->setCurrentIndex(49);
    EXPECT_EQ(Fire(51), 51);
    // The chart opens from the window's event loop after the last tick, so the checks wait for it.
    // By then the file and the profile values have been written.
    ASSERT_TRUE(shelltest::waitUntil([&] { return !charts_.empty(); }));

    EXPECT_EQ(RecordButton()->text(), "Start Record");
    EXPECT_EQ(ReadChipConfInt(chipconf::kTxNode, -1), 2);
    EXPECT_EQ(ReadChipConfInt(chipconf::kRxNode, -1), 4);
    EXPECT_EQ(ReadChipConfInt("RecordNum", -1), 100);
    EXPECT_EQ(ReadChipConfInt("RecordType", -1), 0);
    const QByteArray csv = Read(CsvPath());
    EXPECT_EQ(csv.toStdString(), Csv(100, [](int i) { return 7000 + i; }));
    EXPECT_EQ(csv.count("\r\n"), 10) << "10 lines of 10";
    EXPECT_TRUE(csv.startsWith("7000  ,7001  ,"));

    ASSERT_EQ(charts_.size(), 1u);
    EXPECT_EQ(charts_[0].title, "The Distribution of RawData (Node: Tx: 3, Rx: 5)");
    EXPECT_EQ(charts_[0].points, 100);
    EXPECT_DOUBLE_EQ(charts_[0].firstY, 7000.0);
    // The axis leaves one percent beyond the smallest and the largest value: 7000 * 0.99 = 6930
    // and 7099 * 1.01 = 7169.99.
    EXPECT_DOUBLE_EQ(charts_[0].verticalMin, 7000 * 0.99);
    EXPECT_DOUBLE_EQ(charts_[0].verticalMax, 7099 * 1.01);
    EXPECT_EQ(Page()->Shown().statusText, "");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(RecordWindowTest, StoppedAt37TheKeysAndCsvHoldThe37FramesRecorded) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    CheckMeasurement();
    Pick(Box(CConfTabApp::kNodeTxList), 0);
    Pick(Box(CConfTabApp::kNodeRxList), 0);
    Box(CConfTabApp::kRecordTypeList)->setCurrentIndex(0);
    // Exactly 37 frames are enough here, as the second click ends the recording and no further
    // tick is needed.
    Chip()->queueRawFrames(
        NodeFrames(37, 8000, 0, 0, [](int f) { return static_cast<std::uint16_t>(8100 + f); }));
    ClickRecord();
    EXPECT_EQ(Fire(37), 37);
    ClickRecord();
    EXPECT_EQ(RecordButton()->text(), "Start Record");
    ASSERT_TRUE(shelltest::waitUntil([&] { return !charts_.empty(); }));
    EXPECT_EQ(ReadChipConfInt("RecordNum", -1), 37);
    const QByteArray csv = Read(CsvPath());
    EXPECT_EQ(csv.toStdString(), Csv(37, [](int i) { return 8100 + i; }));
    // 37 values are three lines of ten and a rest of seven.
    EXPECT_EQ(csv.count("\r\n"), 3);
    EXPECT_FALSE(csv.endsWith("\r\n")) << "7 values without a line end";
    EXPECT_EQ(charts_[0].points, 37);
    EXPECT_FALSE(State([](const RawDataState& s) { return s.recording; }));
}

// The measurement box stays unchecked in this test, which is what makes the recording cover the
// whole panel and end in the question instead of a chart.
TEST_F(RecordWindowTest, AWholePanelRecordingIsSavedOnYesWithProgressAndNothingOnNo) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    std::vector<FileDialogRequest> requests;
    const QString path = startDir_.filePath(QStringLiteral("panel.txt"));
    SetFileDialogChooser([&](const FileDialogRequest& r) -> std::optional<QString> {
        requests.push_back(r);
        return path;
    });

    answer_ = QMessageBox::No;
    // A standing frame rather than a queue: every scan of this test reads 8000 at all nodes,
    // however many recordings follow.
    Chip()->setRawFrame(Rows(15, std::vector<std::uint16_t>(10, 8000)));
    Box(CConfTabApp::kRecordNumList)->setCurrentIndex(0);
    ClickRecord();
    // The window has shown the hundred frames, as at the acquisition's pace, when the tick after
    // them ends the recording.
    EXPECT_EQ(Fire(100), 100);
    // The hundredth frame alone does not end the recording; this further tick does, and it brings
    // up the question.
    EXPECT_EQ(Fire(), 1);
    ASSERT_TRUE(shelltest::waitUntil([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_, std::vector<QString>{"Conf Dlg: Record is completed, do you want to save data?"});
    // The question stands over the recording's end, not over "Record raw data..." and its bar.
    EXPECT_EQ(behind_, std::vector<std::string>{""});
    EXPECT_EQ(barBehind_, std::vector<bool>{false});
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(RecordButton()->text(), "Start Record");
    EXPECT_TRUE(QDir(startDir_.path()).entryList(QDir::Files).isEmpty()) << "nothing written";
    EXPECT_TRUE(charts_.empty());

    // Emptied so that the count of 1 further down proves that the successful save added no box
    // beyond the question.
    boxes_.clear();
    answer_ = QMessageBox::Yes;
    ClickRecord();
    EXPECT_EQ(Fire(101), 101);
    ASSERT_TRUE(shelltest::waitUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].filter, "Text files (*.txt)|*.txt||");
    EXPECT_EQ(requests[0].defaultExtension, "txt");
    EXPECT_TRUE(requests[0].overwritePrompt);
    // The file is written apart from the ticks, so it may be read only after this wait. The status
    // text is then cleared through the event loop, hence the second wait.
    Page()->Recording().WaitForSave();
    ASSERT_TRUE(shelltest::waitUntil([&] { return Page()->Shown().statusText.empty(); }));
    EXPECT_FALSE(Page()->Shown().progress.visible);
    const QByteArray text = Read(path);
    EXPECT_TRUE(text.startsWith("==================================   Record Raw Data "));
    EXPECT_TRUE(text.contains("Chip Ver: KR3x04\r\nUsed Tx: 15 \r\nUsed Rx: 10 \r\n\r\n"));
    // One line for each Tx in each frame: 100 frames * 15 lines = 1500.
    EXPECT_EQ(text.count("8000  8000  8000  8000  8000  8000  8000  8000  8000  8000  \r\n"), 1500);
    EXPECT_TRUE(text.endsWith(" (Frame:100)\r\n\r\n"));
    EXPECT_EQ(boxes_.size(), 1u);

    // A name that cannot be written is reported; nothing else changes.
    boxes_.clear();
    // A directory that already has the chosen name makes creating the file fail on any platform,
    // without touching permissions.
    ASSERT_TRUE(QDir(startDir_.path()).mkdir(QStringLiteral("taken.txt")));
    SetFileDialogChooser([&](const FileDialogRequest&) -> std::optional<QString> {
        return startDir_.filePath(QStringLiteral("taken.txt"));
    });
    ClickRecord();
    EXPECT_EQ(Fire(101), 101);
    // Two boxes are expected: the save question, answered Yes, and then the report of the failure.
    ASSERT_TRUE(shelltest::waitUntil([&] { return boxes_.size() == 2; }));
    EXPECT_EQ(boxes_[1], "Error: Create file failed!");
    EXPECT_EQ(Page()->Shown().statusText, "");
}

TEST_F(RecordWindowTest, ADifferRecordingFormsAFreshBaseFirstAndStartsOnlyWithOne) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    CheckMeasurement();
    Pick(Box(CConfTabApp::kNodeTxList), 1);
    Pick(Box(CConfTabApp::kNodeRxList), 1);
    Box(CConfTabApp::kRecordTypeList)->setCurrentIndex(1);
    Box(CConfTabApp::kRecordNumList)->setCurrentIndex(0);
    // Eight frames for the base, then the recorded ones 5 above it at the node.
    std::vector<Rows> frames = NodeFrames(8, 8000, 1, 1, [](int) { return std::uint16_t{8000}; });
    for (const Rows& r :
         NodeFrames(101, 8000, 1, 1, [](int f) { return static_cast<std::uint16_t>(8005 + f % 3); })) {
        frames.push_back(r);
    }
    Chip()->queueRawFrames(frames);
    // Cleared just before the click, so that the first delay found afterwards belongs to the start
    // of this recording.
    clock_.clearDelays();
    const int scansBefore = Chip()->scansStarted();
    ClickRecord();
    // No tick has been fired since the click, so these eight scans were made inside the click
    // itself. The 101 ticks further down are then all left for the recording.
    EXPECT_EQ(Chip()->scansStarted() - scansBefore, 8) << "the base from 8 frames, at once";
    ASSERT_FALSE(clock_.delays().empty());
    EXPECT_EQ(clock_.delays().front(), 500) << "the acquisition paused first";
    EXPECT_TRUE(State([](const RawDataState& s) { return s.basePresent && s.recording; }));
    EXPECT_EQ(Page()->Engine().StopFlag(), 0);
    EXPECT_EQ(Page()->Shown().statusText, "Record Differ data...");
    EXPECT_EQ(Fire(101), 101);
    ASSERT_TRUE(shelltest::waitUntil([&] { return !charts_.empty(); }));
    EXPECT_EQ(Read(CsvPath()).toStdString(), Csv(100, [](int i) { return 5 + i % 3; }));
    EXPECT_EQ(ReadChipConfInt("RecordType", -1), 1);
    EXPECT_EQ(charts_[0].title, "The Distribution of Differ Value (Node: Tx: 2, Rx: 2)");
    // The differ values run from 5 to 7, and the axis leaves far more room than for raw data: 5 *
    // 0.5 = 2.5 and 7 * 1.5 = 10.5.
    EXPECT_DOUBLE_EQ(charts_[0].verticalMin, 2.5);
    EXPECT_DOUBLE_EQ(charts_[0].verticalMax, 10.5);

    // A chip whose scans never end gives no base: no recording, the button back.
    Chip()->setScanPolls(std::nullopt);
    ClickRecord();
    // The base of the recording before must be gone too: a failed attempt may not leave an old
    // base that looks fresh.
    EXPECT_FALSE(State([](const RawDataState& s) { return s.recording || s.basePresent; }));
    EXPECT_EQ(RecordButton()->text(), "Start Record");
    EXPECT_EQ(Page()->Shown().statusText, "");
}

TEST_F(RecordWindowTest, ARecordingThatCannotStartGivesTheButtonBack) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    CheckMeasurement();
    // Index 14 is the last Tx of the 15 and still valid when it is picked. The change to 10 that
    // follows puts it out of range before the click.
    Pick(Box(CConfTabApp::kNodeTxList), 14);
    {
        // The panel values are changed only while this lease is held. The block ends it before the
        // click, so the recording does not start in the middle of a change.
        const GateLease change = TheLinkGate().BeginRecordsChange();
        g_PanelConf.nTxNum = 10;
    }
    ClickRecord();
    Settle();
    EXPECT_FALSE(State([](const RawDataState& s) { return s.recording; }));
    EXPECT_EQ(RecordButton()->text(), "Start Record");
    EXPECT_EQ(StatusText(), "Invalid Parameter!");
    EXPECT_TRUE(boxes_.empty());

    // A buffer that cannot be had.
    {
        const GateLease change = TheLinkGate().BeginRecordsChange();
        g_PanelConf.nTxNum = 15;
    }
    std::vector<std::size_t> asked;
    // A second command object on the same engine and page, whose allocator notes the count it is
    // asked for and returns null.
    RecordCommands failing(Page()->Engine(), Page(), {}, [&](std::size_t count) {
        asked.push_back(count);
        return std::unique_ptr<std::int32_t[]>();
    });
    Box(CConfTabApp::kRecordNumList)->setCurrentIndex(49);
    // StartRecord is called directly here, without the click that would change the text. Setting
    // it by hand lets the last check show that the failure path puts it back.
    RecordButton()->setText(QStringLiteral("Stop Record"));
    failing.StartRecord(5000);
    // One request for the whole recording, 5000 frames * 15 * 10 = 750000 values, although the
    // measurement box is still checked.
    EXPECT_EQ(asked, std::vector<std::size_t>{5000u * 15u * 10u});
    EXPECT_EQ(boxes_, std::vector<QString>{"Conf: Allocate memory failed!"});
    EXPECT_FALSE(State([](const RawDataState& s) { return s.recording; }));
    EXPECT_EQ(RecordButton()->text(), "Start Record");
}

// The file and the values that describe it go together: a RecordData.CSV that cannot take its
// place leaves the old file and the values that describe it, and no chart opens.
TEST_F(RecordWindowTest, ANodeRecordingWhoseFileCannotBeWrittenLeavesTheOldFileAndItsValues) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    ASSERT_TRUE(QDir(startDir_.path()).mkpath(QStringLiteral("res")));
    {
        // The inner block closes the file before the recording tries to replace it.
        QFile old(CsvPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("1234  ,");
    }
    // Both values differ from what this recording would store, 5 frames of type 0, so a write that
    // should not happen would show.
    WriteChipConfInt(kRecordNumKey, 1);
    WriteChipConfInt(kRecordTypeKey, 1);
    CheckMeasurement();
    Pick(Box(CConfTabApp::kNodeTxList), 0);
    Pick(Box(CConfTabApp::kNodeRxList), 0);
    Box(CConfTabApp::kRecordTypeList)->setCurrentIndex(0);
    Chip()->queueRawFrames(NodeFrames(5, 8000, 0, 0, [](int) { return std::uint16_t{8100}; }));
    // Lets everything succeed up to the rename onto the final name, which then fails as if the
    // disk were full. The old file can survive only if the new one is first written under another
    // name.
    platform::test_hooks::failRenameOnto(QFile::encodeName(CsvPath()).toStdString(), ENOSPC);
    ClickRecord();
    EXPECT_EQ(Fire(5), 5);
    ClickRecord();
    // The hook outlives the test unless it is taken back, so this comes before the checks, and
    // later writes to that path are not affected.
    platform::test_hooks::failRenameOnto({}, 0);
    Settle();

    EXPECT_EQ(boxes_, std::vector<QString>{"Error: Create file failed!"});
    EXPECT_EQ(Read(CsvPath()), "1234  ,");
    EXPECT_EQ(ReadChipConfInt(kRecordNumKey, -1), 1);
    EXPECT_EQ(ReadChipConfInt(kRecordTypeKey, -1), 1);
    EXPECT_TRUE(charts_.empty());
    EXPECT_EQ(RecordButton()->text(), "Start Record");
}

TEST_F(RecordWindowTest, TheEndReachesTheWindowWhileADeactivationWaitsForTheTick) {
    // Ticks come from a running timer here instead of Fire, so the recording can advance while the
    // test thread waits.
    OpenWindow(QSize(1200, 800), /*periodicTimer=*/true);
    CheckMeasurement();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    // The GUI thread does not run its events until the deactivation has returned: the tick that
    // completes the recording must not need it.
    Page()->StartRecord(2);
    // This wait must not run GUI events, otherwise the end could be delivered before the
    // deactivation and the case would not be tested.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !State([](const RawDataState& s) { return s.recording; }); }, std::chrono::seconds(10)));
    SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
    EXPECT_FALSE(Page()->Engine().IsTicking());
    // Only now do the GUI events run, and the end of the recording, held back until here, opens
    // its chart although the ticking has stopped.
    ASSERT_TRUE(shelltest::waitUntil([&] { return !charts_.empty(); }));
    EXPECT_EQ(ReadChipConfInt("RecordNum", -1), 2);
    EXPECT_EQ(RecordButton()->text(), "Start Record");

    // A recording under way when the window is deactivated ends without writing anything.
    QFile::remove(CsvPath());
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    ClickRecord();
    ASSERT_TRUE(State([](const RawDataState& s) { return s.recording; }));
    SendPageMessage(Page(), WM_PAGE_DEACTIVATE);
    Settle();
    EXPECT_FALSE(State([](const RawDataState& s) { return s.recording; }));
    EXPECT_EQ(RecordButton()->text(), "Start Record");
    EXPECT_EQ(Page()->Shown().statusText, "");
    EXPECT_FALSE(QFile::exists(CsvPath()));
    // The one chart is that of the first recording; the one cut short added none.
    EXPECT_EQ(charts_.size(), 1u);
}

TEST_F(RecordWindowTest, NoiseResultsOutliveRecordingsAndGoWhenATabReappliesTheUsedCounts) {
    OpenWindow();
    SendPageMessage(Page(), WM_PAGE_ACTIVATE);
    QTabBar* strip = Page()->TabControl()->TabBar();
    const auto chooseTab = [&](int item) {
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(item).center());
        Settle();
    };
    chooseTab(CConfTabApp::kTabItem);
    // A noise test of two frames: node (1, 1) reads 7998 and 8002 (noise 2.00), the rest 8000.
    Chip()->queueRawFrames(NodeFrames(3, 8000, 0, 0, [](int f) { return f == 0 ? 7998 : 8002; }));
    Page()->Engine().WithState([](RawDataState& s) { s.noiseFrameCount = 2; });
    Page()->RunNoiseTest();
    EXPECT_EQ(Fire(3), 3);
    // Settles first, so that a pending update reaches the model. Column 1 of row 0 shows the
    // figure held in noise[0][0].
    const auto noiseShown = [this] {
        Settle();
        return Page()->NoiseModel().index(0, 1).data(Qt::DisplayRole).toString().toStdString();
    };
    ASSERT_TRUE(State([](const RawDataState& s) { return s.noiseDone; }));
    ASSERT_EQ(noiseShown(), "2.00");

    // A node recording of raw data, then one of differ data (with its own fresh base).
    CheckMeasurement();
    Box(CConfTabApp::kRecordNumList)->setCurrentIndex(0);
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type == 0 ? "after a raw recording" : "after a differ recording");
        Box(CConfTabApp::kRecordTypeList)->setCurrentIndex(type);
        // The differ pass takes eight more frames for its base, scanned during the click, so 8 +
        // 101 = 109 are queued while both passes fire 101 ticks.
        Chip()->queueRawFrames(NodeFrames(type == 0 ? 101 : 109, 8000, 1, 1,
                                          [](int f) { return static_cast<std::uint16_t>(8000 + f % 5); }));
        // charts_ grows across the two passes, so each waits for one more than it found instead of
        // for a list that is not empty.
        const std::size_t charts = charts_.size();
        ClickRecord();
        EXPECT_EQ(Fire(101), 101);
        ASSERT_TRUE(shelltest::waitUntil([&] { return charts_.size() == charts + 1; }));
        EXPECT_EQ(State([](const RawDataState& s) { return s.noise[0][0]; }), 2.0f);
        EXPECT_EQ(noiseShown(), "2.00");
    }

    // Choosing an M-Cap tab applies the used counts again, which clears the matrices, the noise
    // results among them: the figures of the whole test go with its nodes.
    ASSERT_GT(State([](const RawDataState& s) { return s.noiseMax; }), 0.0f);
    chooseTab(0);
    EXPECT_EQ(State([](const RawDataState& s) { return s.noise[0][0]; }), 0.0f);
    EXPECT_EQ(noiseShown(), "0.00");
    EXPECT_FALSE(State([](const RawDataState& s) { return s.noiseDone; }));
    EXPECT_EQ(State([](const RawDataState& s) { return s.noiseMax + s.noiseAvg + s.noiseMin; }), 0.0f);
}

// ---- The chart dialog ------------------------------------------------------------------------------

class ChartDialogTest : public RecordWindowTest {
protected:
    void SetUp() override {
        RecordWindowTest::SetUp();
        chartCloser_.stop();
    }
};

TEST_F(ChartDialogTest, SaveChartWritesTheClipboardPictureAsABmpAndReportsWhatFails) {
    rawdata::DistributionChart chart = rawdata::SetupChart({2, 4, 100, 0});
    rawdata::LoadChartData(chart, std::string("7000  ,7100  ,7050  ,"), 0);
    CChartDlg dlg(chart);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "RawData or Differ Distribution Chart");
    EXPECT_EQ(dlg.Series()->count(), 3);
    EXPECT_DOUBLE_EQ(dlg.VerticalAxis()->max(), 7100 * 1.01);

    std::vector<FileDialogRequest> requests;
    // The chooser captures this by reference, so the new name assigned further down changes its
    // reply without setting it again.
    QString answer = startDir_.filePath(QStringLiteral("chart.bmp"));
    SetFileDialogChooser([&](const FileDialogRequest& r) -> std::optional<QString> {
        requests.push_back(r);
        return answer;
    });
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.Control(CChartDlg::kSaveChartButton)), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter, "BMP File(*.bmp)|*.bmp|| ");
    EXPECT_EQ(requests[0].defaultExtension, "bmp");
    EXPECT_TRUE(requests[0].overwritePrompt);
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull()) << "the picture stays on the clipboard";

    const QByteArray bmp = Read(answer);
    // A BMP begins with a 14-byte file header and a 40-byte info header. Stopping here when there
    // are fewer than 54 bytes keeps the reads below inside the array.
    ASSERT_GE(bmp.size(), 54);
    // Joins four bytes, lowest first, as BMP stores its numbers. The step through uint8_t matters
    // where char is signed: a byte 0x80 would otherwise widen to 0xFFFFFF80 and spoil the upper
    // bytes.
    const auto u32 = [&](int at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp[at + 3])) << 24;
    };
    const QSize size = dlg.ChartView()->grab().size();
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(u32(2), static_cast<std::uint32_t>(bmp.size()));
    EXPECT_EQ(u32(10), 54u) << "a 32-bit screen: no colour table";
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), static_cast<std::uint32_t>(size.width()));
    EXPECT_EQ(u32(22), static_cast<std::uint32_t>(size.height()));
    // The bit depth takes only 16 bits; the mask removes the field that follows it in the same
    // four bytes.
    EXPECT_EQ(u32(28) & 0xFFFF, 32u);
    // The width is rounded up to a multiple of 8 pixels, at 32 bytes for each eight: a width of
    // 401 counts as 408 and gives 1632 bytes for each row.
    EXPECT_EQ(u32(34), static_cast<std::uint32_t>((size.width() + 7) / 8 * 32 * size.height()));
    EXPECT_EQ(u32(46), 0u);
    EXPECT_TRUE(boxes_.empty());

    // A name that cannot be written, then a clipboard emptied meanwhile, then a cancel.
    ASSERT_TRUE(QDir(startDir_.path()).mkdir(QStringLiteral("taken.bmp")));
    answer = startDir_.filePath(QStringLiteral("taken.bmp"));
    dlg.OnSaveChart();
    EXPECT_EQ(boxes_, std::vector<QString>{"Error: Create file failed!"});
    SetFileDialogChooser([&](const FileDialogRequest&) -> std::optional<QString> {
        // Emptied while the name is being chosen. The picture was put on the clipboard before the
        // question and is read back after it, so the save finds nothing there.
        QGuiApplication::clipboard()->clear();
        return startDir_.filePath(QStringLiteral("none.bmp"));
    });
    dlg.OnSaveChart();
    ASSERT_EQ(boxes_.size(), 2u);
    // Only the text is compared; the caption in front of it is left open.
    EXPECT_TRUE(boxes_[1].endsWith(": CF_BITMAP   not   available "));
    EXPECT_FALSE(QFile::exists(startDir_.filePath(QStringLiteral("none.bmp"))));
    // An empty optional is a cancelled dialog. It must end the save without a box, so the count
    // stays at 2.
    SetFileDialogChooser([](const FileDialogRequest&) -> std::optional<QString> { return std::nullopt; });
    dlg.OnSaveChart();
    EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(ChartDialogTest, AMissingCsvShowsTheTitleAndTenEmptyRows) {
    OpenWindow();
    WriteChipConfInt("RecordType", 1);
    // Queued before the message is sent, because sending it opens the modal dialog and returns
    // only after that has closed. The lambda runs inside the dialog's loop, and its reject lets
    // the test go on.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CChartDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->ChartView()->chart()->title(),
                  "The Distribution of Differ Value (Node: Tx: 1, Rx: 1)");
        EXPECT_EQ(dlg->Series()->count(), 0);
        // Ten rows of ten values give 100 even with no data, and the vertical range falls back to
        // -10 to 50 as there is no smallest or largest value to derive it from.
        EXPECT_DOUBLE_EQ(dlg->HorizontalAxis()->max(), 100.0);
        EXPECT_DOUBLE_EQ(dlg->VerticalAxis()->min(), -10.0);
        EXPECT_DOUBLE_EQ(dlg->VerticalAxis()->max(), 50.0);
        dlg->reject();
    });
    SendPageMessage(Page(), WM_SHOW_CHART);
}

}  // namespace
}  // namespace rawtest
