// Threads that share the link to the simulated board: the touch read thread, the debug log thread,
// a periodic acquisition thread and a flow that holds the link, against the settings dialog and the
// device handling changing the records and reopening the board on the GUI thread. Run under
// ThreadSanitizer too: none of this may race.

#include "MainWindowTestSupport.h"
#include "SettingsTestSupport.h"
#include "WaitFor.h"

#include "core/LinkGate.h"
#include "platform/PeriodicTimer.h"
#include "shell/SharedEvents.h"
#include "shell/debug/CDebugDlg.h"
#include "shell/touch/TouchReadThread.h"
#include "sim/SimWorld.h"
#include "sim/chips/PlainChip.h"

#include <gtest/gtest.h>
#include <QAbstractButton>

#include <atomic>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using namespace settingdlg;

namespace shelltest {
namespace {

constexpr std::uint8_t kQindoProtocol = 1;  // "IIC Standard": every register read is two transfers
constexpr std::uint8_t kDebugLengthRegister = 0xFD;

// Keeps "TouchEvent" set, as a chip with a report always ready would: the touch read thread then
// reads as fast as it can.
class TouchFeeder {
public:
    TouchFeeder()
        : thread_([](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  g_hTouchEvent->set();
                  std::this_thread::sleep_for(100us);
              }
          }) {}

private:
    std::jthread thread_;
};

// What the acquisition tick will do on its periodic timer: one register read per period, inside a
// lease of the gate, skipped when the gate cannot be had.
class PeriodicReader {
public:
    explicit PeriodicReader(CComm& comm) {
        timer_.start(2ms, [this, &comm] {
            if (const GateLease lease = TheLinkGate().Take()) {
                std::uint8_t value = 0;
                comm.ReadReg(0x30, &value);
                ++reads;
            } else {
                ++skips;
            }
        });
    }
    ~PeriodicReader() { timer_.stop(); }

    std::atomic<int> reads{0};
    std::atomic<int> skips{0};

private:
    platform::PeriodicTimer timer_;
};

class LinkSharingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CreateSharedEvents();
        g_LinkConf.nInterface = 0;
        g_LinkConf.nClock = 0;
        g_LinkConf.nSlaveAddr = 0x70;
        g_LinkConf.nReadMode = 1;
    }
    void TearDown() override {
        window_.reset();
        CloseSharedEvents();
        MainWindowTest::TearDown();
    }

    // A plain-register chip alone on the bus, read with the "IIC Standard" protocol.
    std::shared_ptr<sim::PlainChip> plainChip() {
        auto chip = std::make_shared<sim::PlainChip>();
        board()->detachAll();
        board()->attachI2c(0x70, chip);
        g_LinkConf.nProtocol = kQindoProtocol;
        return chip;
    }

    static std::shared_ptr<sim::SimBoard> board() { return sim::world().board(0); }

    int touches() const { return static_cast<int>(std::count(log_.begin(), log_.end(), "touch CConfigDlg")); }

    CDebugDlg* openDebugWindow() {
        window_->OnToolbarCommand(1007);
        return qobject_cast<CDebugDlg*>(window_->DebugDlg());
    }
};

// An address frame alone (register and length byte), whose read follows in a transfer of its own.
bool isAddressFrame(const sim::BusFrame& f) {
    return f.written.size() == 2 && f.read.empty();
}

bool isReadOnlyFrame(const sim::BusFrame& f) {
    return f.written.empty() && !f.read.empty();
}

TEST_F(LinkSharingTest, RecordsChangedAThousandTimesWhileTheTouchThreadReadsAtFullRate) {
    openWindow();
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
    ScriptedSettingDlg dialog(window_.get());
    dialog.show();
    TouchFeeder feeder;

    // The board protocols of the default chip (the USB panel protocol reads another device).
    const int protocols[] = {0, 1, 3, 5, 6};
    const int touchesBefore = touches();
    for (int i = 0; i < 1000; ++i) {
        switch (i % 4) {
            case 0:
                selectItem(dialog, IDC_PROTOCOL, protocols[(i / 4) % 5]);
                break;
            case 1:
                selectItem(dialog, IDC_CLOCK, (i / 4) % 5);
                break;
            case 2:
                selectItem(dialog, IDC_MAXPOINTS, (i / 4) % 11);
                break;
            case 3:
                dialog.Button(IDC_POINTID)->setChecked(!dialog.Button(IDC_POINTID)->isChecked());
                dialog.Button(IDC_ORIGIN_TL + (i / 4) % 4)->setChecked(true);
                dialog.OnSet();
                break;
        }
        // Deliveries of the touch thread are taken as the GUI thread goes along.
        QCoreApplication::processEvents();
    }
    EXPECT_GT(touches(), touchesBefore) << "the touch thread read throughout";
    EXPECT_EQ(board()->settings().i2cClock, 4) << "the last clock chosen reached the board";
    EXPECT_EQ(g_LinkConf.nProtocol, protocols[249 % 5]);
    EXPECT_EQ(CurrentComm()->m_hDevice, g_LinkConf.hDevice);
}

TEST_F(LinkSharingTest, TouchAndDebugReadsOfAQindoChipNeverSplitAnAddressFromItsRead) {
    auto chip = plainChip();
    chip->queueDebugLog({'b', 'o', 'o', 't', ' ', 'o', 'k', '\n'});
    openWindow();
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
    CDebugDlg* debug = openDebugWindow();
    ASSERT_NE(debug, nullptr);
    chip->clearFrames();
    {
        TouchFeeder feeder;
        // The GUI thread takes every touch packet at once, so the touch thread reads back to back.
        const unsigned passes = debug->Passes();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (debug->Passes() < passes + 10 && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
        }
        ASSERT_GE(debug->Passes(), passes + 10);
    }
    debug->hide();
    SendPageMessage(debug, WM_PAGE_DEACTIVATE);

    const std::vector<sim::BusFrame> frames = chip->frames();
    int pairs = 0;
    int touchReads = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        const sim::BusFrame& f = frames[k];
        if (isAddressFrame(f)) {
            // The debug log's length: its read comes next, from nobody else.
            EXPECT_EQ(f.written[0], kDebugLengthRegister);
            ASSERT_LT(k + 1, frames.size());
            EXPECT_TRUE(isReadOnlyFrame(frames[k + 1]));
            EXPECT_EQ(frames[k + 1].read.size(), 1u);
            ++pairs;
        } else if (isReadOnlyFrame(f)) {
            ASSERT_GT(k, 0u);
            EXPECT_TRUE(isAddressFrame(frames[k - 1])) << "a read without its address just before it";
        } else if (f.written.size() == 2 && f.written[0] == 0x01) {
            ++touchReads;
        }
    }
    EXPECT_GE(pairs, 10);
    EXPECT_GT(touchReads, 0);
    EXPECT_TRUE(debug->LogText().contains(QStringLiteral("boot ok\r\n"))) << debug->LogText().toStdString();
}

TEST_F(LinkSharingTest, WhileAFlowHoldsTheLinkOnlyItTalksToTheChip) {
    auto chip = plainChip();
    openWindow();
    ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
    CDebugDlg* debug = openDebugWindow();
    ASSERT_NE(debug, nullptr);
    CComm& comm = *g_pComm[kQindoProtocol];
    TouchFeeder feeder;
    PeriodicReader ticks(comm);
    ASSERT_TRUE(waitUntil([&] { return ticks.reads.load() > 3 && touches() > 3; }));

    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    std::vector<sim::BusFrame> duringHold;
    std::jthread flow([&] {
        LinkHold hold = TheLinkGate().Hold(1s);
        ASSERT_TRUE(hold);
        // No other access is under way once the hold is granted.
        chip->clearFrames();
        held = true;
        while (!release) {
            std::uint8_t value = 0;
            EXPECT_EQ(comm.ReadReg(0x55, &value), 0);
        }
        duringHold = chip->frames();
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return held.load(); }, 5s));
    const int skipsBefore = ticks.skips.load();
    const unsigned passesBefore = debug->Passes();
    ASSERT_TRUE(waitUntil([&] {
        return ticks.skips.load() >= skipsBefore + 3 && debug->Passes() >= passesBefore + 3 &&
               window_->ReadThread()->CurrentPhase() == TouchReadThread::Phase::WaitingForLink;
    }));
    const int touchesDuringHold = touches();
    release = true;
    flow.join();

    ASSERT_FALSE(duringHold.empty());
    for (const sim::BusFrame& f : duringHold) {
        // The flow's own register, address then read; nothing of the touch, debug or tick reads.
        if (!isReadOnlyFrame(f)) {
            EXPECT_EQ(f.written, (std::vector<std::uint8_t>{0x55, 1}));
        }
    }
    // Afterwards the others go on.
    ASSERT_TRUE(waitUntil([&] { return touches() > touchesDuringHold; }));
    SendPageMessage(debug, WM_PAGE_DEACTIVATE);
}

TEST_F(LinkSharingTest, AReopenOrAProtocolChangeDuringAHoldEndsTheFlowWithItsMessage) {
    const struct {
        const char* name;
        std::function<void()> change;
        const char* message;
    } cases[] = {
        {"board reopened", [] { sim::world().reenumerate(board()); },
         "The board was opened again: the operation was stopped."},
        {"protocol changed",
         [this] {
             ScriptedSettingDlg dialog(window_.get());
             dialog.show();
             selectItem(dialog, IDC_PROTOCOL, 5);
         },
         "The protocol was changed: the operation was stopped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        auto chip = plainChip();
        openWindow();
        ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
        CComm& comm = *g_pComm[kQindoProtocol];

        std::atomic<bool> held{false};
        std::atomic<bool> ended{false};
        std::string message;
        std::jthread flow([&] {
            LinkHold hold = TheLinkGate().Hold(1s);
            ASSERT_TRUE(hold);
            held = true;
            // The flow's steps, each checking the link, as every flow does.
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (!hold.Lost() && std::chrono::steady_clock::now() < deadline) {
                if (const GateLease lease = TheLinkGate().Take(LinkGate::kAccessWait, hold.StopToken())) {
                    std::uint8_t value = 0;
                    comm.ReadReg(0x55, &value);
                }
            }
            message = LinkLostText(hold.LostReason());
            ended = true;
        });
        ASSERT_TRUE(testsupport::waitFor([&] { return held.load(); }, 5s));
        c.change();
        ASSERT_TRUE(waitUntil([&] { return ended.load(); }));
        flow.join();
        EXPECT_EQ(message, c.message);
        // The change itself went through once the flow had let go.
        ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
    }
}

// A flow that makes the board leave the bus waits for it on the virtual clock: the wait ends the
// moment the board is back and the main window has opened it again, or runs its whole 10 s when
// the board stays away. After leaving its update mode the board announces its new version, which
// the reopen puts into the link record.
TEST_F(LinkSharingTest, AnArrivalWaitOnTheVirtualClockEndsWhenTheBoardComesBack) {
    const struct {
        const char* name;
        std::optional<std::int64_t> backAfterMs;
        LinkHold::ArrivalResult result;
        std::int64_t took;
    } cases[] = {
        {"back at once", 0, LinkHold::ArrivalResult::Arrived, 0},
        {"back after 2.5 s", 2500, LinkHold::ArrivalResult::Arrived, 2500},
        {"stays away", std::nullopt, LinkHold::ArrivalResult::TimedOut, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        sim::world().reset();
        board()->detachAll();
        openWindow();
        ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
        board()->setReturnAfterEnteringUpdate(c.backAfterMs);
        board()->setReturnAfterLeavingUpdate(c.backAfterMs);

        // One command that makes the board leave, then the wait for its return, as the bridge
        // firmware update does it; the time the wait took on the virtual clock.
        const auto leaveAndWait = [this](int (*command)(), LinkHold::ArrivalResult* result,
                                         std::int64_t* took) {
            std::atomic<bool> done{false};
            std::jthread flow([&] {
                LinkHold hold = TheLinkGate().Hold(1s);
                ASSERT_TRUE(hold);
                const std::uint64_t since = hold.ExpectBoardArrival();
                {
                    const GateLease lease = TheLinkGate().Take(LinkGate::kAccessWait, hold.StopToken());
                    ASSERT_TRUE(lease);
                    ASSERT_EQ(command(), 0);
                }
                const std::int64_t start = clock_.nowMs();
                *result = hold.WaitForBoardArrival(since, 10s);
                *took = clock_.nowMs() - start;
                done = true;
            });
            ASSERT_TRUE(waitUntil([&] { return done.load(); }, 10s));
        };

        LinkHold::ArrivalResult result{};
        std::int64_t took = -1;
        leaveAndWait(&KV_Enter_Update_Brodix_FW_Mode, &result, &took);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(took, c.took);
        if (result != LinkHold::ArrivalResult::Arrived) {
            continue;
        }
        ASSERT_TRUE(board()->inUpdateMode());
        const std::vector<std::uint8_t> image(50, 0x5A);
        ASSERT_EQ(KV_Send_Update_Brodix_FW_EndPacket(image.data(), 50), 0);
        leaveAndWait(&KV_Exit_Update_Brodix_FW_Mode, &result, &took);
        EXPECT_EQ(result, LinkHold::ArrivalResult::Arrived);
        EXPECT_EQ(took, c.took);
        EXPECT_EQ(g_LinkConf.nFwMajor & 0x7F, 2);
        EXPECT_EQ(g_LinkConf.nFwMinor, 4) << "the new version, read at the arrival";
    }
}

}  // namespace
}  // namespace shelltest
