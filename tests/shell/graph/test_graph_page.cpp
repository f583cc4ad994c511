/*
 * Tests the graph page through its messages, controls and menu handlers. Reports are built as
 * packets and handed to the page by Send; the tests then look at the traces, the packet list, the
 * labels and lamps, and the log files that result. The repaint timer and the statistics thread
 * work on their own, so their results are awaited with waitUntil, while time for the statistics
 * moves only when a test advances the virtual clock. The fixture answers the page's questions from
 * answerYes_ and fileName_, which OpenGraph resets, so a test sets them after opening the page.
 */
#include "../RepaintWatch.h"
#include "../ShellTestSupport.h"

#include "core/CommStatusText.h"
#include "core/MapTouchPoint.h"
#include "core/ProfileKeys.h"
#include "shell/graph/CGraphDlg.h"
#include "shell/graph/GraphLayout.h"
#include "shell/widgets/CStatusButton.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using shelltest::waitUntil;

constexpr unsigned kGraphTemplate = 132;

// The page, with the statuses it would show kept instead.
class ObservedGraphDlg : public CGraphDlg {
public:
    std::vector<int> statuses;

protected:
    void OnCommStatus(CommStatus status) override { statuses.push_back(status); }
};

struct ChipPoint {
    std::uint32_t x;
    std::uint32_t y;
};

// A report in report order: the points in slots 0, 1, ...
TouchPacket OrderPacket(std::vector<ChipPoint> points) {
    // The raw part carries only the five header bytes, with the number of points in the fourth,
    // while the frame is filled directly without decoding. A report of one point is therefore
    // listed as "0xaa 0xaa 0x00 0x01 0x00 ", whatever its coordinates are.
    TouchPacket packet{};
    packet.raw.length = 5;
    packet.raw.bytes[0] = packet.raw.bytes[1] = 0xAA;
    packet.raw.bytes[3] = static_cast<std::uint8_t>(points.size());
    packet.frame = TouchFrame();
    packet.frame.count = static_cast<std::uint8_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        packet.frame.position[i] = {points[i].x, points[i].y};
    }
    return packet;
}

// A report as the chip sends it, decoded by the protocol object as the touch read does.
TouchPacket RawPacket(std::vector<std::uint8_t> bytes) {
    TouchPacket packet{};
    packet.raw.length = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), packet.raw.bytes);
    std::string text;
    // One byte prints as five characters, such as "0xaa ", and the terminating null makes six, so
    // the token fits.
    char token[8];
    for (std::uint8_t b : bytes) {
        std::snprintf(token, sizeof token, "0x%02x ", b);
        text += token;
    }
    packet.frame = TouchFrame();
    // The decoder takes a line of text, so the bytes are first written out in the "0xaa " form. It
    // fills the frame that was just set to its start values.
    g_pComm[0]->ParsePacketLine(text, &packet.frame);
    return packet;
}

// The reports of the golden logs: a touch, two points of which one lifts, no point, and a report
// whose check failed.
struct GoldenReport {
    std::vector<std::uint8_t> bytes;
    CommStatus status;
};
// The fourth byte is the number of points: 1, 2, 0 and 1. The last report is one byte shorter than
// the others, 12 instead of 13, and goes in with status 1. The golden files hold one line for each
// of these reports in this order, so a change here needs new golden files.
const std::vector<GoldenReport> kGoldenReports = {
    {{0xAA, 0xAA, 0x00, 0x01, 0x00, 0x8D, 0x23, 0x04, 0x56, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
    {{0xAA, 0xAA, 0x00, 0x02, 0x00, 0x81, 0x2C, 0x14, 0x9A, 0x45, 0x10, 0x00, 0x20}, 0},
    {{0xAA, 0xAA, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
    {{0xAA, 0xAA, 0x00, 0x01, 0x00, 0x8D, 0x23, 0x04, 0x56, 0xFF, 0xFF, 0xFF}, 1},
};

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Golden(const char* name) {
    const QByteArray data = ReadFile(QStringLiteral(SHELL_FIXTURES "/graph/%1").arg(QLatin1String(name)));
    // Without this check a golden file that is missing would read as empty and would match a log
    // that is wrongly empty.
    EXPECT_FALSE(data.isEmpty()) << name;
    return data;
}

// The first n lines of text, line ends included.
QByteArray FirstLines(const QByteArray& text, int n) {
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        // For "a\nb\n" and n = 2, end goes to 2 and then to 4. The text must have at least n line
        // ends: where none is left, indexOf gives -1, end becomes 0 and the search starts again
        // from the top.
        end = text.indexOf('\n', end) + 1;
    }
    return text.left(end);
}

// Descriptors of this process open on path.
int OpenDescriptors(const QString& path) {
    // The links in /proc hold resolved paths, so symbolic links in the path are resolved before
    // comparing. The weak form also accepts a file that does not exist yet.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path.toStdString());
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // A descriptor can close between the listing and this read, for instance in another
        // thread. The error code turns that into an entry that is not counted instead of an
        // exception.
        const auto link = std::filesystem::read_symlink(entry.path(), error);
        n += !error && link == target ? 1 : 0;
    }
    return n;
}

class GraphPageTest : public shelltest::ShellTest {
protected:
    // The base class has to run first: it redirects the settings to this test's own folder, and
    // only then may the profile be cleared.
    void SetUp() override {
        ShellTest::SetUp();
        Profile()->clear();
        // A tick of 0 means "none" to the statistics; real ticks never are.
        clock_.advanceMs(100000);
        g_PanelConf.nMaxPoints = 2;
        host_ = std::make_unique<QWidget>();
        host_->resize(1000, 640);
        ASSERT_TRUE(dir_.isValid());
    }

    void TearDown() override {
        // The page is a child of the host widget, which deletes its children. The page is owned by
        // page_ as well, so it has to be gone before the host is.
        CloseGraph();
        host_.reset();
        ShellTest::TearDown();
    }

    // A new object is made for each use. QSettings objects for the same file share their values
    // within a process, so a value the page has written is seen here at once.
    static std::unique_ptr<QSettings> Profile() {
        return std::make_unique<QSettings>(QLatin1String(kProfileOrganization),
                                           QCoreApplication::applicationName());
    }

    // The panel record is set before this call where a test needs other values. Opening again in a
    // loop starts with answerYes_ false and no file name, but the profile keeps what the previous
    // page stored when it was destroyed.
    void OpenGraph() {
        page_ = std::make_unique<ObservedGraphDlg>();
        page_->Create(kGraphTemplate, host_.get());
        page_->setGeometry(0, 0, 1000, 640);
        page_->show();
        host_->show();
        answerYes_ = false;
        fileName_.clear();
        page_->m_askYesNo = [this](const QString& text, const QString& caption) {
            // Questions pile up over all pages of one test, so the tests look at the last one.
            questions_.push_back(caption + ": " + text);
            return answerYes_;
        };
        page_->m_askSaveFileName = [this] { return fileName_; };
    }

    void CloseGraph() {
        // Closing twice does nothing the second time. Many tests close the page themselves, and
        // TearDown then calls this again.
        if (page_) {
            page_->DestroyWindow();
            page_.reset();
        }
    }

    void Send(const TouchPacket& packet, CommStatus status = 0) {
        // The message carries only the packet's address. This is a direct call, so a temporary
        // passed by the test lives until the page has handled the report.
        page_->HandlePageMessage(WM_TOUCH_PACKET, reinterpret_cast<std::uintptr_t>(&packet), status);
    }

    template <typename T>
    T* Ctrl(int id) const {
        // The result is null when the control is of another type than T.
        return qobject_cast<T*>(page_->Control(id));
    }

    QString TempFile(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    // Lets the statistics thread look at everything the page holds now, at the present time.
    void LetStatisticsLook() {
        // Time stands still between a test's clock steps, so the thread must have looked at one
        // moment before the test moves on to the next. Otherwise it could miss a gap between two
        // reports.
        ASSERT_TRUE(waitUntil([&] { return page_->StatisticsSettled(); }));
    }

    GraphPoint Mapped(ChipPoint p) const {
        std::int32_t x = 0;
        std::int32_t y = 0;
        // Trace points are relative to the drawing area, so the target area starts at 0,0 and
        // takes only its size from DrawRect.
        MapTouchPoint(g_PanelConf, p.x, p.y,
                      TouchArea{0, 0, page_->DrawRect().width(), page_->DrawRect().height()}, x, y);
        return {x, y};
    }

    std::unique_ptr<QWidget> host_;
    std::unique_ptr<ObservedGraphDlg> page_;
    QTemporaryDir dir_;
    bool answerYes_ = false;
    QString fileName_;
    std::vector<QString> questions_;
};

// --- Profile -------------------------------------------------------------------------------------

TEST_F(GraphPageTest, ProfileValuesAreReadAtStartAndWrittenAtDestroy) {
    const struct {
        const char* name;
        bool stored;
        const char* times;
        const char* lineDis;
        const char* linearityDis;
        bool multiPoints;
        bool once;
        int columns;
    } cases[] = {
        {"stored values", true, "7", "11", "13", true, true, 64},
        {"nothing stored: defaults", false, "5", "9", "9", false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile()->clear();
        if (c.stored) {
            auto profile = Profile();
            profile->setValue("ChipConf/TestLineTimes", 7);
            profile->setValue("ChipConf/TestLineDis", 11);
            profile->setValue("ChipConf/TestLinerityDis", 13);
            // These two keys are stored inverted: 0 means that the box is checked. With
            // AnalyzeData it is the other way round, where 1 selects the list with 64 columns.
            profile->setValue("ChipConf/MultiPoints", 0);
            profile->setValue("ChipConf/GraphMode", 0);
            profile->setValue("ChipConf/AnalyzeData", 1);
        }
        OpenGraph();
        EXPECT_EQ(Ctrl<QLineEdit>(1076)->text(), c.times);
        EXPECT_EQ(Ctrl<QLineEdit>(1130)->text(), c.lineDis);
        EXPECT_EQ(Ctrl<QLineEdit>(1132)->text(), c.linearityDis);
        EXPECT_EQ(Ctrl<QCheckBox>(1091)->isChecked(), c.multiPoints);
        EXPECT_EQ(Ctrl<QCheckBox>(1092)->isChecked(), c.once);
        EXPECT_EQ(Ctrl<QTableView>(1051)->model()->columnCount(), c.columns);
        EXPECT_EQ(page_->MenuCommand(32777)->isChecked(), c.columns == 64);

        // Edits, boxes and the list layout changed on the page...
        Ctrl<QLineEdit>(1076)->setText("25");
        Ctrl<QLineEdit>(1076)->setText("");     // empty: unchanged
        Ctrl<QLineEdit>(1076)->setText("abc");  // not a number: unchanged
        // Leading blanks are skipped and reading stops at the first character that is no digit, so
        // " 12px" is stored as 12. The sign of "-3" is kept.
        Ctrl<QLineEdit>(1130)->setText(" 12px");
        Ctrl<QLineEdit>(1132)->setText("-3");
        Ctrl<QCheckBox>(1091)->click();
        Ctrl<QCheckBox>(1092)->click();
        page_->OnChangeList();
        CloseGraph();

        // ... are what the profile holds afterwards, under the same keys.
        auto profile = Profile();
        EXPECT_EQ(profile->value("ChipConf/TestLineTimes").toInt(), 25);
        EXPECT_EQ(profile->value("ChipConf/TestLineDis").toInt(), 12);
        EXPECT_EQ(profile->value("ChipConf/TestLinerityDis").toInt(), -3);
        // The click above turned the box over before the page closed. A box checked at the start
        // is now clear and stored as 1, and a clear one is now checked and stored as 0. The list
        // layout was switched too, so 64 columns at the start leave 0 in AnalyzeData.
        EXPECT_EQ(profile->value("ChipConf/MultiPoints").toInt(), c.multiPoints ? 1 : 0);
        EXPECT_EQ(profile->value("ChipConf/GraphMode").toInt(), c.once ? 1 : 0);
        EXPECT_EQ(profile->value("ChipConf/AnalyzeData").toInt(), c.columns == 64 ? 0 : 1);
    }
}

// --- Statistics thread ---------------------------------------------------------------------------

TEST_F(GraphPageTest, DeactivationAndDestructionJoinTheStatisticsThread) {
    // A thread's start is awaited, but its end is checked at once: deactivation and destruction
    // have to join the thread before they return.
    OpenGraph();
    EXPECT_EQ(page_->RunningStatisticsThreads(), 0) << "nothing runs before the first activation";
    page_->HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return page_->RunningStatisticsThreads() == 1; }));

    page_->HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    // The new thread may not count as running yet, so both 0 and 1 are right here. A count of 2
    // would mean that the earlier thread was not joined.
    EXPECT_LE(page_->RunningStatisticsThreads(), 1) << "the earlier thread has ended before a new one starts";
    ASSERT_TRUE(waitUntil([&] { return page_->RunningStatisticsThreads() == 1; }));

    page_->HandlePageMessage(WM_PAGE_DEACTIVATE, 0, 0);
    EXPECT_EQ(page_->RunningStatisticsThreads(), 0) << "ended when deactivation returns";

    page_->HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return page_->RunningStatisticsThreads() == 1; }));
    page_->DestroyWindow();
    EXPECT_EQ(page_->RunningStatisticsThreads(), 0) << "ended when the page's window is destroyed";
}

TEST_F(GraphPageTest, LampsAndStatisticsTextFollowTheStrokes) {
    OpenGraph();
    page_->HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    auto* lampLine = Ctrl<CStatusButton>(1103);
    auto* lampLinearity = Ctrl<CStatusButton>(1127);
    auto* text = Ctrl<QLabel>(1257);
    ASSERT_EQ(lampLine->m_nState, 1);
    ASSERT_EQ(lampLinearity->m_nState, 1);

    Send(OrderPacket({{100, 100}}));
    // The thread has to see the first report at its own time. Seven milliseconds later it can then
    // find the gap, 7 against the default limit of 5, while the touch is still going on.
    LetStatisticsLook();
    clock_.advanceMs(7);  // 7 ms without a report, with a limit of 5
    LetStatisticsLook();
    clock_.advanceMs(3);
    // This report comes 7 + 3 = 10 ms after the first one. It is the single interval measured, so
    // the shortest, longest and average time and the total are all 10, and Num is 1.
    Send(OrderPacket({{100, 100}}));
    LetStatisticsLook();
    EXPECT_EQ(lampLine->m_nState, 1) << "no verdict while the touch goes on";
    // A report without points ends the touch, and only then is the failed line test shown on the
    // lamp.
    Send(OrderPacket({}));

    EXPECT_TRUE(waitUntil([&] { return lampLine->m_nState == 0; })) << "line test failed at the touch's end";
    // The text's line breaks (a lone CR, then CR LF) shown as lines, every line whole.
    EXPECT_TRUE(waitUntil([&] {
        return text->text() == "Min Time: 10 \nMax Time: 10 \nAvg Time: 10 \nNum: 1 Total: 10";
    })) << text->text().toStdString();
    EXPECT_LE(text->sizeHint().width(), text->width());
    EXPECT_LE(text->sizeHint().height(), text->height());
    EXPECT_EQ(lampLinearity->m_nState, 1);

    clock_.advanceMs(1001);
    EXPECT_TRUE(waitUntil([&] { return lampLine->m_nState == 1; })) << "green a second after the last report";
}

TEST_F(GraphPageTest, ATickDrawsTheAreaOnlyAfterTracesGrewAndTheListTakesTheReportsTogether) {
    OpenGraph();
    shelltest::RepaintWatch watch(*page_, [this] { return page_->DrawRect(); });
    page_->HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    // Showing and activating the page paint the area as well. Two ticks let those paints pass
    // before the counting starts.
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 2; }));

    watch.Reset();
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 3; }));
    EXPECT_EQ(watch.Paints(), 0) << "no report, nothing drawn again";

    Send(OrderPacket({{100, 100}}));
    Send(OrderPacket({{120, 110}}));
    // On an active page rows are added by the repaint tick. On a page never activated, as in many
    // tests below, the row is in the list as soon as Send returns.
    EXPECT_EQ(page_->PacketList().RowCount(), 0) << "the rows wait for the tick";
    watch.Reset();
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 1 && watch.Paints() >= 1; }));
    EXPECT_EQ(page_->PacketList().RowCount(), 2);
    // Further ticks pass so that a second paint, if one was wrongly asked for, would be counted.
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 4; }));
    EXPECT_EQ(watch.Paints(), 1) << "drawn once for both reports";

    // A setting the area is drawn with is drawn at the next tick.
    watch.Reset();
    Ctrl<QCheckBox>(1093)->click();
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 1 && watch.Paints() >= 1; })) << "the grid";

    // Deactivation follows at once with no events run in between, so no tick can have taken this
    // row into the list.
    Send(OrderPacket({{140, 120}}));
    page_->HandlePageMessage(WM_PAGE_DEACTIVATE, 0, 0);
    EXPECT_EQ(page_->PacketList().RowCount(), 3) << "a row still waiting goes in when the page stops";
}

TEST_F(GraphPageTest, EveryCaptionOfTheControlsColumnIsShownWhole) {
    // The page area of the main window at its first size, and a narrower one.
    for (const QSize size : {QSize(1028, 548), QSize(860, 548)}) {
        SCOPED_TRACE(size.width());
        OpenGraph();
        page_->setGeometry(QRect(QPoint(), size));
        QCoreApplication::processEvents();
        for (QWidget* w : page_->findChildren<QWidget*>()) {
            // Only check boxes and labels with text that are shown on the page are measured. A
            // caption is cut off when its size hint is wider than the control.
            if (!w->isVisibleTo(page_.get()) ||
                !(qobject_cast<QCheckBox*>(w) ||
                  (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty()))) {
                continue;
            }
            EXPECT_LE(w->sizeHint().width(), w->width()) << w->property("ctrlId").toInt();
        }
        CloseGraph();
    }
}

// --- Reports, traces and the packet list --------------------------------------------------------

TEST_F(GraphPageTest, StrokesAccumulateWithBreaksOrOnlyTheLatestIsKept) {
    for (bool once : {false, true}) {
        SCOPED_TRACE(once ? "Once checked" : "Once clear");
        OpenGraph();
        if (once) {
            Ctrl<QCheckBox>(1092)->click();
        }
        // With Once clear, trace 0 holds a, b, a break for the empty report, and c. With Once
        // checked, the touch that begins with c empties the traces first, so c stands alone.
        const ChipPoint a{100, 100}, b{120, 110}, c{300, 400};
        Send(OrderPacket({a}));
        Send(OrderPacket({b}));
        Send(OrderPacket({}));
        Send(OrderPacket({c}));

        const GraphTrace& trace0 = page_->Traces()[0];
        std::vector<GraphPoint> points(trace0.points.begin(), trace0.points.begin() + trace0.count);
        if (once) {
            EXPECT_EQ(points, (std::vector<GraphPoint>{Mapped(c)})) << "a new touch empties the traces";
        } else {
            EXPECT_EQ(points, (std::vector<GraphPoint>{Mapped(a), Mapped(b), GraphPoint{}, Mapped(c)}));
        }
        // An empty slot is recorded as a break, report by report.
        const GraphTrace& trace1 = page_->Traces()[1];
        // The second slot is empty in each of the four reports, so trace 1 gets four breaks, or
        // just one when the last touch has emptied the traces.
        EXPECT_EQ(trace1.count, once ? 1u : 4u);
        EXPECT_TRUE(IsGraphBreak(trace1.points[0]));
        CloseGraph();
    }
}

TEST_F(GraphPageTest, NoMoreThanElevenTracesWhateverThePanelRecordSays) {
    // The panel record claims far more points than the page has traces, so the page must limit the
    // number itself when it records and when it paints.
    g_PanelConf.nMaxPoints = 200;
    OpenGraph();
    std::vector<ChipPoint> points(11, ChipPoint{50, 60});
    Send(OrderPacket(points));
    for (int t = 0; t < kGraphPointTraces; ++t) {
        EXPECT_EQ(page_->Traces()[t].count, 1u) << "trace " << t;
    }
    page_->grab();  // paints every trace without reading past the eleventh
    EXPECT_EQ(page_->PacketList().RowCount(), 1);
}

TEST_F(GraphPageTest, FailedReportIsListedAndShownButLeavesTheTraces) {
    OpenGraph();
    TouchPacket packet = OrderPacket({{100, 100}});
    Send(packet, 9);
    EXPECT_EQ(page_->PacketList().RowCount(), 1);
    EXPECT_EQ(page_->PacketList().Cells(0)[0], "0xaa 0xaa 0x00 0x01 0x00 ");
    EXPECT_EQ(page_->Traces()[0].count, 0u);
    // The status does not arrive within Send but through the event queue, so it has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return !page_->statuses.empty(); })) << "the status is posted to the page";
    EXPECT_EQ(CommStatusText(page_->statuses.back()), "No Device!");

    Send(packet, 0);
    ASSERT_TRUE(waitUntil([&] { return page_->statuses.size() == 2; }));
    EXPECT_EQ(page_->statuses.back(), 0) << "a good report shows its status too";
}

TEST_F(GraphPageTest, FirstPointLabelOnlyInTouchIdMode) {
    for (bool byId : {true, false}) {
        SCOPED_TRACE(byId ? "touch-ID mode" : "report-order mode");
        g_PanelConf.bPointId = byId ? 1 : 0;
        OpenGraph();
        auto* label = Ctrl<QLabel>(1003);
        TouchPacket packet = OrderPacket({{0x12C, 0x49A}});
        packet.frame.event[0] = kEventContact;
        Send(packet);
        EXPECT_EQ(label->isVisibleTo(page_.get()), byId);
        if (byId) {
            // The label shows the coordinates as reported, not mapped to the drawing area: 0x12C
            // is 300 and 0x49A is 1178.
            EXPECT_EQ(label->text(), "(Point1[X:300, Y:1178])");
            EXPECT_EQ(label->geometry(),
                      GraphLabelRect(page_->DrawRect(), false, page_->screen()->geometry().width(),
                                     label->sizeHint()));
        }
        Send(OrderPacket({}));
        EXPECT_FALSE(label->isVisibleTo(page_.get()));
        EXPECT_EQ(label->text(), "");
        CloseGraph();
    }
}

TEST_F(GraphPageTest, WhileThePageRepaintsTheFirstPointsLabelChangesAtTheTick) {
    g_PanelConf.bPointId = 1;
    OpenGraph();
    shelltest::RepaintWatch watch(*page_, [this] { return page_->DrawRect(); });
    auto* label = Ctrl<QLabel>(1003);
    page_->HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 1; }));

    // Both reports arrive before a tick can run, so the label skips the first one and shows 0x130,
    // which is 304.
    for (const std::uint32_t x : {0x12Cu, 0x130u}) {
        TouchPacket packet = OrderPacket({{x, 0x49A}});
        packet.frame.event[0] = kEventContact;
        Send(packet);
    }
    EXPECT_FALSE(label->isVisibleTo(page_.get())) << "the label waits for the tick";
    watch.Reset();
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 1; }));
    EXPECT_TRUE(label->isVisibleTo(page_.get()));
    EXPECT_EQ(label->text(), "(Point1[X:304, Y:1178])") << "the last report's point";

    // The empty report should hide the label, but that waits for the tick too, so the label is
    // still visible until the page stops.
    Send(OrderPacket({}));
    EXPECT_TRUE(label->isVisibleTo(page_.get()));
    page_->HandlePageMessage(WM_PAGE_DEACTIVATE, 0, 0);
    EXPECT_FALSE(label->isVisibleTo(page_.get())) << "a change still waiting is made when the page stops";
}

TEST_F(GraphPageTest, ListMenuClearsPausesAndChangesTheLayout) {
    OpenGraph();
    Send(OrderPacket({{100, 100}}));
    ASSERT_EQ(page_->PacketList().RowCount(), 1);

    // This handler switches the pause on and off. Going into the pause empties the list and the
    // traces; after that, reports reach only the traces until the next call.
    page_->OnCloseDataPacket();
    EXPECT_TRUE(page_->MenuCommand(32778)->isChecked());
    EXPECT_EQ(page_->PacketList().RowCount(), 0) << "pausing clears the list";
    EXPECT_EQ(page_->Traces()[0].count, 0u) << "and the traces";
    Send(OrderPacket({{100, 100}}));
    EXPECT_EQ(page_->PacketList().RowCount(), 0) << "paused";
    EXPECT_EQ(page_->Traces()[0].count, 1u) << "the traces go on";
    page_->OnCloseDataPacket();
    EXPECT_FALSE(page_->MenuCommand(32778)->isChecked());
    Send(OrderPacket({{100, 100}}));
    EXPECT_EQ(page_->PacketList().RowCount(), 1);

    page_->OnChangeList();
    EXPECT_TRUE(page_->MenuCommand(32777)->isChecked());
    EXPECT_EQ(page_->PacketList().RowCount(), 0);
    EXPECT_EQ(Ctrl<QTableView>(1051)->model()->columnCount(), 64);
    EXPECT_EQ(Ctrl<QTableView>(1051)->columnWidth(0), 36);
    page_->OnChangeList();
    EXPECT_EQ(Ctrl<QTableView>(1051)->model()->columnCount(), 2);
    EXPECT_EQ(Ctrl<QTableView>(1051)->columnWidth(0), 1200);
    EXPECT_EQ(Ctrl<QTableView>(1051)->columnWidth(1), 150);

    Send(OrderPacket({{100, 100}}));
    page_->OnClearList();
    EXPECT_EQ(page_->PacketList().RowCount(), 0);
    EXPECT_EQ(page_->Traces()[0].count, 0u);
}

// --- Logs ----------------------------------------------------------------------------------------

TEST_F(GraphPageTest, SaveLogWritesTheListAsPacketsOrCoordinates) {
    g_PanelConf.bPointId = 1;
    const struct {
        const char* name;
        bool byteColumns;
        bool coordinates;
        const char* golden;
    } cases[] = {
        {"packets", false, false, "list-packets.log"},
        {"coordinates", false, true, "list-coordinates.log"},
        {"packets from the 64-column layout", true, false, "list-packets-64.log"},
        {"coordinates rebuilt from the 64 columns", true, true, "list-coordinates.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenGraph();
        // The layout is switched before the reports go in, because switching empties the list.
        if (c.byteColumns) {
            page_->OnChangeList();
        }
        for (const GoldenReport& report : kGoldenReports) {
            Send(RawPacket(report.bytes), report.status);
        }
        answerYes_ = c.coordinates;
        fileName_ = TempFile(c.golden);
        page_->OnSaveLog();
        EXPECT_EQ(ReadFile(fileName_), Golden(c.golden));
        ASSERT_FALSE(questions_.empty());
        EXPECT_EQ(
            questions_.back(),
            "Select: To convert into point coordinates?\r\nSelect Yes, will save as point coordinates;\r\n"
            "Select No, will save as data packet.");
        CloseGraph();
    }
}

TEST_F(GraphPageTest, SaveLogCancelledOrUnwritableWritesNothing) {
    OpenGraph();
    Send(OrderPacket({{1, 2}}));
    fileName_.clear();
    page_->OnSaveLog();
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());

    // Opening a file does not create its folder, so this save has to fail at opening and leave
    // nothing behind.
    fileName_ = TempFile("missing-folder/list.log");
    page_->OnSaveLog();
    EXPECT_FALSE(QFile::exists(fileName_));
}

TEST_F(GraphPageTest, ReportLogWritesAndFlushesEveryReportAsItArrives) {
    g_PanelConf.bPointId = 1;
    for (bool coordinates : {false, true}) {
        const char* golden = coordinates ? "report-coordinates.log" : "report-packets.log";
        SCOPED_TRACE(golden);
        OpenGraph();
        answerYes_ = coordinates;
        fileName_ = TempFile(golden);
        QFile::remove(fileName_);
        {
            // The block closes the old file before the page opens it, so its text is on disk by
            // then and must disappear when logging starts.
            QFile old(fileName_);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older log\n");
        }
        Ctrl<QCheckBox>(1101)->click();
        ASSERT_TRUE(page_->IsLogging());
        EXPECT_EQ(questions_.back(),
                  "Select: Save as point coordinates?\r\nSelect Yes, will save as point coordinates;\r\n"
                  "Select No, will save as data packet.");
        EXPECT_EQ(ReadFile(fileName_), "") << "opened emptied";
        const QByteArray expected = Golden(golden);
        for (std::size_t i = 0; i < kGoldenReports.size(); ++i) {
            Send(RawPacket(kGoldenReports[i].bytes), kGoldenReports[i].status);
            // The page still has the log open here, so the line can be read back only if it was
            // flushed. After report i the file holds exactly the first i + 1 lines, the failed
            // report's line among them.
            EXPECT_EQ(ReadFile(fileName_), FirstLines(expected, static_cast<int>(i + 1)))
                << "on disk as soon as the report is in, report " << i;
        }
        CloseGraph();
    }
}

TEST_F(GraphPageTest, ReportLogIsClosedWhenUncheckedReopenedOrDestroyed) {
    OpenGraph();
    auto* box = Ctrl<QCheckBox>(1101);
    const QString first = TempFile("first.log");
    const QString second = TempFile("second.log");

    fileName_ = first;
    box->click();
    ASSERT_EQ(OpenDescriptors(first), 1);
    Send(OrderPacket({{1, 2}}));
    box->click();
    EXPECT_FALSE(page_->IsLogging());
    EXPECT_EQ(OpenDescriptors(first), 0) << "closed when unchecked";
    Send(OrderPacket({{1, 2}}));
    EXPECT_EQ(ReadFile(first), "0xaa 0xaa 0x00 0x01 0x00 \n") << "nothing written after unchecking";

    box->click();
    ASSERT_EQ(OpenDescriptors(first), 1);
    fileName_ = second;
    // The handler is called directly because a click would clear the box, which is still checked.
    page_->OnAutoSaveLog();  // checked again (a repeated click notification) with another file
    EXPECT_EQ(OpenDescriptors(first), 0) << "the earlier log is closed when another is opened";
    EXPECT_EQ(OpenDescriptors(second), 1);

    CloseGraph();
    EXPECT_EQ(OpenDescriptors(second), 0) << "closed when the page is destroyed";
}

TEST_F(GraphPageTest, ReportLogThatCannotStartLeavesTheBoxClear) {
    const struct {
        const char* name;
        bool cancel;
    } cases[] = {{"file dialog cancelled", true}, {"file cannot be opened", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenGraph();
        fileName_ = c.cancel ? QString() : TempFile("missing-folder/report.log");
        // The click itself checks the box, so the page has to clear it again when no log was
        // started.
        Ctrl<QCheckBox>(1101)->click();
        EXPECT_FALSE(Ctrl<QCheckBox>(1101)->isChecked());
        EXPECT_FALSE(page_->IsLogging());
        CloseGraph();
    }
}

// --- Layout and full screen ----------------------------------------------------------------------

TEST_F(GraphPageTest, RedrawCutsTheAreaAndResetsWhenItTakesEverything) {
    OpenGraph();
    // Wide enough for the controls' captions in a fifth of the width: the area is the other 960.
    page_->setGeometry(0, 0, 1200, 640);
    const double ratio = GraphPanelRatio(g_PanelConf);
    // A fifth of the 1200 pixels goes to the controls, which leaves 960, and the cut takes 100 of
    // the height of 640, which leaves 540.
    page_->OnRedrawChange(100);
    EXPECT_EQ(page_->DrawRect(), GraphDrawRect(QRect(0, 0, 960, 540), ratio, false));

    Ctrl<QComboBox>(1078)->setCurrentIndex(700);
    // A cut of 700 would leave no height at all, so the page goes back to entry 0 and uses the
    // full 640 again.
    page_->OnRedrawChange(700);  // not smaller than the client height of 640
    EXPECT_EQ(page_->RedrawY(), 0);
    EXPECT_EQ(Ctrl<QComboBox>(1078)->currentIndex(), 0);
    EXPECT_EQ(page_->DrawRect(), GraphDrawRect(QRect(0, 0, 960, 640), ratio, false));
}

TEST_F(GraphPageTest, ResizingEmptiesTheTracesAndStartsABlackPicture) {
    OpenGraph();
    Send(OrderPacket({{100, 100}}));
    Send(OrderPacket({{300, 400}}));
    // grab paints the page at once, so the picture exists without waiting for a paint event.
    // Resizing drops it, and the next grab below creates it anew at the new size.
    page_->grab();
    ASSERT_FALSE(page_->TracePicture().isNull());
    page_->resize(900, 600);
    EXPECT_EQ(page_->Traces()[0].count, 0u);
    EXPECT_TRUE(page_->TracePicture().isNull());
    page_->grab();
    const QImage& picture = page_->TracePicture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), page_->DrawRect().size());
    // Every seventh pixel in both directions is enough to find an old stroke or an unfilled area.
    // The value compared is opaque black.
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7) {
            ASSERT_EQ(picture.pixel(x, y), 0xFF000000) << x << "," << y;
        }
    }
}

TEST_F(GraphPageTest, OnlyTheFirstTraceIsDrawnUnlessMultiPointsIsChecked) {
    g_PanelConf.nScreenMode = 1;
    OpenGraph();
    // Painting comes first so that the picture includes the latest reports. Only pixels of exactly
    // the given colour are counted.
    const auto colourCount = [&](QRgb colour) {
        page_->grab();
        const QImage& picture = page_->TracePicture();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                n += picture.pixel(x, y) == colour ? 1 : 0;
            }
        }
        return n;
    };
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "Multi Points checked" : "Multi Points clear");
        if (multi) {
            Ctrl<QCheckBox>(1091)->click();
            // The traces of the first round are emptied, so both rounds start at 0 and find two
            // points in trace 1.
            page_->OnClearList();
        }
        // The two strokes run at different x positions, 50 and 250, so they do not cover each
        // other and each colour can be counted separately.
        Send(OrderPacket({{50, 100}, {250, 100}}));
        Send(OrderPacket({{50, 300}, {250, 300}}));
        EXPECT_EQ(page_->Traces()[1].count, 2u) << "recorded either way";
        EXPECT_GT(colourCount(0xFF0000FF), 10) << "trace 0";
        EXPECT_EQ(colourCount(0xFF00FF00) > 10, multi) << "trace 1";
    }
}

TEST_F(GraphPageTest, FullScreenCoversTheScreenUntilLeft) {
    // Each way of leaving has to end in the same state, so all three run through the same checks.
    const struct {
        const char* name;
        std::function<void(CGraphDlg&)> leave;
    } cases[] = {
        {"Escape", [](CGraphDlg& page) { QTest::keyClick(&page, Qt::Key_Escape); }},
        {"double-click", [](CGraphDlg& page) { QTest::mouseDClick(&page, Qt::LeftButton); }},
        {"box cleared", [](CGraphDlg& page) { qobject_cast<QCheckBox*>(page.Control(1100))->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenGraph();
        // The geometry within the host is kept here, since leaving full screen has to restore
        // exactly this place and size.
        const QRect normal = page_->geometry();
        Ctrl<QCheckBox>(1100)->click();
        ASSERT_TRUE(page_->IsFullScreen());
        // In full screen the page is a window of its own. Leaving must make it a child of the host
        // again, which is checked below.
        EXPECT_TRUE(page_->isWindow());
        const QRect screen = page_->screen()->geometry();
        EXPECT_EQ(page_->geometry(), screen);
        // The drawing area is given in the page's own coordinates, so it is computed from 0,0 even
        // if the screen's geometry begins elsewhere.
        EXPECT_EQ(page_->DrawRect(),
                  GraphDrawRect(QRect(QPoint(), screen.size()), GraphPanelRatio(g_PanelConf), true));
        EXPECT_FALSE(page_->Control(1051)->isVisibleTo(page_.get()));
        EXPECT_FALSE(page_->Control(1012)->isVisibleTo(page_.get()));

        c.leave(*page_);
        EXPECT_FALSE(page_->IsFullScreen());
        EXPECT_FALSE(Ctrl<QCheckBox>(1100)->isChecked());
        EXPECT_EQ(page_->parentWidget(), host_.get());
        EXPECT_EQ(page_->geometry(), normal);
        EXPECT_TRUE(page_->Control(1051)->isVisibleTo(page_.get()));
        EXPECT_TRUE(page_->Control(1012)->isVisibleTo(page_.get()));
        EXPECT_FALSE(page_->Control(1002)->isVisibleTo(page_.get()));
        CloseGraph();
    }
}

}  // namespace
