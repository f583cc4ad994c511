// The road of a touch on the simulated board: the board opened and configured at start and on
// arrival, closed or reopened on removal; touch-ready reports read by the touch read thread and
// handed to the page on show with their status; the USB panel path; and a shutdown that never
// waits on a blocked thread.

#include "MainWindowTestSupport.h"
#include "WaitFor.h"

#include "app/WorkbenchPages.h"
#include "core/LinkGate.h"
#include "core/ProtocolIndex.h"
#include "core/ReadEnable.h"
#include "protocol/CComm_Win7.h"
#include "shell/SharedEvents.h"
#include "shell/ShowStatus.h"
#include "shell/points/CPointsDlg.h"
#include "shell/points/GestureDefs.h"
#include "shell/points/GestureListModel.h"
#include "shell/touch/TouchReadThread.h"
#include "sim/Report.h"
#include "sim/SimWorld.h"
#include "sim/chips/FramedChip.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace shelltest {
namespace {

// A protocol object whose touch reads follow a script: each read takes the next step; with no
// step left a read fails with 12 and is counted as idle.
class ScriptedComm : public CComm_Win7 {
public:
    struct Step {
        CommStatus status = 0;
        std::uint32_t x = 0;
        bool throws = false;
    };

    void Script(std::vector<Step> steps) {
        std::lock_guard lock(m_mutex);
        m_steps.assign(steps.begin(), steps.end());
    }
    std::size_t StepsLeft() const {
        std::lock_guard lock(m_mutex);
        return m_steps.size();
    }
    int IdleReads() const {
        std::lock_guard lock(m_mutex);
        return m_idleReads;
    }

    CommStatus ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) override {
        std::lock_guard lock(m_mutex);
        if (m_steps.empty()) {
            ++m_idleReads;
            return comm_status::kCommError;
        }
        const Step step = m_steps.front();
        m_steps.pop_front();
        if (step.throws) {
            throw std::runtime_error("the bus went away");
        }
        ResetTouchFrame(frame);
        frame->count = 1;
        frame->position[0] = {step.x, 1};
        raw->length = 1;
        raw->bytes[0] = static_cast<std::uint8_t>(step.x);
        return step.status;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<Step> m_steps;
    int m_idleReads = 0;
};

// The board's command that sets its LEDs.
constexpr std::uint8_t kLedCommand = 0x17;

// Waits without handling the GUI thread's events, as a GUI thread that is busy elsewhere does.
bool waitWithoutEvents(const std::function<bool()>& pred, std::chrono::milliseconds bound = 5s) {
    return testsupport::waitFor(pred, bound);
}

class TouchRoadTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateSharedEvents();
        ASSERT_TRUE(defsDir_.isValid());
        SetGestureDefPath(defsDir_.filePath(QStringLiteral("GestureDef.dat")));
        board_ = sim::world().board(0);
        board_->detachAll();
        chip_ = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
        board_->attachI2c(0x70, chip_);
    }
    void TearDown() override {
        window_.reset();
        CloseSharedEvents();
        SetGestureDefPath({});
        MainWindowTest::TearDown();
    }

    QString statusText() const { return static_cast<QLabel*>(element("sbTxt"))->text().trimmed(); }
    bool statusIsError() const { return static_cast<QLabel*>(element("sbTxt"))->font().bold(); }

    ScriptedComm* scriptProtocol(int index) {
        auto comm = std::make_unique<ScriptedComm>();
        ScriptedComm* raw = comm.get();
        g_pComm[static_cast<std::size_t>(index)] = std::move(comm);
        return raw;
    }

    int touches() const { return static_cast<int>(std::count(log_.begin(), log_.end(), "touch CConfigDlg")); }

    void touchReady() { board_->sendInput(sim::makeTouchReady()); }

    // The thread reads once as soon as the board is open (a chip may hold a report from before);
    // returns once that read has been handed over and the thread waits for the board again.
    void settleLinkRead() {
        ASSERT_TRUE(waitUntil([&] {
            const TouchReadThread* thread = window_->ReadThread();
            return !thread->LinkReadPending() &&
                   thread->CurrentPhase() == TouchReadThread::Phase::WaitingForTouch;
        }));
        QCoreApplication::processEvents();
    }

    QTemporaryDir defsDir_;
    std::shared_ptr<sim::SimBoard> board_;
    std::shared_ptr<sim::FramedChip> chip_;
};

TEST_F(TouchRoadTest, ArrivalOpensTheBoardAndGivesItTheLinkSettings) {
    const struct {
        const char* name;
        std::uint8_t iface, clock, address, spiMode, readMode;
        sim::BoardSettings board;  // the fields checked below
        std::uint8_t ifaceBack;
    } cases[] = {
        {"I2C",
         0,
         2,
         0x5C,
         0xFF,
         0,
         {.interface = 0, .slaveAddress = 0x5C, .i2cClock = 2, .touchMode = 0},
         0},
        {"SPI", 1, 3, 0x70, 2, 1, {.interface = 1, .spiClock = 3, .spiMode = 2, .touchMode = 1}, 1},
        {"USB panel, sent as I2C",
         2,
         1,
         0x70,
         0xFF,
         1,
         {.interface = 0, .slaveAddress = 0x70, .i2cClock = 1, .touchMode = 1},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        sim::world().clear();
        openWindow();
        EXPECT_EQ(statusText(), QStringLiteral("No Device"));
        EXPECT_TRUE(statusIsError());
        EXPECT_EQ(g_LinkConf.bOpened, 0);
        EXPECT_EQ(g_LinkConf.hDevice, 0xFFFFFFFFu);

        g_LinkConf.nInterface = c.iface;
        g_LinkConf.nClock = c.clock;
        g_LinkConf.nSlaveAddr = c.address;
        g_LinkConf.nSpiMode = c.spiMode;
        g_LinkConf.nReadMode = c.readMode;
        const std::uint64_t arrivals = TheLinkGate().ArrivalCount();

        auto board = sim::world().addBoard({.firmwareMajor = 4, .firmwareMinor = 7});
        ASSERT_TRUE(waitUntil([&] {
            return board->leds() == std::array<std::uint8_t, 3>{0xFF, 0, 0};
        })) << "the LEDs are set last";
        EXPECT_EQ(statusText(), QStringLiteral("Device connect"));
        EXPECT_FALSE(statusIsError());
        EXPECT_EQ(TheLinkGate().ArrivalCount(), arrivals + 1) << "a flow waiting for the board is released";

        const sim::BoardSettings got = board->settings();
        EXPECT_EQ(got.interface, c.board.interface);
        EXPECT_EQ(got.touchMode, c.board.touchMode);
        if (c.board.interface == 0) {
            EXPECT_EQ(got.i2cClock, c.board.i2cClock);
            EXPECT_EQ(got.slaveAddress, c.board.slaveAddress);
        } else {
            EXPECT_EQ(got.spiClock, c.board.spiClock);
            EXPECT_EQ(got.spiMode, c.board.spiMode);
        }

        // What the board reports is what the link record and every protocol object now hold.
        EXPECT_EQ(g_LinkConf.bOpened, 1);
        EXPECT_EQ(g_LinkConf.nInterface, c.ifaceBack);
        EXPECT_EQ(g_LinkConf.nClock, c.clock);
        EXPECT_EQ(g_LinkConf.nReadMode, c.readMode);
        EXPECT_EQ(g_LinkConf.nFwMajor, 4);
        EXPECT_EQ(g_LinkConf.nFwMinor, 7);
        ASSERT_NE(g_LinkConf.hDevice, 0u);
        for (const auto& comm : g_pComm) {
            EXPECT_EQ(comm->m_hDevice, g_LinkConf.hDevice);
            EXPECT_EQ(comm->m_nInterface, c.ifaceBack);
        }
    }
}

TEST_F(TouchRoadTest, RemovalClosesWhenNoBoardIsLeftAndReopensWhileOneRemains) {
    std::shared_ptr<sim::SimBoard> second;
    std::shared_ptr<sim::SimUsbPanel> panel;
    const struct {
        const char* name;
        std::function<void()> before;
        std::function<void()> leave;
        bool opened;
        const char* status;
        std::uint8_t fwMajor;
    } cases[] = {
        {"the last board leaves", [] {}, [&] { sim::world().remove(board_); }, false, "No Device.", 0},
        {"the open board leaves while another stays",
         [&] { second = sim::world().addBoard({.firmwareMajor = 4, .firmwareMinor = 7}); },
         [&] { sim::world().remove(board_); }, true, "Device connect", 4},
        {"another HID device leaves while the board stays", [&] { panel = sim::world().addPanel(); },
         [&] { sim::world().remove(panel); }, true, "Device connect", 0x82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        sim::world().reset();
        board_ = sim::world().board(0);
        openWindow();
        ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
        const std::uint64_t arrivalsAtStart = TheLinkGate().ArrivalCount();
        c.before();
        // A device added before the removal arrives first.
        ASSERT_TRUE(waitUntil([&] {
            return statusText() == "Device connect" &&
                   TheLinkGate().ArrivalCount() == arrivalsAtStart + (second || panel ? 1 : 0);
        }));
        QCoreApplication::processEvents();
        g_LinkConf.nSlaveAddr = 0x5C;
        const std::uint64_t arrivals = TheLinkGate().ArrivalCount();
        ShowStatus(0, "before");
        if (second) {
            second->clearLog();
        }

        c.leave();
        ASSERT_TRUE(waitUntil([&] { return statusText() == QLatin1String(c.status); }));
        EXPECT_EQ(statusIsError(), !c.opened);
        EXPECT_EQ(g_LinkConf.bOpened, c.opened ? 1 : 0);
        EXPECT_EQ(g_LinkConf.nFwMajor, c.fwMajor);
        // A removal is no arrival, even when a board is left and opened again.
        EXPECT_EQ(TheLinkGate().ArrivalCount(), arrivals);
        if (c.opened) {
            EXPECT_NE(g_LinkConf.hDevice, 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(g_LinkConf.hDevice, 0xFFFFFFFFu);
            EXPECT_EQ(g_LinkConf.nFwMinor, 0);
            for (const auto& comm : g_pComm) {
                EXPECT_EQ(comm->m_hDevice, 0u) << "no object keeps the closed device";
            }
        }
    }
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->settings().slaveAddress, 0x5C) << "the remaining board was given the link settings";
    const auto requests = second->log().reports(sim::LogEntry::Kind::Request);
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const sim::Report& r) {
        return r[4] == kLedCommand;
    })) << "a reopen after removal sets no LEDs";
}

TEST_F(TouchRoadTest, TouchReadyReportsReachThePointsPageAsPacketsWithTheirStatus) {
    g_PanelConf.bPointId = 1;
    g_PanelConf.nScreenMode = 1;
    window_ = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
    window_->Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
    settleLinkRead();
    window_->OnToolbarCommand(1001);
    auto* points = qobject_cast<CPointsDlg*>(window_->CurrentPage());
    ASSERT_NE(points, nullptr);
    EXPECT_TRUE(points->RepaintTimerActive());

    std::vector<std::uint8_t> damaged =
        sim::FramedChip::buildReport(sim::FramedVariant::Corvana, {{.id = 0, .x = 7, .y = 8, .event = 2}}, 0);
    damaged.back() ^= 0xFF;
    const struct {
        const char* name;
        std::function<void()> touch;
        const char* status;
        int rows;
    } cases[] = {
        {"a report", [&] { chip_->setTouchPoints({{.id = 0, .x = 100, .y = 200, .event = 0}}, 0x48); },
         "Comm OK.", 1},
        {"a damaged report", [&] { chip_->queueTouchReport(damaged); }, "Checksum Error!", 1},
        {"a chip that does not answer",
         [&] {
             chip_->setResponding(false);
             touchReady();
         },
         "Comm Error!", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.touch();
        ASSERT_TRUE(waitUntil([&] {
            return statusText() == QLatin1String(c.status) && points->GestureList().rowCount() == c.rows;
        })) << statusText().toStdString();
        EXPECT_EQ(statusIsError(), std::string(c.status) != "Comm OK.");
        // A failed read changes nothing on the page.
        const PointsModel& model = points->Model();
        EXPECT_EQ(model.PointCount(), 1);
        EXPECT_EQ(model.ChipPoints()[0].x, 100u);
        EXPECT_EQ(model.ChipPoints()[0].y, 200u);
        EXPECT_EQ(model.Gesture(), 0x48);
        EXPECT_EQ(model.Raw().length, 46) << "the report's bytes as read";
        EXPECT_EQ(points->GestureList().Rows().front().coordinate, QStringLiteral("(100, 200, 0) "));
    }
}

TEST_F(TouchRoadTest, EveryBoardReadReachesThePageWithItsStatusAndAReadThatThrowsGives12) {
    ScriptedComm* comm = scriptProtocol(0);
    openWindow();
    settleLinkRead();
    comm->Script({{0, 11}, {1, 12}, {0, 0, true}});
    const struct {
        CommStatus status;
        std::uint32_t x;
    } expected[] = {{0, 11}, {1, 12}, {comm_status::kCommError, 0xFFFFFFFF}};
    int n = touches();
    for (const auto& e : expected) {
        SCOPED_TRACE(n);
        touchReady();
        ASSERT_TRUE(waitUntil([&] { return touches() == n + 1; }));
        EXPECT_EQ(page(0)->lastStatus, e.status);
        EXPECT_EQ(page(0)->lastPacket.frame.position[0].x, e.x)
            << "a read that failed early leaves the 0xFF fill";
        ++n;
    }
}

TEST_F(TouchRoadTest, AChangedLinkIsReadOnceWithoutATouchReadyReport) {
    // A chip keeps an unread report and its interrupt line: after a change of link nothing but a
    // read of the thread's own makes the board signal again.
    ScriptedComm* first = scriptProtocol(0);
    ScriptedComm* second = scriptProtocol(1);
    openWindow();
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
    const auto reads = [&] { return first->IdleReads() + second->IdleReads(); };
    settleLinkRead();

    // Each change as the GUI thread makes it, under the link gate; the thread hears of it when the
    // change ends.
    const auto underTheGate = [](LinkLostReason reason, const std::function<void()>& change) {
        const GateLease lease = TheLinkGate().BeginLinkChange(reason);
        change();
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"another protocol",
         [&] {
             underTheGate(LinkLostReason::ProtocolChanged, [] {
                 g_LinkConf.nProtocol = 1;
                 SyncCommParams();
             });
         }},
        {"another interface",
         [&] {
             underTheGate(LinkLostReason::LinkSettingsChanged, [] {
                 CurrentComm()->m_nInterface = 1;
                 SyncCommParams();
             });
         }},
        {"another slave address",
         [&] {
             underTheGate(LinkLostReason::LinkSettingsChanged, [] {
                 CurrentComm()->m_nSlaveAddr = 0x72;
                 SyncCommParams();
             });
         }},
        {"another read mode",
         [&] { underTheGate(LinkLostReason::LinkSettingsChanged, [] { g_LinkConf.nReadMode = 0; }); }},
        {"frames without the length byte",
         [&] { underTheGate(LinkLostReason::LinkSettingsChanged, [] { g_PanelConf.bLengthByte = 0; }); }},
        {"the device opened again",
         [&] {
             underTheGate(LinkLostReason::BoardReopened, [] {
                 CurrentComm()->m_hDevice += 1;
                 SyncCommParams();
             });
         }},
    };
    int expected = reads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ++expected;
        ASSERT_TRUE(waitUntil([&] { return reads() == expected; }));
        // Then it waits for the board again: one touch-ready report, one read.
        touchReady();
        ++expected;
        ASSERT_TRUE(waitUntil([&] { return reads() == expected; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(reads(), expected);
    }
}

TEST_F(TouchRoadTest, TheUsbPanelPathDeliversOnlySuccessfulReads) {
    ScriptedComm* panel = scriptProtocol(kWin7Protocol);
    g_LinkConf.nProtocol = kWin7Protocol;
    openWindow();
    panel->Script({{comm_status::kCommError, 0}, {0, 21}, {comm_status::kUsbTimeout, 0}, {0, 22}, {6, 0}});
    // Whatever pause the reads that failed so far left, it is over after the longest.
    const std::int64_t longestPause = TouchReadThread::PanelRetryPause(100).count();
    clock_.advanceMs(longestPause);
    // A read that failed at once is tried again after a pause.
    ASSERT_TRUE(waitUntil([&] { return panel->StepsLeft() == 4; }));
    clock_.advanceMs(longestPause);
    // One that waited for a report in vain is followed by the next at once, without time passing.
    ASSERT_TRUE(waitUntil([&] { return panel->StepsLeft() == 0 && touches() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(touches(), 2);
    EXPECT_EQ(page(0)->lastStatus, 0);
    EXPECT_EQ(page(0)->lastPacket.frame.position[0].x, 22u);
}

// With no panel to read, each read fails at once. The thread reads again after a pause that
// doubles up to its bound, on the process clock (moved here only by the test): idle however long
// nothing changes, yet a change of the link has it read at once and start the pauses afresh.
TEST_F(TouchRoadTest, AFailingPanelIsReadAgainAfterPausesUpToABoundAndAtOnceAfterALinkChange) {
    ScriptedComm* panel = scriptProtocol(kWin7Protocol);  // no step: every read fails with 12
    g_LinkConf.nProtocol = kWin7Protocol;
    openWindow();
    TouchReadThread* thread = window_->ReadThread();
    const auto pausedAfter = [&](int reads) {
        return waitWithoutEvents([&] {
            return panel->IdleReads() == reads &&
                   thread->CurrentPhase() == TouchReadThread::Phase::PanelPause;
        });
    };
    const auto changeLink = [] {
        const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    };
    ASSERT_TRUE(
        waitWithoutEvents([&] { return thread->CurrentPhase() == TouchReadThread::Phase::PanelPause; }));
    changeLink();
    int reads = panel->IdleReads();
    ASSERT_TRUE(waitWithoutEvents([&] { return panel->IdleReads() > reads; }));
    reads = panel->IdleReads();
    ASSERT_TRUE(pausedAfter(reads));

    const std::vector<std::int64_t> pauses{2, 4, 8, 16, 32, 64, 128, 256, 500, 500, 500};
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TouchReadThread::PanelRetryPause(static_cast<int>(i)).count(), pauses[i]);
        clock_.advanceMs(pauses[i] - 1);
        clock_.advanceMs(1);
        ASSERT_TRUE(pausedAfter(++reads));
    }

    // An hour without a change: one read when the pause ends, none in between.
    clock_.advanceMs(3600000);
    ASSERT_TRUE(pausedAfter(++reads));
    EXPECT_EQ(panel->IdleReads(), reads);

    // A change of the link: read at once, without time passing, and the pauses start afresh.
    changeLink();
    ASSERT_TRUE(pausedAfter(++reads));
    clock_.advanceMs(2);
    ASSERT_TRUE(pausedAfter(++reads));
    EXPECT_EQ(panel->IdleReads(), reads);
}

TEST_F(TouchRoadTest, TheReaderWaitsOnEventsAndWakesWhenReadingResumesOrThePanelIsChosen) {
    ScriptedComm* board = scriptProtocol(0);
    ScriptedComm* panel = scriptProtocol(4);
    openWindow();
    TouchReadThread* thread = window_->ReadThread();
    ASSERT_TRUE(
        waitWithoutEvents([&] { return thread->CurrentPhase() == TouchReadThread::Phase::WaitingForTouch; }));

    // A touch while reading is paused is kept, and read as soon as reading resumes.
    SetReadEnable(0);
    board->Script({{0, 31}});
    touchReady();
    ASSERT_TRUE(waitWithoutEvents([&] { return thread->CurrentPhase() == TouchReadThread::Phase::Paused; }));
    EXPECT_EQ(board->StepsLeft(), 1u) << "not read while paused";
    SetReadEnable(1);
    ASSERT_TRUE(waitUntil([&] { return touches() == 1; }));
    EXPECT_EQ(page(0)->lastPacket.frame.position[0].x, 31u);

    // A switch to the USB panel protocol wakes the reader from its wait for a board report.
    ASSERT_TRUE(
        waitWithoutEvents([&] { return thread->CurrentPhase() == TouchReadThread::Phase::WaitingForTouch; }));
    panel->Script({{0, 41}});
    {
        const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::ProtocolChanged);
        g_LinkConf.nProtocol = 4;
    }
    ASSERT_TRUE(waitUntil([&] { return touches() == 2; }));
    EXPECT_EQ(page(0)->lastPacket.frame.position[0].x, 41u);
}

TEST_F(TouchRoadTest, ClosingNeverWaitsForAThreadBlockedOnTheTouchEventOrOnADelivery) {
    const struct {
        const char* name;
        std::function<void(ScriptedComm&)> prepare;
        TouchReadThread::Phase phase;
    } cases[] = {
        {"blocked on TouchEvent", [](ScriptedComm&) {}, TouchReadThread::Phase::WaitingForTouch},
        {"a delivery pending while the GUI thread is busy",
         [this](ScriptedComm& comm) {
             comm.Script({{0, 5}});
             touchReady();
         },
         TouchReadThread::Phase::Delivering},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        ScriptedComm* comm = scriptProtocol(0);
        openWindow();
        settleLinkRead();
        const int before = touches();
        TouchReadThread* thread = window_->ReadThread();
        ASSERT_NE(thread, nullptr);
        c.prepare(*comm);
        ASSERT_TRUE(waitWithoutEvents([&] { return thread->CurrentPhase() == c.phase; }));

        const auto start = std::chrono::steady_clock::now();
        window_->close();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(thread->CurrentPhase(), TouchReadThread::Phase::Stopped);
        EXPECT_EQ(window_->PageContainer(), nullptr) << "the pages went after the thread";
        QCoreApplication::processEvents();
        EXPECT_EQ(touches(), before) << "nothing reaches a page once closing began";
    }
}

}  // namespace
}  // namespace shelltest
