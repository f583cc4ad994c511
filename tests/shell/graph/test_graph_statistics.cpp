/*
 * Checks the touch graph's statistics at three levels: the point-to-line distance alone, the
 * statistics machine on a scripted clock, and the thread that drives the machine. Scripts are
 * lists of timed steps built by small helpers and joined with +. StatisticsRig replays a script by
 * changing the shared touch state or calling the machine's Pass, and its hooks record the lamp
 * changes and texts that result. The last test instead lets the real thread decide when to pass,
 * and counts the passes while a virtual clock is moved by hand.
 */
#include "shell/graph/GraphStatistics.h"

#include "WaitFor.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- PointLineDistance ---------------------------------------------------------------------------

TEST(PointLineDistance, DistanceOfAPointFromTheLineThroughTwoOthers) {
    // Two coinciding points define no line, so the expected distance is 0 even though p lies 4 and
    // 25 away from them. The steep row follows from the line y = 100x: for (0, 50) the distance is
    // |100*0 - 50| / sqrt(100*100 + 1), which is 50 / sqrt(10001).
    const struct {
        const char* name;
        GraphPoint a, b, p;
        double distance;
    } cases[] = {
        {"a and b coincide", {5, 5}, {5, 5}, {9, 30}, 0.0},
        {"p is a", {0, 0}, {10, 20}, {0, 0}, 0.0},
        {"p is b", {0, 0}, {10, 20}, {10, 20}, 0.0},
        {"vertical line, p to the right", {10, 0}, {10, 100}, {30, 50}, 20.0},
        {"vertical line, p to the left", {10, 0}, {10, 100}, {4, 7}, 6.0},
        {"horizontal line", {0, 50}, {100, 50}, {30, 70}, 20.0},
        {"diagonal", {0, 0}, {10, 10}, {10, 0}, 10.0 / std::sqrt(2.0)},
        {"on a diagonal", {0, 0}, {10, 10}, {5, 5}, 0.0},
        {"beyond the ends, still on the line", {0, 0}, {10, 10}, {-7, -7}, 0.0},
        {"steep but not vertical", {0, 0}, {1, 100}, {0, 50}, 50.0 / std::sqrt(10001.0)},
        {"falling line", {0, 100}, {100, 0}, {0, 0}, 100.0 / std::sqrt(2.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(PointLineDistance(c.a, c.b, c.p), c.distance, 1e-9);
    }
}

// --- The statistics machine on a scripted clock ---------------------------------------------------

// What the page does to the shared state for one report, and the machine's passes between reports.
struct Step {
    // Report and Lift change the touch state; Pass only runs the machine on whatever state is
    // there.
    enum Kind { Report, Lift, Pass } kind;
    std::int64_t tick;
    // Read for Report steps only; the default lets Lift and Pass steps be written with just a kind
    // and a tick.
    GraphPoint point{};
};
using Script = std::vector<Step>;

// The left operand is taken by value, so the append works on a copy and neither operand changes.
Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Sample {
    std::int64_t tick;
    std::int32_t x, y;
};

// Touching reports, each followed one millisecond later by a pass of the machine.
Script Touch(std::initializer_list<Sample> samples) {
    Script script;
    for (const Sample& s : samples) {
        script.push_back({Step::Report, s.tick, {s.x, s.y}});
        // The pass comes 1 ms after its report, so the machine sees an idle time of 1 ms there,
        // below the line test's 5 ms, even when reports are 10 ms apart. A longer gap is only
        // noticed if a PassAt step is put inside it.
        script.push_back({Step::Pass, s.tick + 1});
    }
    return script;
}

// A straight run of points from (x, y), dx and dy apart, one report every interval milliseconds.
Script Straight(std::int64_t tick, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                int points, std::int64_t interval) {
    // Straight(1000, 10, 50, 5, 0, 3, 10) yields (10, 50) at 1000, (15, 50) at 1010 and (20, 50)
    // at 1020, each with its pass 1 ms later. Zero points give an empty script.
    Script script;
    for (int i = 0; i < points; ++i) {
        script = script + Touch({{tick + i * interval, x + i * dx, y + i * dy}});
    }
    return script;
}

// The report without a touching point, and the pass after it.
Script Lift(std::int64_t tick) {
    // The Lift step ends up second to last in any script that finishes with this helper; the
    // stroke test relies on that to find the tick of the last lift.
    return {{Step::Lift, tick}, {Step::Pass, tick + 1}};
}

// Lets time go by without a report, to create a gap inside a touch or to let the lamps' second run
// out.
Script PassAt(std::int64_t tick) {
    return {{Step::Pass, tick}};
}

struct LampChange {
    GraphLamp lamp;
    std::uint8_t state;
    std::int64_t tick;
};

// Stands in for both the page and the clock. The hooks capture this, so a rig has to stay where it
// was built for as long as its machine is used.
class StatisticsRig {
public:
    explicit StatisticsRig(int lineTimes = 5, int lineDis = 9, int linearityDis = 9)
        : machine_(state_, limits_, hooks()) {
        // The machine is already constructed here, but the limits are in place before any script
        // can make it pass.
        limits_.nTestLineTimes = lineTimes;
        limits_.nTestLineDis = lineDis;
        limits_.nTestLinerityDis = linearityDis;
    }

    void Run(const Script& script) {
        for (const Step& step : script) {
            // Time never runs backwards: if the wait hook has moved the clock past a step's tick,
            // the step happens at the current time instead.
            now_ = std::max(now_, step.tick);
            switch (step.kind) {
                // The braces end the lock with the step, so the mutex is free again when a
                // following Pass step runs.
                case Step::Report: {
                    std::lock_guard lock(state_.mutex);
                    state_.dwLastPacketTick = now_;
                    state_.bTouching = true;
                    state_.traces[0].Append(step.point);
                    break;
                }
                case Step::Lift: {
                    std::lock_guard lock(state_.mutex);
                    state_.dwLastPacketTick = now_;
                    state_.bTouching = false;
                    // The count is taken before the empty point is appended, so that point is not
                    // part of the stroke's end count. Swapping the two lines would move the end of
                    // the stroke.
                    state_.nEndCount = state_.traces[0].count;
                    state_.traces[0].Append({});
                    break;
                }
                case Step::Pass:
                    machine_.Pass();
                    break;
            }
        }
    }

    std::uint8_t Lamp(GraphLamp lamp) const {
        // A lamp without any recorded change counts as green, 1. Later entries overwrite earlier
        // ones, so the latest change wins.
        std::uint8_t state = 1;
        for (const LampChange& change : lamps_) {
            if (change.lamp == lamp) {
                state = change.state;
            }
        }
        return state;
    }

    // Public so that tests can place further passes relative to the current time and inspect both
    // logs in the order they were written.
    std::int64_t now_ = 0;
    std::vector<LampChange> lamps_;
    std::vector<std::string> texts_;

private:
    // Called while the rig is still being constructed; the clock and logs used by the hooks are
    // declared before the machine and so exist by then.
    GraphStatisticsHooks hooks() {
        return {
            .tick = [this] { return now_; },
            .wait = [this](std::int64_t ms) { now_ += ms; },
            .setLamp =
                [this](GraphLamp lamp, std::uint8_t state) {
                    lamps_.push_back({lamp, state, now_});
                },
            .setText = [this](const std::string& text) { texts_.push_back(text); },
        };
    }

    // The state and the limits must stay declared before machine_, since members are initialised
    // in declaration order and the machine is built from both.
    GraphTouchState state_;
    GraphTestLimits limits_;
    GraphStatistics machine_;
};

constexpr const char* kNoStatistics = "";

// The defaults describe a stroke that passes both tests, so a case names only what differs.
// Designated initialisers have to follow the order of these members.
struct StrokeCase {
    const char* name;
    int lineTimes = 5;
    int lineDis = 9;
    int linearityDis = 9;
    Script script;          // ends with the lift of the last stroke and a pass after it
    std::uint8_t line = 1;  // lamps after the script
    std::uint8_t linearity = 1;
    const char* text = kNoStatistics;  // the statistics text last written
};

TEST(GraphStatistics, EveryStrokeIsJudgedWhenItsTouchEnds) {
    // Num counts the intervals between reports, one fewer than the points, and covers the last
    // stroke only. In the first case they are 8, 12, 10 and 11 ms: total 41, and the average 10.25
    // is written as 10. The bent stroke runs from (10, 50) to (26, 50) with its peak at (18, 70),
    // 20 off that line, while its steps of about 5.4 pixels keep the line lamp green. In the
    // exact-limit case both the 5 ms gap and the 9 pixel step from 15 to 24 equal their limits and
    // pass.
    const StrokeCase cases[] = {
        {.name = "straight horizontal stroke",
         .script = Touch({{1000, 10, 50}, {1008, 15, 50}, {1020, 20, 50}, {1030, 25, 50}, {1041, 30, 50}}) +
                   Lift(1050),
         .text = "Min Time: 8 \rMax Time: 12 \rAvg Time: 10 \r\nNum: 4 Total: 41"},
        {.name = "stroke bent 20 pixels off its line, limit 9",
         .script = Straight(1000, 10, 50, 2, 5, 4, 10) + Straight(1040, 18, 70, 2, -5, 5, 10) + Lift(1100),
         .linearity = 0,
         .text = "Min Time: 10 \rMax Time: 10 \rAvg Time: 10 \r\nNum: 8 Total: 80"},
        {.name = "vertical stroke with one point 20 pixels to the side, limit 9",
         .script = Touch({{1000, 100, 10}}) + Straight(1010, 100, 14, 5, 4, 5, 10) +
                   Straight(1060, 115, 34, -5, 4, 4, 10) + Touch({{1100, 100, 50}}) + Lift(1110),
         .linearity = 0,
         .text = "Min Time: 10 \rMax Time: 10 \rAvg Time: 10 \r\nNum: 10 Total: 100"},
        {.name = "vertical stroke within the limit",
         .script = Straight(1000, 100, 10, 0, 8, 6, 10) + Touch({{1060, 104, 58}}) +
                   Straight(1070, 100, 66, 0, 8, 3, 10) + Lift(1100),
         .text = "Min Time: 10 \rMax Time: 10 \rAvg Time: 10 \r\nNum: 9 Total: 90"},
        {.name = "two successive points 12 pixels apart, limit 9",
         .script = Touch({{1000, 10, 50}, {1010, 15, 50}, {1020, 27, 50}, {1030, 32, 50}}) + Lift(1040),
         .line = 0,
         .text = "Min Time: 10 \rMax Time: 10 \rAvg Time: 10 \r\nNum: 3 Total: 30"},
        {.name = "7 ms without a report during the touch, limit 5",
         .script =
             Touch({{1000, 10, 50}, {1010, 15, 50}}) + PassAt(1017) + Touch({{1020, 20, 50}}) + Lift(1030),
         .line = 0,
         .text = "Min Time: 10 \rMax Time: 10 \rAvg Time: 10 \r\nNum: 2 Total: 20"},
        {.name = "12 ms without a report is twice the limit or more and does not count",
         .script =
             Touch({{1000, 10, 50}, {1010, 15, 50}}) + PassAt(1022) + Touch({{1025, 20, 50}}) + Lift(1030),
         .text = "Min Time: 10 \rMax Time: 15 \rAvg Time: 12 \r\nNum: 2 Total: 25"},
        {.name = "exactly the limit is no failure",
         .script =
             Touch({{1000, 10, 50}, {1010, 15, 50}}) + PassAt(1015) + Touch({{1020, 24, 50}}) + Lift(1030),
         .text = "Min Time: 10 \rMax Time: 10 \rAvg Time: 10 \r\nNum: 2 Total: 20"},
        {.name = "a stroke of a single report writes no statistics",
         .script = Touch({{1000, 10, 50}}) + Lift(1010)},
        {.name = "second stroke far from the first: the step across the break is not measured",
         .script = Straight(1000, 10, 50, 5, 0, 3, 10) + Lift(1030) + Straight(1100, 300, 200, 5, 0, 3, 10) +
                   Lift(1130),
         .text = "Min Time: 10 \rMax Time: 10 \rAvg Time: 10 \r\nNum: 2 Total: 20"},
        {.name = "a tap, then a stroke within the second: the stroke's timing is its own",
         .script = Touch({{1000, 10, 10}}) + Lift(1010) +
                   Touch({{1100, 200, 200}, {1110, 205, 200}, {1125, 210, 200}}) + Lift(1135),
         .text = "Min Time: 10 \rMax Time: 15 \rAvg Time: 12 \r\nNum: 2 Total: 25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps lamps, texts and timing of one stroke out of the next.
        StatisticsRig rig(c.lineTimes, c.lineDis, c.linearityDis);
        rig.Run(c.script);
        EXPECT_EQ(rig.Lamp(GraphLamp::Line), c.line);
        EXPECT_EQ(rig.Lamp(GraphLamp::Linearity), c.linearity);
        // A lamp turns red only once the touch has ended, never while the stroke is drawn.
        const std::int64_t lastLift = c.script[c.script.size() - 2].tick;
        // Cases that stay green have no changes to check here. For the others the judging pass
        // runs 1 ms after the lift, so the recorded tick is not before it.
        for (const LampChange& change : rig.lamps_) {
            EXPECT_GE(change.tick, lastLift) << "lamp changed at " << change.tick;
        }
        // Stops the test here if nothing was written, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(rig.texts_.empty()) << "every stroke start clears the text";
        EXPECT_EQ(rig.texts_.back(), c.text);

        // A second after the last report (and after a linearity failure) both lamps are green.
        rig.Run(PassAt(rig.now_ + 999));
        EXPECT_EQ(rig.Lamp(GraphLamp::Line), c.line) << "still shown 999 ms later";
        EXPECT_EQ(rig.Lamp(GraphLamp::Linearity), c.linearity) << "still shown 999 ms later";
        // The two passes straddle the second. With a lift at 1050, a failure judged at 1051 and no
        // waits, the first pass is at 2050, 1000 ms after the report and 999 after the failure;
        // this one is at 2052, 1002 and 1001 ms after them.
        rig.Run(PassAt(rig.now_ + 2));
        EXPECT_EQ(rig.Lamp(GraphLamp::Line), 1);
        EXPECT_EQ(rig.Lamp(GraphLamp::Linearity), 1);
    }
}

TEST(GraphStatistics, LampsChangeOnlyWhenTheirStateDoes) {
    StatisticsRig rig;
    // Both steps are 20 pixels, over the limit of 9, so the line test fails twice in one stroke.
    // All points share one y, so the linearity lamp stays out of it.
    const Script failing = Touch({{1000, 10, 50}, {1010, 30, 50}, {1020, 50, 50}}) + Lift(1030);
    rig.Run(failing + PassAt(1032) + PassAt(1040));
    ASSERT_EQ(rig.lamps_.size(), 1u) << "one change to red, no repeats while it stays red";
    EXPECT_EQ(rig.lamps_[0].lamp, GraphLamp::Line);
    EXPECT_EQ(rig.lamps_[0].state, 0);
    // 2100 is 1070 ms after the last report at 1030, enough to turn the lamp green; the pass at
    // 2200 shows that green is not set again.
    rig.Run(PassAt(2100) + PassAt(2200));
    ASSERT_EQ(rig.lamps_.size(), 2u) << "one change back to green";
    EXPECT_EQ(rig.lamps_[1].state, 1);
}

TEST(GraphStatistics, NoReportForMoreThanASecondLeavesBothLampsGreen) {
    StatisticsRig rig;
    // The state never receives a report, so these passes run on its initial values, with steps of
    // more than a second between them.
    rig.Run(PassAt(5000) + PassAt(6001) + PassAt(9000));
    EXPECT_TRUE(rig.lamps_.empty()) << "green lamps are not set green again";
    EXPECT_EQ(rig.Lamp(GraphLamp::Line), 1);
    EXPECT_EQ(rig.Lamp(GraphLamp::Linearity), 1);
}

// The thread on a virtual clock that moves only when the test moves it: a pass at its start, one
// for each change the page makes, and one at each moment of work (the line test's gap, the lamps'
// second); none in between, however long.
TEST(GraphStatistics, TheThreadSleepsUntilTheStateChangesOrAMomentOfWorkComes) {
    using namespace std::chrono_literals;
    platform::VirtualClock clock;
    clock.setAutoAdvance(false);
    clock.advanceMs(100000);
    GraphTouchState state;
    GraphTestLimits limits;  // a line test time of 5 ms
    std::vector<LampChange> lamps;
    GraphStatistics machine(state, limits,
                            {.tick = [&] { return clock.nowMs(); },
                             .wait = [](std::int64_t) {},
                             .setLamp =
                                 [&](GraphLamp lamp, std::uint8_t on) {
                                     lamps.push_back({lamp, on, clock.nowMs()});
                                 },
                             .setText = [](const std::string&) {}});
    // Declared after everything it uses, so it is destroyed first: if an ASSERT leaves the test
    // early, the destructor requests a stop and joins while the clock, state and machine still
    // exist.
    std::jthread thread(
        [&](std::stop_token stop) { EXPECT_EQ(GraphStatisticsThread(machine, clock, stop), 0); });
    // Bounded, so a thread that never settles fails the test instead of hanging it.
    const auto passesOnceSettled = [&] {
        // The count is read only after the thread has settled, so passes still under way are not
        // missed.
        EXPECT_TRUE(testsupport::waitFor([&] { return machine.Settled(); }, 5s));
        return machine.Passes();
    };
    const auto report = [&](bool touching, GraphPoint point) {
        std::lock_guard lock(state.mutex);
        state.dwLastPacketTick = clock.nowMs();
        state.bTouching = touching;
        if (!touching) {
            state.nEndCount = state.traces[0].count;
        }
        state.traces[0].Append(point);
        // Tells the waiting thread about the change, after all fields are set and under the same
        // lock. The rig has no need of this, because its scripts call Pass directly.
        state.NoteChange();
    };

    EXPECT_EQ(passesOnceSettled(), 1u) << "one look at the start";
    clock.advanceMs(60000);
    EXPECT_EQ(passesOnceSettled(), 1u) << "nothing to do for a minute";

    report(true, {10, 10});
    EXPECT_EQ(passesOnceSettled(), 2u) << "a report is looked at at once";
    clock.advanceMs(5);
    EXPECT_EQ(passesOnceSettled(), 2u) << "a gap of 5 ms is within the line test's time";
    // 5 + 1 = 6 ms since the report, the first moment beyond the limit of 5. The failure is noted
    // now, but the lamp turns red only at the touch's end.
    clock.advanceMs(1);
    EXPECT_EQ(passesOnceSettled(), 3u) << "a gap of 6 ms fails the line test";
    clock.advanceMs(4);
    report(false, {});
    EXPECT_EQ(passesOnceSettled(), 4u) << "the touch's end";
    // The thread has settled, so it is not adding to the log while the test reads it.
    ASSERT_EQ(lamps.size(), 1u);
    EXPECT_EQ(lamps[0].state, 0) << "the line lamp is red";

    clock.advanceMs(1000);
    EXPECT_EQ(passesOnceSettled(), 4u) << "still red a second after the last report";
    // 1001 ms after the lift, the last report. A full second exactly still shows red, which is why
    // the previous advance caused no pass.
    clock.advanceMs(1);
    EXPECT_EQ(passesOnceSettled(), 5u);
    ASSERT_EQ(lamps.size(), 2u);
    EXPECT_EQ(lamps[1].state, 1) << "green again";
    clock.advanceMs(3600000);
    EXPECT_EQ(passesOnceSettled(), 5u) << "nothing to do for an hour";

    // The stop request wakes the thread without any movement of the clock, and the join waits
    // until its check of the return value has run.
    thread.request_stop();
    thread.join();
}

}  // namespace
