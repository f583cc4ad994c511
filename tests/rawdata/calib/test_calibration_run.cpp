// The calibration worker on the simulated board: a Corvana chip whose raw counts answer its trims
// and voltage (sim::CalibrationPanel), reached through the real bridge exports. Runs converge or
// fail on purpose; waits are summed on the virtual clock; a stop ends the run within one
// transaction and puts the trims back.

#include "SimBridgeStart.h"
#include "core/LinkGate.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "platform/Clock.h"
#include "protocol/CComm_Corvana.h"
#include "rawdata/calib/CalibrationThread.h"
#include "rawdata/calib/ClbSession.h"
#include "rawdata/calib/ClbSteps.h"
#include "sim/SimWorld.h"
#include "sim/chips/CalibrationPanel.h"
#include "sim/chips/FramedChip.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace rawdata::calib {
namespace {

// What a run told its dialog.
class RecordingReporter : public ClbReporter {
public:
    void Message(std::string_view text) override { lastMessage = std::string(text); }
    void ShowProgress(bool shown) override { progressShown.push_back(shown); }
    void Progress(int position) override { progress.push_back(position); }
    void Pole(int capacitance) override { pole = capacitance; }
    void Running(bool r) override { running.push_back(r); }
    void Box(std::string_view text, std::stop_token) override { boxes.emplace_back(text); }
    void Ended() override { ++ended; }

    bool Reached(int position) const {
        return std::find(progress.begin(), progress.end(), position) != progress.end();
    }

    std::string lastMessage;
    std::vector<bool> progressShown;
    std::vector<int> progress;
    int pole = -1;
    std::vector<bool> running;
    std::vector<std::string> boxes;
    int ended = 0;
};

// The Corvana protocol object; once armed, every factory-mode entry fails, and the stopAt-th failed
// one asks the run to stop (a chip that never comes round, and an operator who gives up).
class StubbornComm : public CComm_Corvana {
public:
    CommStatus EnterFactoryMode() override {
        if (!armed) {
            return CComm_Corvana::EnterFactoryMode();
        }
        if (++refused == stopAt) {
            stopper.request_stop();
        }
        return comm_status::kCommError;
    }
    CommStatus StartScan(std::uint8_t flag) override {
        scans += armed ? 1 : 0;
        return CComm_Corvana::StartScan(flag);
    }
    bool armed = false;
    int refused = 0;
    int stopAt = 0;
    int scans = 0;
    std::stop_source stopper;
};

// The Corvana protocol object with one Tx row that never reads.
class RowFailingComm : public CComm_Corvana {
public:
    CommStatus ReadRawDataRow(std::uint8_t type, std::uint8_t r, std::uint32_t nbytes,
                              std::uint32_t* out) override {
        if (r == row) {
            ++failed;
            return comm_status::kCommError;
        }
        return CComm_Corvana::ReadRawDataRow(type, r, nbytes, out);
    }
    int row = 0;
    int failed = 0;
};

constexpr std::uint8_t kVoltageRegister = 0x0C;
constexpr std::uint8_t kTxCapRegister = 0x36;
constexpr std::uint8_t kRxCapRegister = 0x52;
constexpr std::uint8_t kTxOffsetRegister = 0x62;
constexpr std::uint8_t kRxOffsetRegister = 0x70;
constexpr int kFactoryCap = 0x20;

class CalibrationRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("HIDBRIDGE_BACKEND", "sim", 1); }

    void SetUp() override {
        sim::world().reset();
        board_ = sim::world().board(0);
        board_->detachAll();
        ASSERT_TRUE(testsupport::StartBridgeForTests());
        KV_OpenDevice(0, &comm_.m_hDevice);
        ASSERT_NE(comm_.m_hDevice, 0u);
        ASSERT_EQ(comm_.SetInterface(0), 0);
        chip_ = std::make_shared<sim::FramedChip>(sim::FramedVariant::Corvana, nullptr);
        board_->attachI2c(0x70, chip_);
        g_LinkConf = LinkConf{};
        g_LinkConf.bOpened = 1;
        g_PanelConf = PanelConf{};
        g_PanelConf.nTxNum = static_cast<std::uint32_t>(kTx);
        g_PanelConf.nRxNum = static_cast<std::uint32_t>(kRx);
    }

    void TearDown() override {
        Hidbridge_Shutdown();
        Hidbridge_SetTimings(nullptr);
        sim::world().reset();
        g_LinkConf = LinkConf{};
        g_PanelConf = PanelConf{};
    }

    void UsePanel(sim::CalibrationPanelConfig config) {
        chip_->setCalibrationPanel(std::make_shared<sim::CalibrationPanel>(std::move(config)));
    }
    // Every Tx and Rx offset of the panel at value.
    void SetAllOffsets(int value) {
        const auto pair = static_cast<std::uint8_t>(value << 4 | value);
        for (int i = 0; i < 8; ++i) {
            chip_->setFactoryRegister(static_cast<std::uint8_t>(kTxOffsetRegister + i), pair);
            chip_->setFactoryRegister(static_cast<std::uint8_t>(kRxOffsetRegister + i), pair);
        }
    }
    int TxCap(int c) const { return chip_->factoryRegister(static_cast<std::uint8_t>(kTxCapRegister + c)); }
    int RxCap(int c) const { return chip_->factoryRegister(static_cast<std::uint8_t>(kRxCapRegister + c)); }
    int Offset(std::uint8_t base, int c) const {
        const std::uint8_t pair = chip_->factoryRegister(static_cast<std::uint8_t>(base + c / 2));
        return (c & 1) ? pair >> 4 : pair & 0x0F;
    }
    int Voltage() const { return chip_->factoryRegister(kVoltageRegister); }

    void Run(ClbJob job, CComm* comm = nullptr, std::stop_token stop = {}) {
        job.comm = [this, comm] { return comm != nullptr ? comm : &comm_; };
        CalibrationThread(job, reporter_, std::move(stop));
    }
    static ClbJob Job(ClbJobKind kind, ChipVersion version = ChipVersion::KR3x05) {
        ClbJob job;
        job.kind = kind;
        job.version = version;
        return job;
    }

    static constexpr int kTx = 4;  // the centre node is Tx 2, Rx 1
    static constexpr int kRx = 3;

    platform::VirtualClock clock_;
    platform::ScopedClock useClock_{clock_};
    std::shared_ptr<sim::SimBoard> board_;
    std::shared_ptr<sim::FramedChip> chip_;
    CComm_Corvana comm_;
    RecordingReporter reporter_;
};

TEST_F(CalibrationRunTest, NoDeviceTellsSoAndEndsWithNothingSent) {
    g_LinkConf.bOpened = 0;
    for (ClbJobKind kind : {ClbJobKind::Calibrate, ClbJobKind::GetPole}) {
        reporter_ = RecordingReporter{};
        Run(Job(kind));
        EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"No device!!!!!"});
        EXPECT_EQ(reporter_.ended, 1) << "the buttons are enabled again";
        EXPECT_TRUE(reporter_.progressShown.empty()) << "the progress bar stays hidden";
    }
    EXPECT_TRUE(chip_->frames().empty());
}

// Raw data already inside the window: the offset step passes at once and the pole search follows
// at 30; the pole found on the panel goes into every channel, the fine step finds the differ even
// and the chip's own calibration ends the run.
TEST_F(CalibrationRunTest, APanelAlreadyInRangeGoesStraightToThePoleAndSucceeds) {
    UsePanel({});
    Run(Job(ClbJobKind::Calibrate));
    ASSERT_GE(reporter_.progress.size(), 3u);
    EXPECT_EQ(std::vector<int>(reporter_.progress.begin(), reporter_.progress.begin() + 3),
              (std::vector<int>{0, 1, 30}));
    for (int p : {33, 60, 63, 90, 100}) {
        EXPECT_TRUE(reporter_.Reached(p)) << p;
    }
    EXPECT_FALSE(reporter_.Reached(10));
    EXPECT_EQ(reporter_.pole, 24);
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Automatic calibration has been completed!!!!!"});
    for (int r = 0; r < kRx; ++r) {
        EXPECT_EQ(RxCap(r), 24) << r;
    }
    for (int t = 0; t < kTx; ++t) {
        EXPECT_EQ(TxCap(t), 12) << t;
    }
    EXPECT_EQ(Voltage(), 2) << "the fine step puts the voltage back";
    EXPECT_EQ(chip_->mode(), sim::FramedChip::Mode::Work) << "the chip's calibration ran";
    EXPECT_EQ(reporter_.lastMessage.rfind("Pole Information:\r\nCap: 4, Differ: ", 0), 0u);
    EXPECT_EQ(reporter_.progressShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(reporter_.running, (std::vector<bool>{true, false}));
    EXPECT_EQ(reporter_.ended, 1);
}

// One Rx channel reads too high: the offset step lowers its offset until it fits, then the run
// succeeds.
TEST_F(CalibrationRunTest, AnOffsetOutOfPlaceIsTrimmedAndTheRunConverges) {
    SetAllOffsets(4);
    sim::CalibrationPanelConfig config;
    config.level = 8500 + 8 * config.perOffset;  // offsets 4 + 4 give the usual level
    config.rxShift = {0, 0, 2000};
    UsePanel(config);
    Run(Job(ClbJobKind::Calibrate));
    EXPECT_EQ(Offset(kRxOffsetRegister, 2), 3);
    EXPECT_EQ(Offset(kRxOffsetRegister, 1), 4);
    EXPECT_EQ(std::vector<int>(reporter_.progress.begin(), reporter_.progress.begin() + 4),
              (std::vector<int>{0, 1, 2, 30}));
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Automatic calibration has been completed!!!!!"});
}

// A panel far above the window: offsets run down to 0, capacitances to 10 or less, the voltage up to
// 4; the chip's calibration still runs and the final message names the failed steps.
TEST_F(CalibrationRunTest, APanelThatCannotReachTheWindowNamesTheFailedSteps) {
    sim::CalibrationPanelConfig config;
    config.level = 30000;
    UsePanel(config);
    Run(Job(ClbJobKind::Calibrate));
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Automatic calibration has failed!!!!!\r\n"
                                                        "Failed steps: offset, capacitance, voltage"});
    EXPECT_TRUE(reporter_.Reached(10));
    EXPECT_TRUE(reporter_.Reached(20));
    EXPECT_FALSE(reporter_.Reached(30)) << "no pole search";
    EXPECT_EQ(reporter_.progress.back(), 100);
    EXPECT_EQ(Offset(kRxOffsetRegister, 0), 0);
    EXPECT_EQ(RxCap(0), 2);
    EXPECT_EQ(Voltage(), 4);
    EXPECT_EQ(chip_->mode(), sim::FramedChip::Mode::Work) << "the chip's calibration ran";
}

// "Get Pole": N points by chip version, 500 ms after each voltage step, the pole where the panel
// answers most, and every capacitance and the voltage put back.
TEST_F(CalibrationRunTest, GetPoleFindsThePanelsPoleAndPutsTheCapacitancesBack) {
    const struct {
        const char* name;
        ChipVersion version;
        int poleCap;
        int response;
        int pole;
        int points;
    } rows[] = {
        {"KR3x05", ChipVersion::KR3x05, 24, 300, 24, 10},
        {"KR3x07", ChipVersion::KR3x07, 60, 300, 60, 20},
        {"KR3x04", ChipVersion::KR3x04, 124, 300, 124, 40},
        {"a panel that does not answer: equal differs, capacitance 4", ChipVersion::KR3x05, 24, 0, 4, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reporter_ = RecordingReporter{};
        sim::CalibrationPanelConfig config;
        config.poleCap = row.poleCap;
        config.voltageResponse = row.response;
        UsePanel(config);
        clock_.clearDelays();
        Run(Job(ClbJobKind::GetPole, row.version));
        EXPECT_EQ(reporter_.pole, row.pole);
        EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Find the pole has been completed!!!!!"});
        const auto delays = clock_.delays();
        EXPECT_EQ(std::count(delays.begin(), delays.end(), 500), row.points);
        std::int64_t long_waits = 0;
        for (std::int64_t d : delays) {
            long_waits += d >= 100 ? d : 0;
        }
        EXPECT_EQ(long_waits, 500 * row.points) << "no other long wait";
        // The search ends at 60; the box that says it is complete stands over a full bar.
        ASSERT_GE(reporter_.progress.size(), 2u);
        EXPECT_EQ(reporter_.progress[reporter_.progress.size() - 2], 60);
        EXPECT_EQ(reporter_.progress.back(), 100);
        EXPECT_EQ(RxCap(1), kFactoryCap);
        EXPECT_EQ(TxCap(2), kFactoryCap);
        EXPECT_EQ(Voltage(), 2);
    }
}

// A point whose node could not be read (the centre row fails in three frames in a row) ends the
// search failed, with the capacitances put back; one failed read is tried again.
TEST_F(CalibrationRunTest, APointThatCannotBeMeasuredFailsTheSearch) {
    UsePanel({});
    chip_->failRawRow(3, 2);
    Run(Job(ClbJobKind::GetPole));
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Find the pole has been completed!!!!!"});
    EXPECT_EQ(reporter_.pole, 24);

    reporter_ = RecordingReporter{};
    RowFailingComm failing;
    failing.m_hDevice = comm_.m_hDevice;
    failing.row = 2;
    Run(Job(ClbJobKind::GetPole), &failing);
    EXPECT_EQ(failing.failed, 3);
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Poles have failed to find!"});
    EXPECT_EQ(reporter_.pole, -1);
    EXPECT_EQ(RxCap(1), kFactoryCap);
    EXPECT_EQ(TxCap(2), kFactoryCap);
    EXPECT_EQ(Voltage(), 2);
}

// A chip that never takes the factory mode keeps the base's frame start retrying; a stop ends it at
// once: not one transfer of the run follows, the trims are put back and no message is shown.
TEST_F(CalibrationRunTest, AStopEndsAnEndlessRetryWithinOneTransactionAndRestoresTheTrims) {
    UsePanel({});
    StubbornComm stubborn;
    stubborn.m_hDevice = comm_.m_hDevice;
    stubborn.stopAt = 200;
    // Armed once the run has saved the trims and begun the search (its first scan).
    chip_->clearFrames();
    struct Arming : ClbReporter {
        StubbornComm& comm;
        RecordingReporter& inner;
        Arming(StubbornComm& c, RecordingReporter& r) : comm(c), inner(r) {}
        void Message(std::string_view text) override {
            comm.armed = comm.armed || text == "Calculate BaseData...";
            inner.Message(text);
        }
        void ShowProgress(bool s) override { inner.ShowProgress(s); }
        void Progress(int p) override { inner.Progress(p); }
        void Pole(int c) override { inner.Pole(c); }
        void Running(bool r) override { inner.Running(r); }
        void Box(std::string_view t, std::stop_token s) override { inner.Box(t, s); }
        void Ended() override { inner.Ended(); }
    } arming(stubborn, reporter_);
    ClbJob job = Job(ClbJobKind::GetPole);
    job.comm = [&stubborn] { return &stubborn; };
    CalibrationThread(job, arming, stubborn.stopper.get_token());

    EXPECT_EQ(stubborn.refused, 200) << "no factory-mode try after the stop";
    EXPECT_EQ(stubborn.scans, 0);
    EXPECT_TRUE(reporter_.boxes.empty());
    EXPECT_EQ(reporter_.ended, 1);
    EXPECT_EQ(reporter_.running, (std::vector<bool>{true, false}));
    EXPECT_EQ(RxCap(1), kFactoryCap) << "the search had set the centre Rx to 4";
    EXPECT_EQ(TxCap(2), kFactoryCap) << "and the centre Tx to 0";
    EXPECT_EQ(Voltage(), 2);
}

// The operator stops the run a second into the chip's own calibration, which never ends: the polls
// end there instead of after 40 x 500 ms, and the stopped run shows nothing more.
TEST_F(CalibrationRunTest, AStopDuringTheChipsOwnCalibrationEndsItsPolls) {
    UsePanel({});
    chip_->setCalibrationPolls(std::nullopt);
    std::stop_source stop;
    struct StopInTheLastStep : RecordingReporter {
        std::stop_source& stop;
        platform::VirtualClock& clock;
        std::int64_t lastStepFromMs = -1;
        StopInTheLastStep(std::stop_source& s, platform::VirtualClock& c) : stop(s), clock(c) {}
        void Progress(int p) override {
            RecordingReporter::Progress(p);
            if (p == 90) {  // the fine step is over; the chip's calibration comes next
                lastStepFromMs = clock.totalDelayedMs();
                clock.callAfterMs(1000, [this] { stop.request_stop(); });
            }
        }
    } reporter(stop, clock_);
    ClbJob job = Job(ClbJobKind::Calibrate);
    job.comm = [this] { return &comm_; };
    CalibrationThread(job, reporter, stop.get_token());

    ASSERT_GE(reporter.lastStepFromMs, 0) << "the run reached the chip's calibration";
    EXPECT_EQ(clock_.totalDelayedMs() - reporter.lastStepFromMs, 1000) << "two polls, then the stop";
    EXPECT_TRUE(reporter.boxes.empty());
    EXPECT_EQ(reporter.ended, 1);
}

// The run holds the link: the board taken from it (removed, reopened) ends the run with the reason,
// and nothing more goes to the chip, not even the trims it would put back.
TEST_F(CalibrationRunTest, ALinkChangeEndsTheRunWithItsReason) {
    UsePanel({});
    std::thread worker([this] { Run(Job(ClbJobKind::GetPole, ChipVersion::KR3x04)); });
    ASSERT_TRUE(
        testsupport::waitFor([this] { return chip_->scansStarted() > 20; }, std::chrono::seconds(20)));
    std::size_t framesAtChange = 0;
    {
        GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::BoardRemoved);
        EXPECT_TRUE(change) << "the run let go within the change's wait";
        framesAtChange = chip_->frames().size();
        g_LinkConf.bOpened = 0;
    }
    worker.join();
    EXPECT_EQ(chip_->frames().size(), framesAtChange);
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{LinkLostText(LinkLostReason::BoardRemoved)});
    EXPECT_EQ(reporter_.running, (std::vector<bool>{true, false}));
    EXPECT_EQ(reporter_.ended, 1);
}

// A raise at the top of a trim's range ends the step failed and leaves the trim as it was (the
// offset's 4 bits would have wrapped to 0, the capacitance's byte to 4).
TEST_F(CalibrationRunTest, ARaisePastTheTopFailsTheStepWithoutWrapping) {
    const struct {
        const char* name;
        Trim trim;
        int shift;
    } rows[] = {{"offset 15", Trim::Offset, -6500}, {"cap 250", Trim::Cap, -5000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim::CalibrationPanelConfig config;
        if (row.trim == Trim::Offset) {
            SetAllOffsets(0);
            chip_->setFactoryRegister(kRxOffsetRegister, 0xF0);  // Rx 1 at 15
            config.level = 8500 + 16 * config.perOffset;
        } else {
            SetAllOffsets(8);
            chip_->setFactoryRegister(kRxCapRegister + 1, 250);
        }
        config.rxShift = {0, row.shift, 0};
        UsePanel(config);
        ClbSession session({&comm_, kTx, kRx, &reporter_, {}, {}});
        session.EnterFactoryMode();
        const StepEnd end =
            row.trim == Trim::Offset ? AdjustOffsets(session, {kTx, kRx}) : AdjustCaps(session, {kTx, kRx});
        EXPECT_EQ(end, StepEnd::Failed);
        EXPECT_LT(session.Raw()[0][1], 7000) << "Rx 1 below the window";
        if (row.trim == Trim::Offset) {
            EXPECT_EQ(Offset(kRxOffsetRegister, 1), 15);
        } else {
            EXPECT_EQ(RxCap(1), 250);
        }
    }
}

// The fine step on a panel set to its pole (24): even differs pass at once; an Rx channel whose
// capacitance lies under the step size fails the step after the channels before it were moved.
// Either way the voltage is back where it was.
TEST_F(CalibrationRunTest, TheFineStepPutsTheVoltageBackOnEveryWayOut) {
    const struct {
        const char* name;
        int rx2Cap;
        StepEnd end;
        std::vector<int> rxCaps;
    } rows[] = {
        {"even differs", 24, StepEnd::Passed, {24, 24, 24}},
        {"Rx 2 at 2, under the step of 5", 2, StepEnd::Failed, {29, 29, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UsePanel({});
        for (int r = 0; r < kRx; ++r) {
            chip_->setFactoryRegister(static_cast<std::uint8_t>(kRxCapRegister + r),
                                      r == 2 ? row.rx2Cap : 24);
        }
        ClbSession session({&comm_, kTx, kRx, &reporter_, {}, {}});
        session.EnterFactoryMode();
        EXPECT_EQ(FineTuneCaps(session, {kTx, kRx}, 24, "Pole Information:"), row.end);
        EXPECT_EQ((std::vector<int>{RxCap(0), RxCap(1), RxCap(2)}), row.rxCaps);
        EXPECT_EQ(Voltage(), 2);
    }
}

TEST_F(CalibrationRunTest, SetAllWritesEveryChannelOrSaysItFailed) {
    ClbJob offset = Job(ClbJobKind::SetAllOffset);
    offset.values = {8, 7};
    Run(offset);
    for (int c = 0; c < kTx; ++c) {
        EXPECT_EQ(Offset(kTxOffsetRegister, c), 8) << c;
    }
    for (int c = 0; c < kRx; ++c) {
        EXPECT_EQ(Offset(kRxOffsetRegister, c), 7) << c;
    }
    EXPECT_EQ(Offset(kRxOffsetRegister, kRx), 8) << "unused channels untouched";
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Succeed to set Offset!"});
    EXPECT_EQ(reporter_.lastMessage, "Succeed to set Offset!");

    reporter_ = RecordingReporter{};
    ClbJob cap = Job(ClbJobKind::SetAllCap);
    cap.values = {40, 20};
    Run(cap);
    EXPECT_EQ(TxCap(3), 40);
    EXPECT_EQ(RxCap(2), 20);
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Succeed to set Cap!"});

    reporter_ = RecordingReporter{};
    chip_->setResponding(false);
    Run(cap);
    EXPECT_EQ(reporter_.boxes, std::vector<std::string>{"Failed to set Cap!"}) << "once, never \"Succeed\"";
    EXPECT_EQ(reporter_.ended, 1);
}

// A board that stops answering in the middle of a run: the first access whose reply never came ends
// it. Nothing more is sent (not the chip's own calibration, nor the trims put back), none of the
// run's own waits follows, and the one message names what failed and why.
TEST_F(CalibrationRunTest, ABoardThatStopsAnsweringEndsTheRunAtItsFirstSilentAccess) {
    const struct {
        const char* name;
        ClbJobKind kind;
        int answered;  // transfers answered before the board falls silent
        std::string box;
    } rows[] = {
        {"a calibration, in its first frame", ClbJobKind::Calibrate, 30,
         "Automatic calibration has failed!!!!!\r\nWait Response Timeout! The link stopped answering; "
         "nothing "
         "more was sent."},
        {"a pole search, in its first base", ClbJobKind::GetPole, 30,
         "Poles have failed to find!\r\nWait Response Timeout! The link stopped answering; nothing more was "
         "sent."},
        {"a \"Set All Cap\", at its third write", ClbJobKind::SetAllCap, 3,
         "Failed to set Cap!\r\nWait Response Timeout! The link stopped answering; nothing more was sent."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        UsePanel({});
        reporter_ = RecordingReporter{};
        sim::Fault silent = sim::Fault::drop(0x21, -1);
        silent.skip = row.answered;
        board_->faults().add(silent);
        board_->clearLog();
        clock_.clearDelays();
        Run(Job(row.kind));
        EXPECT_EQ(reporter_.boxes, std::vector<std::string>{row.box});
        EXPECT_EQ(board_->log().count(sim::LogEntry::Kind::Withheld), 1u) << "one reply waited for";
        EXPECT_EQ(board_->log().count(sim::LogEntry::Kind::Request),
                  static_cast<std::size_t>(row.answered + 1))
            << "nothing sent after it";
        EXPECT_LT(clock_.totalDelayedMs(), 500) << "the scans' short polls only: none of the run's waits";
        EXPECT_EQ(reporter_.ended, 1);
        EXPECT_FALSE(TheLinkGate().HeldElsewhere());
    }
}

}  // namespace
}  // namespace rawdata::calib
