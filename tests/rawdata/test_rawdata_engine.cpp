// The acquisition engine against a framed chip on the simulated board, on the virtual clock: what a
// tick does with each frame, the base refresh and the synchronous base, the pause of chip
// operations, activation and deactivation, and the hand-over of snapshots.

#include "CaseName.h"
#include "EngineTestSupport.h"

#include "rawdata/model/AcquisitionTiming.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace rawtest {
namespace {

using namespace std::chrono_literals;

// ---- What a tick does ------------------------------------------------------------------------------

struct Story {
    // CaseName turns this sentence into the test's name, so it has to stay distinct from the other
    // stories' names.
    const char* name;
    // Gets the fixture as an argument because a lambda in a table is no member of it. An ASSERT
    // that fails in here leaves only the lambda.
    std::function<void(EngineTest&)> run;
};

// Gives a story the whole EngineTest fixture. googletest builds a new fixture object for each
// parameter, so the stories don't share one.
class TickStory : public EngineTest, public ::testing::WithParamInterface<Story> {};

TEST_P(TickStory, Runs) {
    GetParam().run(*this);
}

const Story kTickStories[] = {
    {"a board that stops answering after the first row: no other row is tried, they keep their values",
     [](EngineTest& t) {
         // One queued frame serves one tick. The third differs in value from the first two, so a
         // cell shows whether its row was read in the last tick (8100) or kept (8000).
         t.chip->queueRawFrames({EngineTest::Frame(8000), EngineTest::Frame(8000), EngineTest::Frame(8100)});
         t.Run();
         EXPECT_EQ(t.Fire(), 1);
         // A tick's transfers before its first row read, as the chip sees them.
         t.chip->clearFrames();
         // The transfers are counted on a second tick, since the first may carry start-up
         // transfers that later ones don't.
         EXPECT_EQ(t.Fire(), 1);
         const auto& frames = t.chip->frames();
         // The index of the first row read equals the number of transfers that come before it in a
         // tick.
         const auto firstRow = std::find_if(frames.begin(), frames.end(), [](const auto& f) {
             return !f.written.empty() && f.written[0] == 0xF5;
         });
         ASSERT_NE(firstRow, frames.end());
         sim::Fault silent = sim::Fault::drop(0x21, -1);
         // The fault must let through the transfers before the rows and the read of row 0 itself.
         // With the first row read at index 3, skip is 4: transfers 0 to 3 are answered and the
         // fifth, row 1, is the first to go unanswered.
         silent.skip = static_cast<int>(firstRow - frames.begin()) + 1;  // row 0 still answered
         t.board->faults().add(silent);
         t.chip->clearFrames();
         t.listener.Clear();
         EXPECT_EQ(t.Fire(), 1);
         // The count covers this tick alone because the chip's frames were cleared just before it.
         // The unanswered read still counts, as the request did reach the chip.
         EXPECT_EQ(t.RowReads(), 2) << "row 0, then row 1 without a reply, and no other";
         EXPECT_EQ(t.Raw(0, 0), 8100);
         EXPECT_EQ(t.Raw(3, 2), 8000) << "kept from the tick before";
         EXPECT_EQ(t.listener.Statuses(), std::vector<CommStatus>{7}) << "Wait Response Timeout!";
     }},
    {"no base: the raw frame is filled, the differ stays as it was",
     [](EngineTest& t) {
         // A marker value. Had the tick formed a differ against the empty base, this cell would
         // show 8100 - 0 instead of 5.
         t.engine->WithState([](RawDataState& s) { s.differ[1][1] = 5; });
         t.chip->queueRawFrames({EngineTest::Frame(8000, {{1, 1, 8100}})});
         t.Run();
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.Raw(1, 1), 8100);
         EXPECT_EQ(t.Raw(3, 2), 8000);
         EXPECT_EQ(t.Differ(1, 1), 5);
         EXPECT_EQ(t.Differ(3, 2), 0);
         EXPECT_EQ(t.listener.Statuses(), std::vector<CommStatus>{0}) << "Comm OK.";
         EXPECT_EQ(t.RowReads(), 4);
     }},
    {"base refresh: 8 frames added, the 9th tick averages and adds none",
     [](EngineTest& t) {
         t.Run();
         t.engine->RefreshBase();
         EXPECT_EQ(t.State(&RawDataState::statusText), "Refresh Base...");
         EXPECT_EQ(t.State(&RawDataState::progress), (ProgressState{true, 8, 0}));
         std::vector<Rows> frames;
         // Each frame has its own value, so the average tells which frames went into it. Frames 0
         // to 7 give 64028 / 8 = 8003 after truncation; with 8008 added, nine frames would average
         // 8004.
         for (std::uint16_t k = 0; k < 9; ++k) {
             frames.push_back(EngineTest::Frame(static_cast<std::uint16_t>(8000 + k)));
         }
         frames.push_back(EngineTest::Frame(8010));
         t.chip->queueRawFrames(frames);
         EXPECT_EQ(t.Fire(8), 8);
         EXPECT_EQ(t.State(&RawDataState::baseFrameIndex), 8);
         EXPECT_EQ(t.State(&RawDataState::progress), (ProgressState{true, 8, 8}));
         // During a refresh the base cells serve as the accumulator: 8000 * 8 + (0 + 1 + ... + 7)
         // = 64028. That is no usable base yet, which is why basePresent has to stay false until
         // the division.
         EXPECT_EQ(t.Base(2, 2), 8000 * 8 + 28) << "the sum so far";
         EXPECT_FALSE(t.State(&RawDataState::basePresent));
         // The division happens at the start of a tick of its own, the ninth. Its frame still
         // reaches the raw values but not the base.
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.Raw(2, 2), 8008);
         EXPECT_EQ(t.Base(2, 2), 8003) << "(8000 + ... + 8007) / 8, the 9th frame not in it";
         EXPECT_TRUE(t.State(&RawDataState::basePresent));
         EXPECT_FALSE(t.State(&RawDataState::baseRefresh));
         EXPECT_EQ(t.State(&RawDataState::baseFrameCount), 8);
         EXPECT_EQ(t.State(&RawDataState::baseFrameIndex), 0);
         EXPECT_EQ(t.State(&RawDataState::statusText), "");
         EXPECT_FALSE(t.State(&RawDataState::progress).visible);
         EXPECT_EQ(t.Differ(2, 2), 0) << "no differ is formed while the refresh runs";
         EXPECT_EQ(t.Fire(), 1);
         // The tenth frame is the first to be compared with the new base: 8010 - 8003 = 7.
         EXPECT_EQ(t.Differ(2, 2), 7);
     }},
    {"deactivation in the middle of a refresh leaves no base",
     [](EngineTest& t) {
         // Starts with a valid base and a differ, to show that an interrupted refresh doesn't fall
         // back to them. The refresh uses the same cells for its sum, so the old base is gone once
         // it runs.
         t.SetBase(7000);
         t.engine->WithState([](RawDataState& s) { s.differ[0][0] = 12; });
         t.chip->setRawFrame(EngineTest::Frame(8000));
         t.Run();
         t.engine->RefreshBase();
         EXPECT_EQ(t.Fire(3), 3);
         t.engine->Deactivate();
         EXPECT_FALSE(t.engine->IsTicking());
         EXPECT_FALSE(t.State(&RawDataState::baseRefresh));
         EXPECT_FALSE(t.State(&RawDataState::basePresent));
         // Three of eight frames leave a partial sum in the cells. It is zeroed together with the
         // differ, so that nothing later can take it for an average.
         EXPECT_EQ(t.Base(0, 0), 0);
         EXPECT_EQ(t.Base(3, 2), 0);
         EXPECT_EQ(t.Differ(0, 0), 0);
         EXPECT_EQ(t.State(&RawDataState::baseFrameIndex), 0);
         EXPECT_FALSE(t.State(&RawDataState::progress).visible);
     }},
    {"differ-maximum hold: -7 held, then +7 of the same size takes its place",
     [](EngineTest& t) {
         t.SetBase(8000);
         t.engine->WithState([](RawDataState& s) { s.differMaxHold = 1; });
         // Against a base of 8000 these give -7, +7, +3 and -9. The hold compares sizes without
         // the sign and lets an equal size replace the old value: +7 displaces -7, +3 is too small
         // to displace 7, and -9 is larger and wins.
         const std::uint16_t values[] = {7993, 8007, 8003, 7991};
         const std::int32_t held[] = {-7, 7, 7, -9};
         for (std::uint16_t v : values) {
             t.chip->queueRawFrames({EngineTest::Frame(8000, {{2, 1, v}})});
         }
         t.Run();
         for (std::int32_t h : held) {
             EXPECT_EQ(t.Fire(), 1);
             EXPECT_EQ(t.Differ(2, 1), h);
             // A cell that stays at its base holds 0, so the maximum is kept for each cell
             // separately.
             EXPECT_EQ(t.Differ(0, 0), 0);
         }
     }},
    {"differ catching with limit 1: stopped in the tick, no status, the other rows still read",
     [](EngineTest& t) {
         t.SetBase(8000);
         t.engine->SetCatchRange(false, true, 0, 200);
         // 201 is the smallest differ above the 200 set as the range's end, and 300 lies in a
         // later row of the same frame. The two frames behind it are for the ticks after the
         // restart.
         t.chip->queueRawFrames({EngineTest::Frame(8000, {{1, 1, 8201}, {3, 2, 8300}}),
                                 EngineTest::Frame(8150), EngineTest::Frame(8400)});
         t.Run();
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.engine->StopFlag(), 1);
         EXPECT_FALSE(t.State(&RawDataState::catching).catching);
         // Two cells in different rows are out of range, yet the frame is reported once.
         EXPECT_EQ(t.listener.Catches(), 1);
         EXPECT_TRUE(t.listener.Statuses().empty()) << "no status for the caught frame";
         EXPECT_EQ(t.RowReads(), 4);
         EXPECT_EQ(t.Differ(1, 1), 201);
         EXPECT_EQ(t.Differ(3, 2), 300) << "the rows after the catch are formed";
         EXPECT_EQ(t.listener.Snapshots(), 1) << "the caught frame is shown";
         // Fire counts the timer's calls, not the frames read: it returns 1 although the stop flag
         // makes this tick do nothing. No queued frame is used up either.
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.RowReads(), 4) << "stopped: the next tick reads nothing";
         // "Start RawData" resumes without arming catching again.
         t.engine->SetStopFlag(0);
         // These ticks take the 8150 and the 8400 frame. The second gives a differ of 400, well
         // over 200, and still there is no second catch, because clearing the flag doesn't arm
         // catching.
         EXPECT_EQ(t.Fire(2), 2);
         EXPECT_EQ(t.Differ(0, 0), 400);
         EXPECT_EQ(t.listener.Catches(), 1);
     }},
    {"a failed middle row keeps its differ row and posts its own status",
     [](EngineTest& t) {
         t.SetBase(8000);
         // The first frame fills every row with a differ of 5, the second would make it 9. A row
         // still at 5 after the second tick was therefore not written.
         t.chip->queueRawFrames({EngineTest::Frame(8005), EngineTest::Frame(8009)});
         t.Run();
         EXPECT_EQ(t.Fire(), 1);
         t.chip->failRawRow(1, 1);
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.Differ(0, 0), 9);
         EXPECT_EQ(t.Differ(1, 0), 5) << "the failed row keeps its values";
         EXPECT_EQ(t.Raw(1, 0), 8005);
         EXPECT_EQ(t.Differ(3, 2), 9) << "the last row succeeded";
         const auto statuses = t.listener.Statuses();
         ASSERT_EQ(statuses.size(), 2u);
         EXPECT_EQ(statuses[0], 0);
         EXPECT_NE(statuses[1], 0) << "the first failing row's status, although the last row succeeded";
     }},
    {"channel counts outside 1..80: Invalid Parameter!, the previous counts kept",
     [](EngineTest& t) {
         t.chip->setRawFrame(EngineTest::Frame(8000));
         t.Run();
         // One above the upper limit. The tick reports status 3 and then goes on with the 4 rows
         // it had, so a second status, 0, follows for the frame itself.
         g_PanelConf.nTxNum = 81;
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.listener.Statuses(), (std::vector<CommStatus>{3, 0}));
         EXPECT_EQ(t.State(&RawDataState::tx), 4u);
         EXPECT_EQ(t.RowReads(), 4);
         g_PanelConf.nTxNum = 2;
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.State(&RawDataState::tx), 2u);
         // The count runs on over both ticks: 4 rows with the old counts plus 2 with the new.
         EXPECT_EQ(t.RowReads(), 6);
     }},
    {"no tick without reading enabled, with the stop flag, or without an open device",
     [](EngineTest& t) {
         t.chip->setRawFrame(EngineTest::Frame(8000));
         t.Run();
         // The three conditions are tried one at a time, with the former put back before the next
         // is set, so each Fire is held up by exactly one of them.
         SetReadEnable(0);
         t.Fire();
         SetReadEnable(1);
         t.engine->SetStopFlag(1);
         t.Fire();
         t.engine->SetStopFlag(0);
         g_LinkConf.bOpened = 0;
         t.Fire();
         EXPECT_TRUE(t.chip->frames().empty());
         EXPECT_TRUE(t.listener.Statuses().empty());
         // TicksRun counts only ticks that get past these conditions. Other tests rely on this to
         // tell a working tick from one that met a pause.
         EXPECT_EQ(t.engine->TicksRun(), 0u);
     }},
    {"a failed scan start is reported and nothing is formed",
     [](EngineTest& t) {
         // The scan never finishes, so the tick ends with status 12 before any row is read.
         // Without a frame there is no snapshot to announce.
         t.chip->setScanPolls(std::nullopt);
         t.Run();
         t.Fire();
         EXPECT_EQ(t.listener.Statuses(), std::vector<CommStatus>{12});
         EXPECT_EQ(t.RowReads(), 0);
         EXPECT_EQ(t.listener.Snapshots(), 0);
     }},
    {"self-capacitance: raw - base divided by 15 / CF (CF 4: by 3)",
     [](EngineTest& t) {
         // Class 1 sends the tick down the self-capacitance path, which has its own raw, base and
         // differ arrays and its own base flag.
         g_ChipClass = 1;
         t.engine->WithState([](RawDataState& s) {
             s.scap.channels = 3;
             s.scap.cfFactor = 4;
             s.scapBase.fill(8000);
             s.scapBasePresent = true;
         });
         t.chip->setRawFrame(EngineTest::Frame(8010));
         t.Run();
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.State(&RawDataState::scapRaw)[2], 8010);
         // Both divisions are integer: 15 / 4 gives 3, and (8010 - 8000) / 3 gives 3.
         EXPECT_EQ(t.State(&RawDataState::scapDiffer)[2], 3);
         t.engine->WithState([](RawDataState& s) { s.scap.cfFactor = 15; });
         t.Fire();
         EXPECT_EQ(t.State(&RawDataState::scapDiffer)[2], 10) << "CF 15: by 1";
         // The factor goes back to 4, which alone would give 3 again. A result of 10 thus comes
         // from the undivided flag overriding the factor.
         t.engine->WithState([](RawDataState& s) {
             s.scap.cfFactor = 4;
             s.scap.undivided = true;
         });
         t.Fire();
         EXPECT_EQ(t.State(&RawDataState::scapDiffer)[2], 10) << "undivided";
         EXPECT_EQ(t.listener.Statuses(), (std::vector<CommStatus>{0, 0, 0}));
     }},
    {"self-capacitance without a base: the differ stays; a repaint every fourth tick",
     [](EngineTest& t) {
         g_ChipClass = 1;
         t.engine->WithState([](RawDataState& s) {
             s.scap.channels = 2;
             s.scapDiffer[0] = 17;
             // What counts is scapBasePresent, not the content of the array. If the values were
             // used, the marker 17 would be overwritten.
             s.scapBase.fill(8000);  // values, but no refresh formed them
         });
         t.chip->setRawFrame(EngineTest::Frame(8010));
         t.Run();
         // The snapshot is taken after each tick because an untaken one holds back further
         // notices. What remains is the engine's own rhythm: 8 ticks, one notice in four, 2 in
         // all.
         for (int k = 1; k <= 8; ++k) {
             EXPECT_EQ(t.Fire(), 1);
             t.engine->TakeSnapshot();
         }
         EXPECT_EQ(t.State(&RawDataState::scapDiffer)[0], 17);
         EXPECT_EQ(t.listener.Snapshots(), 2);
     }},
};

// googletest accepts only letters, digits and underscores in a parameter's name, so the sentences
// have to pass through CaseName.
INSTANTIATE_TEST_SUITE_P(Engine, TickStory, ::testing::ValuesIn(kTickStories),
                         [](const auto& story) { return CaseName(story.param.name); });

// ---- The synchronous base --------------------------------------------------------------------------

TEST_F(EngineTest, CalcBaseDataAveragesEightFramesAndGivesUpOnAChipThatWillNotStart) {
    // Each row scripts the chip or board, then gives the result, two base cells, the statuses
    // posted and the scans started. Two cells are needed because a failing row affects its own
    // cells only.
    const struct {
        const char* name;
        std::function<void()> script;
        bool result;
        std::int32_t base00;
        std::int32_t base20;
        std::vector<CommStatus> statuses;
        // Tells a retry from giving up at once: three scans for a chip that doesn't finish, none
        // where the board or device is missing.
        int scans;
    } rows[] = {
        {"eight frames, shifted right by 3",
         [&] {
             // The sum 64028 shifted right by 3 is 8003; the remainder of 4 is dropped.
             std::vector<Rows> frames;
             for (std::uint16_t k = 0; k < 8; ++k) {
                 frames.push_back(Frame(static_cast<std::uint16_t>(8000 + k)));
             }
             chip->queueRawFrames(frames);
         },
         true,
         8003,
         8003,
         {},
         8},
        {"a row that keeps failing adds nothing to its frame",
         [&] {
             chip->setRawFrame(Frame(8000));
             // Row 2 is missing from one of the eight frames, but the sum is still divided by 8: 7
             // * 8000 = 56000, shifted by 3, gives 7000. The other rows keep the full 8000.
             chip->failRawRow(1, 2);
         },
         true,
         8000,
         7000,
         {},
         8},
        {"a chip whose scan never ends: three tries, then Comm Error!",
         [&] { chip->setScanPolls(std::nullopt); },
         false,
         0,
         0,
         {12},
         3},
        {"the device closed: nothing is tried, No Device!",
         [&] { g_LinkConf.bOpened = 0; },
         false,
         0,
         0,
         {9},
         0},
        {"a board that stops answering: its status at once, no second try",
         [&] { board->faults().add(sim::Fault::drop(0x21, -1)); },
         false,
         0,
         0,
         {7},
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The scripts leave faults, a closed device or a stuck scan behind, so every row needs a
        // new set-up.
        Renew();
        // An old base that no row expects to see again. A failed run must end with 0 and no base
        // present, not with the earlier 5000.
        SetBase(5000);
        const int scansBefore = chip->scansStarted();
        row.script();
        EXPECT_EQ(engine->CalcBaseData(), row.result);
        EXPECT_EQ(State(&RawDataState::basePresent), row.result);
        EXPECT_EQ(Base(0, 0), row.base00);
        EXPECT_EQ(Base(2, 0), row.base20);
        // A successful run posts no status; its outcome is the return value alone.
        EXPECT_EQ(listener.Statuses(), row.statuses);
        EXPECT_EQ(chip->scansStarted() - scansBefore, row.scans);
    }
}

// ---- Pausing ---------------------------------------------------------------------------------------

// A trim written while a tick is in the middle of its frame: the pause sets the stop flag, waits for
// the tick to end and for its 500 ms from the flag on, and only then writes; ticks that come
// meanwhile make no transfer.
TEST_F(EngineTest, APauseWaitsOutARunningTickAndNoTickTransferFallsInsideIt) {
    chip->setRawFrame(Frame(8000));
    Run();
    // Stops the tick at row 1, with part of its frame read, until Release. This makes the overlap
    // with the pause certain instead of a matter of timing.
    comm.HoldRow(1);
    std::thread tick([&] { Fire(); });
    // The pause may start only now. Were it to set the stop flag before the tick began, the tick
    // would do nothing and there would be nothing to wait out.
    ASSERT_TRUE(comm.WaitUntilHeld());

    // Read before the pause thread exists, so the stop flag goes up at t0 or later and t0 + 500 is
    // a valid lower bound for the write.
    const std::int64_t t0 = clock.nowMs();
    clock.clearDelays();
    // A value the operation doesn't return, so the later check for 0 proves that its status was
    // passed through RunPaused.
    CommStatus written = 0xEE;
    std::thread pause(
        [&] { written = engine->RunPaused(500ms, [](CComm& c) { return c.SetTxCap(2, 33); }); });
    // The flag is raised before any waiting, which makes it the outside sign that the pause has
    // begun.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->StopFlag() == 1; }, 10s));

    // Another tick while paused does nothing (the timer's thread is the held one: this stands in for
    // the next period).
    const auto ticksBefore = engine->TicksRun();
    std::thread second([&] { engine->RawDataTimerProc(); });
    second.join();
    EXPECT_EQ(engine->TicksRun(), ticksBefore);
    // The trim of channel n lives in register 0x36 + n, so channel 2 is 0x38.
    EXPECT_NE(chip->factoryRegister(0x38), 33) << "nothing written while the tick is under way";

    // Has to come before the joins: the pause waits for the tick, and the tick waits for this
    // call.
    comm.Release();
    tick.join();
    pause.join();
    const std::int64_t t1 = clock.nowMs();
    EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{500}) << "the tick took no time of its own";
    EXPECT_EQ(written, 0);
    EXPECT_EQ(engine->StopFlag(), 0) << "the kept value is back";
    EXPECT_EQ(chip->factoryRegister(0x38), 33);

    // A copy, so that it stays as it is now when the later tick adds transfers.
    const auto frames = chip->frames();
    // The size stands for "not found"; the assertion after the loop checks that it was replaced.
    // The loop keeps the last match.
    std::size_t write = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].written.size() == 4 && frames[i].written[0] == 0xF3 && frames[i].written[1] == 0x38) {
            write = i;
        }
    }
    ASSERT_LT(write, frames.size());
    EXPECT_EQ(write, frames.size() - 1) << "every transfer of the tick came before the write";
    EXPECT_GE(frames[write].atMs, t0 + 500);
    EXPECT_LE(frames[write].atMs, t1);
    for (std::size_t i = 0; i < write; ++i) {
        EXPECT_LE(frames[i].atMs, frames[write].atMs);
    }
    EXPECT_EQ(RowReads(), 4) << "the held tick finished its frame";

    // Once the pause is over the ticks go on, after its end.
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(RowReads(), 8);
    const auto after = chip->frames();
    // Begins behind the transfers already checked, so only those of the new tick are compared with
    // the end of the pause.
    for (std::size_t i = frames.size(); i < after.size(); ++i) {
        EXPECT_GE(after[i].atMs, t1);
    }
}

// A pause restores the flag's former value and doesn't simply clear it. Otherwise any chip
// operation would restart an acquisition that had been stopped before.
TEST_F(EngineTest, APauseKeepsAStopFlagThatWasSetAndWaitsLongerForClassTwo) {
    const struct {
        std::uint32_t chipClass;
        std::uint8_t before;
        std::int64_t wait;
    } rows[] = {{0, 0, 500}, {0, 1, 500}, {2, 0, 1200}, {3, 0, 500}};
    for (const auto& row : rows) {
        g_ChipClass = row.chipClass;
        engine->SetStopFlag(row.before);
        clock.clearDelays();
        // Neither 0 nor 1, so the check also fails if the operation was never called.
        std::uint8_t inside = 0xEE;
        EXPECT_EQ(engine->RunPaused(ChipOperationPause(g_ChipClass.load()),
                                    [&](CComm&) {
                                        inside = engine->StopFlag();
                                        return CommStatus{0};
                                    }),
                  0);
        EXPECT_EQ(inside, 1);
        EXPECT_EQ(engine->StopFlag(), row.before);
        EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{row.wait});
    }
}

// Ticks on one thread, trims edited on another and snapshots taken on a third: nothing is shared
// without the engine's lock or the link gate (run it under ThreadSanitizer: the tsan preset).
TEST_F(EngineTest, AThousandTicksWhileTrimsAreEditedFromAnotherThread) {
    chip->setRawFrame(Frame(8000, {{2, 2, 8600}}));
    SetBase(8000);
    Run();
    ASSERT_EQ(Fire(), 1) << "the chip in factory mode, as an activation leaves it";
    // Ends the loops of the editor and of the main thread once the ticker is done. It is atomic
    // because three threads use it.
    std::atomic<bool> ticking{true};
    // Fires until a thousand ticks went to the chip; fires that meet a pause do nothing.
    std::thread ticker([&] {
        // A real-time limit, so that a deadlocked or starved engine shows up as a wrong tick count
        // and not as an endless loop.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (engine->TicksRun() < 1001 && std::chrono::steady_clock::now() < end) {
            Fire();
        }
        ticking = false;
    });
    // A plain int is enough: only the editor changes it, and the main thread reads it after the
    // join.
    int edits = 0;
    std::thread editor([&] {
        while (ticking) {
            const auto channel = static_cast<std::uint8_t>(edits % 4);
            const auto value = static_cast<std::uint8_t>(edits % 64);
            // The two halves of an edit are guarded differently: the configuration under the
            // engine's lock, the chip write inside a pause. Publish then makes the change visible
            // to the snapshots.
            engine->WithState([&](RawDataState& s) { s.config.txCap[channel] = value; });
            EXPECT_EQ(engine->RunPaused(ChipOperationPause(g_ChipClass.load()),
                                        [&](CComm& c) { return c.SetTxCap(channel, value); }),
                      0);
            engine->Publish();
            ++edits;
            // Let a tick through before the next edit.
            const auto ticks = engine->TicksRun();
            // Without this wait the pauses could follow each other so closely that hardly a tick
            // gets through. The check of ticking lets the editor leave when no further tick will
            // come.
            testsupport::waitFor([&] { return !ticking || engine->TicksRun() > ticks; }, 10s);
        }
    });
    std::uint64_t shown = 0;
    while (ticking) {
        const RawDataSnapshot& s = engine->TakeSnapshot();
        shown = std::max(shown, s.serial);
        // Zero is accepted for a snapshot from before the first frame. Anything else than 8600
        // would mean that a snapshot was read while it was being written.
        EXPECT_TRUE(s.raw[2][2] == 0 || s.raw[2][2] == 8600) << s.raw[2][2];
        std::this_thread::yield();
    }
    ticker.join();
    editor.join();
    // The first tick plus a thousand. Only one thread fires and it checks the count before each
    // call, so the total can't overshoot.
    EXPECT_EQ(engine->TicksRun(), 1001u);
    EXPECT_GT(edits, 10);
    EXPECT_GT(shown, 0u);
    EXPECT_EQ(Differ(2, 2), 600);
    // The last edit had the number edits - 1. After 130 edits that is 129: channel 1, register
    // 0x37, value 129 % 64 = 1.
    const auto last = static_cast<std::uint8_t>((edits - 1) % 4);
    EXPECT_EQ(chip->factoryRegister(static_cast<std::uint8_t>(0x36 + last)), (edits - 1) % 64);
}

// ---- Activation and deactivation -------------------------------------------------------------------

// The activation leaves the chip to settle after its factory-mode entry without waiting for it: the
// first tick does, before its first transfer.
TEST_F(EngineTest, ActivationAndDeactivationSetTheBoardTheSettleAndThePeriod) {
    // The period follows the number of tx channels at 15 ms each, as in 10 * 15 = 150 and 80 * 15
    // = 1200. Class 1 has 20 ms with 10 channels, so there the count doesn't set it this way.
    const struct {
        std::uint32_t chipClass;
        std::uint32_t tx;
        std::chrono::milliseconds period;
    } rows[] = {{0, 10, 150ms}, {0, 4, 60ms}, {2, 80, 1200ms}, {1, 10, 20ms}};
    for (const auto& row : rows) {
        g_ChipClass = row.chipClass;
        g_PanelConf.nTxNum = row.tx;
        clock.clearDelays();
        const std::int64_t activated = clock.nowMs();
        engine->Activate();
        EXPECT_TRUE(clock.delays().empty()) << "the activation does not wait for the chip";
        EXPECT_EQ(board->settings().i2cWriteReadDelay, 300);
        EXPECT_EQ(chip->mode(), sim::FramedChip::Mode::Factory);
        ASSERT_TRUE(engine->StartTicking());
        EXPECT_EQ(manual->period(), row.period);
        EXPECT_EQ(engine->Period(), row.period);
        EXPECT_TRUE(engine->IsTicking());
        // The activation has made transfers of its own to enter factory mode; the tick's first
        // transfer is the one at this index.
        const std::size_t framesBefore = chip->frames().size();
        EXPECT_EQ(Fire(), 1);
        ASSERT_FALSE(clock.delays().empty());
        EXPECT_EQ(clock.delays().front(), 150) << "the settle first, then the frame's own scan waits";
        const auto frames = chip->frames();
        ASSERT_GT(frames.size(), framesBefore);
        EXPECT_GE(frames[framesBefore].atMs, activated + 150) << "the tick's first transfer after the settle";
        clock.clearDelays();
        engine->Deactivate();
        EXPECT_TRUE(clock.delays().empty()) << "no tick under way, the chip settled: nothing to wait for";
        EXPECT_EQ(board->settings().i2cWriteReadDelay, 100);
        EXPECT_FALSE(engine->IsTicking());
        // The flag stays set after a deactivation. The next round shows that starting again lifts
        // it, since its tick makes transfers.
        EXPECT_EQ(engine->StopFlag(), 1);
    }
}

// A deactivation waits for what it must and for nothing else: the rest of the chip's settle (what
// the window does next may talk to the chip) and the tick under way.
TEST_F(EngineTest, ADeactivationWaitsOnlyForTheSettleLeftAndTheTickUnderWay) {
    // The expected waits are what remains of the 150 ms settle: all of it right after the
    // activation, 150 - 100 = 50 after 100 ms, and none if a tick has already waited or there was
    // no activation.
    const struct {
        const char* name;
        std::function<void(EngineTest&)> before;
        std::vector<std::int64_t> waits;
    } rows[] = {
        {"never activated", [](EngineTest&) {}, {}},
        {"activated just now", [](EngineTest& t) { t.engine->Activate(); }, {150}},
        {"activated 100 ms ago",
         [](EngineTest& t) {
             t.engine->Activate();
             // Moves the clock without recording a delay, so the 100 ms don't appear among the
             // waits.
             t.clock.advanceMs(100);
         },
         {50}},
        {"activated and settled by a tick",
         [](EngineTest& t) {
             t.engine->Activate();
             ASSERT_TRUE(t.engine->StartTicking());
             t.Fire();
             // Drops the settle and scan waits of the tick, leaving only what the deactivation
             // itself adds.
             t.clock.clearDelays();
         },
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Renew();
        chip->setRawFrame(Frame(8000));
        clock.clearDelays();
        row.before(*this);
        engine->Deactivate();
        EXPECT_EQ(clock.delays(), row.waits);
        EXPECT_FALSE(engine->IsTicking());
    }

    // A tick in the middle of its frame: the deactivation returns once it has ended, and waits for
    // no time of its own.
    Renew();
    chip->setRawFrame(Frame(8000));
    Run();
    comm.HoldRow(1);
    std::thread tick([&] { Fire(); });
    ASSERT_TRUE(comm.WaitUntilHeld());
    clock.clearDelays();
    std::atomic<bool> deactivated{false};
    std::thread deactivation([&] {
        engine->Deactivate();
        deactivated = true;
    });
    // Deactivate sets the stop flag first and waits afterwards. With the flag up and the tick
    // still held, it can't have returned, so the next check doesn't depend on timing.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->StopFlag() == 1; }, 10s));
    EXPECT_FALSE(deactivated.load()) << "the tick is still under way";
    comm.Release();
    tick.join();
    deactivation.join();
    EXPECT_TRUE(clock.delays().empty());
    EXPECT_EQ(RowReads(), 4) << "the tick finished its frame";
    EXPECT_FALSE(engine->IsTicking());
}

TEST_F(EngineTest, DeactivationReturnsWithThePeriodicTimersTickStopped) {
    // Replaces the hand-fired timer by the real periodic one, whose ticks come on their own while
    // the test thread deactivates.
    MakeEngine(std::make_unique<platform::PeriodicTimer>());
    chip->setRawFrame(Frame(8000));
    engine->Activate();
    ASSERT_TRUE(engine->StartTicking());
    // Two ticks show that the timer repeats, so a further one may be due or running when
    // Deactivate is called.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine->TicksRun() >= 2; }, 10s));
    engine->Deactivate();
    EXPECT_FALSE(engine->IsTicking());
    // Stopping the timer isn't enough: a tick that had already begun must have ended too by the
    // time Deactivate returns.
    EXPECT_FALSE(engine->TickInFlight());
}

// ---- Snapshots -------------------------------------------------------------------------------------

TEST_F(EngineTest, TheWindowIsToldOnceUntilItTakesTheNewestSnapshot) {
    chip->setRawFrame(Frame(8000));
    Run();
    // Five frames with no snapshot taken between them. The pending notice is not repeated, but the
    // content behind it is replaced each time, so the late reader gets 8005 and not 8001.
    for (std::uint16_t k = 1; k <= 5; ++k) {
        chip->setRawFrame(Frame(static_cast<std::uint16_t>(8000 + k)));
        EXPECT_EQ(Fire(), 1);
    }
    EXPECT_EQ(listener.Snapshots(), 1) << "one repaint pending at most";
    EXPECT_TRUE(engine->SnapshotPending());
    const RawDataSnapshot& s = engine->TakeSnapshot();
    EXPECT_EQ(s.raw[0][0], 8005) << "the newest frame";
    EXPECT_EQ(s.tx, 4u);
    // Copied by value, so the comparisons below don't depend on what s refers to after the next
    // TakeSnapshot.
    const std::uint64_t serial = s.serial;
    EXPECT_FALSE(engine->SnapshotPending());
    EXPECT_EQ(engine->TakeSnapshot().serial, serial) << "nothing new: the same snapshot";
    EXPECT_EQ(Fire(), 1);
    // Taking the snapshot cleared the pending mark, so the next frame is announced again.
    EXPECT_EQ(listener.Snapshots(), 2);
    EXPECT_GT(engine->TakeSnapshot().serial, serial);
}

}  // namespace
}  // namespace rawtest
