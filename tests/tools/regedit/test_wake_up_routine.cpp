// The wake-up routine on a scripted chip and the virtual clock: lines, the go rule, waits, stops
// and the result file.

#include "platform/Clock.h"
#include "tools/regedit/WakeUpTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using End = WakeUpOutcome::End;

// A chip whose answers the test lists call by call; it notes every call.
class ScriptedLink : public WakeUpLink {
public:
    // One scripted answer. Status 0 is success and another number a failure, while an empty status
    // means that the link is held elsewhere, which ends the run.
    struct Read {
        std::optional<CommStatus> status;
        std::uint8_t value = 0;
    };
    std::deque<Read> reads;
    std::deque<std::optional<CommStatus>> writes;
    // Reads, writes and pulses share one list, so a test can check their order across the three
    // methods.
    std::vector<std::string> calls;
    std::function<void()> onRead;  // runs at each read, before it answers

    std::optional<CommStatus> ReadReg(std::uint8_t reg, std::uint8_t* value) override {
        calls.push_back("read " + hex(reg));
        if (onRead) {
            onRead();
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a failing
        // status is returned and the run can go on to its end.
        if (reads.empty()) {
            ADD_FAILURE() << "a read nobody scripted";
            return CommStatus{12};
        }
        const Read r = reads.front();
        reads.pop_front();
        // An empty optional does not equal 0 either, so a failed read and a busy link both leave
        // the caller's value untouched.
        if (r.status == 0) {
            *value = r.value;
        }
        return r.status;
    }
    std::optional<CommStatus> WriteReg(std::uint8_t reg, std::uint8_t value) override {
        calls.push_back("write " + hex(reg) + "=" + hex(value));
        if (writes.empty()) {
            ADD_FAILURE() << "a write nobody scripted";
            return CommStatus{12};
        }
        const auto w = writes.front();
        writes.pop_front();
        return w;
    }
    bool WakePulse() override {
        calls.push_back("pulse");
        return true;
    }

private:
    static std::string hex(std::uint8_t v) {
        // Without the int the byte would be streamed as a character. There is no padding: 0x88
        // becomes 88 and 3 stays 3.
        std::ostringstream s;
        s << std::hex << int{v};
        return s.str();
    }
};

class WakeUpRoutine : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wakeup-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and is copied to folder_ afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    WakeUpOutcome run(const std::string& count, const WakeUpControl& control = {}) {
        return RunWakeUpTest({count, folder_}, link_, control);
    }
    std::string resultFile() const {
        // A missing file also reads as an empty string, so tests that care about the difference
        // ask fs::exists as well. Binary mode keeps the \r\n endings as written.
        std::ifstream in(folder_ / kWakeUpResultFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    platform::VirtualClock clock_;
    // Declared after clock_, which it refers to, so that it is destroyed first.
    platform::ScopedClock useClock_{clock_};
    fs::path folder_;
    ScriptedLink link_;
};

TEST(WakeUpLine, HasItsThreePiecesWithTwoBlanksBeforeTheVerdict) {
    EXPECT_EQ(WakeUpLine(1, 0x88, 0x12, 1, true),
              "Test Number:1 Addr:0x88 Data:0x12 Return code:1  Pass.\r\n");
    // The number is decimal while data and code are lower-case hex without padding: 12 stays 12,
    // and a code of 0x1C below becomes 1c.
    EXPECT_EQ(WakeUpLine(12, 0x88, 0, 0, false), "Test Number:12 Addr:0x88 Data:0x0 Return code:0  NG.\r\n");
    EXPECT_EQ(WakeUpLine(3, 0x88, 0xAB, 0x1C, true),
              "Test Number:3 Addr:0x88 Data:0xab Return code:1c  Pass.\r\n");
}

TEST_F(WakeUpRoutine, CyclesFollowTheGoRule) {
    // The code in a line is that of the last read, and 0 when that read is not reached: the 9 of
    // cycle 3 and the 6 of cycle 6 both come out as 0.
    const std::optional<CommStatus> ok = 0;
    const std::optional<CommStatus> nack = 4;
    const std::optional<CommStatus> noDevice = 9;
    const std::optional<CommStatus> writeFailed = 6;
    // Each cycle: first read, the sleep write when go, the last read when still go.
    link_.reads = {
        {ok, 0x12}, {nack},  // 1: answers, sleeps, silent: Pass
        {ok, 0x34}, {ok},    // 2: answers, takes the sleep write, still answers: NG with code 0
        {noDevice},          // 3: no answer after an NG cycle: nothing more is tried
        {ok, 0x56}, {nack},  // 4: Pass again
        {noDevice}, {nack},  // 5: no first answer, but the last cycle passed: go on, Pass
        {noDevice},          // 6: the last cycle passed again, the sleep write fails: NG
    };
    // Five writes for six cycles, because cycle 3 ends without one.
    link_.writes = {ok, ok, ok, ok, writeFailed};
    const WakeUpOutcome outcome = run("6");
    EXPECT_EQ(outcome.end, End::Finished);
    EXPECT_EQ(outcome.count, 6);
    EXPECT_EQ(outcome.cycles, 6);
    EXPECT_EQ(outcome.path, folder_ / "WakeUpTestResult.txt");
    EXPECT_EQ(resultFile(),
              "Test Number:1 Addr:0x88 Data:0x12 Return code:4  Pass.\r\n"
              "Test Number:2 Addr:0x88 Data:0x34 Return code:0  NG.\r\n"
              "Test Number:3 Addr:0x88 Data:0x0 Return code:0  NG.\r\n"
              "Test Number:4 Addr:0x88 Data:0x56 Return code:4  Pass.\r\n"
              "Test Number:5 Addr:0x88 Data:0x0 Return code:4  Pass.\r\n"
              "Test Number:6 Addr:0x88 Data:0x0 Return code:0  NG.\r\n");
    // The pulse closes every cycle here, even the third, where nothing but the first read was
    // tried.
    EXPECT_EQ(link_.calls, (std::vector<std::string>{
                               "read 88", "write a5=3", "read 88", "pulse",  // 1
                               "read 88", "write a5=3", "read 88", "pulse",  // 2
                               "read 88", "pulse",                           // 3
                               "read 88", "write a5=3", "read 88", "pulse",  // 4
                               "read 88", "write a5=3", "read 88", "pulse",  // 5
                               "read 88", "write a5=3", "pulse",             // 6
                           }));
    EXPECT_TRUE(link_.reads.empty());
}

TEST_F(WakeUpRoutine, EachCycleWaits80100100And80MillisecondsOnTheClock) {
    // An answer, an accepted sleep write and then silence: a passing cycle, which goes through all
    // four waits.
    for (int i = 0; i < 3; ++i) {
        link_.reads.push_back({0, 1});
        link_.reads.push_back({4});
        link_.writes.push_back(0);
    }
    std::vector<std::pair<int, int>> progress;
    const std::int64_t start = clock_.nowMs();
    clock_.clearDelays();
    const WakeUpOutcome outcome =
        run("3", {.progress = [&](int done, int total) { progress.emplace_back(done, total); }});
    EXPECT_EQ(outcome.end, End::Finished);
    EXPECT_EQ(clock_.delays(),
              (std::vector<std::int64_t>{80, 100, 100, 80, 80, 100, 100, 80, 80, 100, 100, 80}));
    EXPECT_GE(clock_.nowMs() - start, 3 * 360);
    // Progress is told as a cycle begins, with the number already done, so there is no call with 3
    // of 3.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
}

TEST_F(WakeUpRoutine, CountsOfNoneZeroOrLessAndTextThatIsNoNumber) {
    // Text that is no number counts as 0 and still makes an empty file; an empty text makes none
    // and has its own end.
    const struct {
        const char* text;
        End end;
        int count;
        bool fileMade;
    } rows[] = {
        {"", End::NoCount, 0, false},
        {"0", End::Finished, 0, true},
        {"-2", End::Finished, -2, true},
        {"abc", End::Finished, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        fs::remove(folder_ / kWakeUpResultFileName);
        const WakeUpOutcome outcome = run(row.text);
        EXPECT_EQ(outcome.end, row.end);
        EXPECT_EQ(outcome.count, row.count);
        EXPECT_EQ(outcome.cycles, 0);
        EXPECT_EQ(fs::exists(folder_ / kWakeUpResultFileName), row.fileMade);
        EXPECT_EQ(resultFile(), "");
    }
    // The chip is left alone in all four rows, even where the file is made.
    EXPECT_TRUE(link_.calls.empty());
}

TEST_F(WakeUpRoutine, AStopEndsTheRunAfterTheCycleInProgressAndKeepsItsLines) {
    std::atomic<bool> stop{false};
    for (int i = 0; i < 5; ++i) {
        link_.reads.push_back({0, 1});
        link_.reads.push_back({4});
        link_.writes.push_back(0);
    }
    const WakeUpOutcome outcome = run("5", {.stopAfterCycle = &stop, .progress = [&](int done, int) {
                                                // One cycle done is told just as cycle 2 begins. The
                                                // stop is honoured after that cycle, so two lines
                                                // are written although five cycles are scripted.
                                                if (done == 1) {
                                                    stop = true;  // the operator stops during cycle 2
                                                }
                                            }});
    EXPECT_EQ(outcome.end, End::Finished);
    EXPECT_EQ(outcome.cycles, 2);
    EXPECT_EQ(resultFile(),
              "Test Number:1 Addr:0x88 Data:0x1 Return code:4  Pass.\r\n"
              "Test Number:2 Addr:0x88 Data:0x1 Return code:4  Pass.\r\n");
}

TEST_F(WakeUpRoutine, AbandoningEndsTheWaitsAtOnceAndDropsTheCycleInProgress) {
    std::stop_source abandon;
    for (int i = 0; i < 2; ++i) {
        link_.reads.push_back({0, 1});
        link_.reads.push_back({4});
        link_.writes.push_back(0);
    }
    int reads = 0;
    link_.onRead = [&] {
        // Cycle 1 takes reads 1 and 2, so the third is the first of cycle 2.
        if (++reads == 3) {
            abandon.request_stop();  // the first read of cycle 2
        }
    };
    clock_.clearDelays();
    const WakeUpOutcome outcome = run("100", {.abandon = abandon.get_token()});
    EXPECT_EQ(outcome.end, End::Abandoned);
    EXPECT_EQ(outcome.cycles, 1);
    EXPECT_EQ(resultFile(), "Test Number:1 Addr:0x88 Data:0x1 Return code:4  Pass.\r\n");
    // 360 for the whole of cycle 1 and 80 before the first read of cycle 2, 440 in all.
    EXPECT_EQ(clock_.totalDelayedMs(), 360 + 80) << "the wait after the abandoned read did not pass";
}

TEST_F(WakeUpRoutine, ALinkHeldElsewhereEndsTheRunBeforeTheCycleItHit) {
    link_.reads = {{0, 7}, {4}, {0, 7}};
    // The empty second answer hits the sleep write of cycle 2. Unlike a failed write, which gives
    // an NG line, it ends the run and leaves that cycle out of the file.
    link_.writes = {0, std::nullopt};
    const WakeUpOutcome outcome = run("3");
    EXPECT_EQ(outcome.end, End::LinkBusy);
    EXPECT_EQ(outcome.cycles, 1);
    EXPECT_EQ(resultFile(), "Test Number:1 Addr:0x88 Data:0x7 Return code:4  Pass.\r\n");
}

TEST_F(WakeUpRoutine, TheResultReplacesAnOldFileButNeverADirectoryOrAPipe) {
    {
        // The inner block closes the stream, so the old text is on disk before the run starts.
        std::ofstream old(folder_ / kWakeUpResultFileName);
        old << "an old run\r\n";
    }
    link_.reads = {{9}};
    EXPECT_EQ(run("1").end, End::Finished);
    EXPECT_EQ(resultFile(), "Test Number:1 Addr:0x88 Data:0x0 Return code:0  NG.\r\n");

    fs::remove(folder_ / kWakeUpResultFileName);
    fs::create_directory(folder_ / kWakeUpResultFileName);
    // No answers are left in the script, so a run that reached the chip here would also fail
    // through ScriptedLink.
    EXPECT_EQ(run("1").end, End::FileNotCreated);
    EXPECT_TRUE(fs::is_directory(folder_ / kWakeUpResultFileName));

    fs::remove(folder_ / kWakeUpResultFileName);
    ASSERT_EQ(mkfifo((folder_ / kWakeUpResultFileName).c_str(), 0600), 0);
    EXPECT_EQ(run("1").end, End::FileNotCreated);
    EXPECT_TRUE(fs::is_fifo(folder_ / kWakeUpResultFileName));

    // A folder that does not exist is reported the same way as a name already taken by a directory
    // or a pipe.
    EXPECT_EQ(RunWakeUpTest({"1", folder_ / "missing"}, link_, {}).end, End::FileNotCreated);
    // The two calls are the failed read and the pulse of the first run.
    EXPECT_TRUE(link_.calls.size() == 2) << "only the first run talked to the chip";
}

}  // namespace
