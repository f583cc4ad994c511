// The pulse generator's boxes, phase lengths and tick on a manual timer.

#include "platform/PeriodicTimer.h"
#include "tools/regedit/PulseGenerator.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using Result = PulseSettingsRead::Result;

// The two structs order their fields differently: the boxes run high minimum, low minimum, high
// maximum, low maximum, while the settings pair each minimum with its maximum. So the boxes 200
// and 50 without Random become 200/150/50/150, where both 150s are kept from the settings in
// force.
TEST(PulseBoxes, AreReadOverTheSettingsInForce) {
    const PulseSettings current{};  // 120/150/100/150
    const struct {
        const char* name;
        PulseBoxes boxes;
        Result result;
        PulseSettings settings;
    } rows[] = {
        {"fixed phases", {"200", "50", "", "", false}, Result::Ready, {200, 150, 50, 150, false}},
        {"the maximum boxes are not read without Random",
         {"200", "50", "x", "1", false},
         Result::Ready,
         {200, 150, 50, 150, false}},
        {"random phases", {"100", "100", "300", "120", true}, Result::Ready, {100, 300, 100, 120, true}},
        {"max = min", {"100", "100", "100", "100", true}, Result::Ready, {100, 100, 100, 100, true}},
        {"a high maximum below its minimum", {"100", "100", "99", "120", true}, Result::Invalid, {}},
        {"a low maximum below its minimum", {"100", "100", "120", "99", true}, Result::Invalid, {}},
        {"an empty high box", {"", "50", "", "", false}, Result::Empty, {}},
        {"an empty low box", {"200", "", "", "", false}, Result::Empty, {}},
        {"an empty maximum box with Random", {"200", "50", "300", "", true}, Result::Empty, {}},
        {"leading number only", {"12ms", "7 ", "", "", false}, Result::Ready, {12, 150, 7, 150, false}},
        {"no number", {"abc", "50", "", "", false}, Result::Invalid, {}},
        {"a negative phase", {"-5", "50", "", "", false}, Result::Invalid, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PulseSettingsRead read = ReadPulseBoxes(row.boxes, current);
        EXPECT_EQ(read.result, row.result);
        // Settings are compared only for a Ready result; the {} in the other rows is filler and
        // promises nothing about what a refused read holds.
        if (row.result == Result::Ready) {
            EXPECT_EQ(read.settings, row.settings);
        }
    }
}

// The maximum itself is excluded: 120..150 has a range of 30, so the longest phase is 149. An
// empty range has to be caught before the modulo.
TEST(PulsePhase, IsMinPlusRModTheRangeAndMinWhenTheRangeIsEmpty) {
    const struct {
        std::uint32_t min, max;
        bool random;
        unsigned r;
        std::uint32_t ms;
    } rows[] = {
        {120, 150, false, 7, 120},                                   // fixed: the minimum
        {120, 150, true, 7, 127},                                    // 120 + 7 % 30
        {120, 150, true, 29, 149},                                   // never reaches the maximum
        {120, 150, true, 30, 120},    {120, 150, true, 32767, 127},  // 32767 % 30 = 7
        {100, 100, true, 12345, 100},                                // max = min: min, no division by zero
        {0, 1, true, 5, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PulsePhaseMs(row.min, row.max, row.random, row.r), row.ms)
            << row.min << ".." << row.max << " r " << row.r;
    }
}

// The generator on a manual timer: the tick numbers at which the pin changed, and to what.
class PulseTicks : public ::testing::Test {
protected:
    struct Change {
        int tick;
        bool high;
        bool operator==(const Change&) const = default;
    };

    PulseGenerator makeGenerator(PulseGenerator::RandomSource random = {}) {
        return PulseGenerator(
            timer_,
            [this](bool high) {
                // Stands in for a link that is taken: the next busyTicks_ requests for the pin are
                // refused and leave no entry in changes_.
                if (busyTicks_ > 0) {
                    --busyTicks_;
                    return false;
                }
                changes_.push_back({tick_, high});
                return true;
            },
            std::move(random));
    }
    void fire(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted before the timer fires, so a change made by the first tick is recorded as
            // tick 1.
            ++tick_;
            // fire() gives 1 while the timer runs and 0 when it is stopped, so this also proves
            // that the generator is still running.
            ASSERT_EQ(timer_.fire(), 1);
        }
    }

    platform::ManualTimer timer_;
    std::vector<Change> changes_;
    int tick_ = 0;
    int busyTicks_ = 0;
};

// Tick 1 sets the low phase and loads 2, ticks 2 and 3 count down to 0, and tick 4 changes the
// pin: three ticks for 2 ms. The high phase then takes four ticks, up to tick 8, and the next low
// phase ends at tick 11.
TEST_F(PulseTicks, APhaseOfNMillisecondsLastsNPlusOneTicks) {
    PulseGenerator pulse = makeGenerator();
    ASSERT_TRUE(pulse.Start({.highMinMs = 3, .highMaxMs = 3, .lowMinMs = 2, .lowMaxMs = 2, .random = false}));
    EXPECT_EQ(timer_.period(), std::chrono::milliseconds(1));
    fire(12);
    // High with nothing left at first: the first tick starts the low phase.
    EXPECT_EQ(changes_, (std::vector<Change>{{1, false}, {4, true}, {8, false}, {11, true}}));
}

TEST_F(PulseTicks, PhaseAndCountdownGoOnAcrossStopAndStart) {
    PulseGenerator pulse = makeGenerator();
    ASSERT_TRUE(pulse.Start({.highMinMs = 3, .lowMinMs = 2}));
    fire(2);  // low since tick 1, one tick of its countdown gone
    pulse.Stop();
    EXPECT_FALSE(pulse.Running());
    EXPECT_FALSE(pulse.High());
    EXPECT_EQ(pulse.Countdown(), 1u);
    // Fired directly rather than through fire(), so tick_ stays at 2 and the later tick numbers
    // follow on without a gap.
    EXPECT_EQ(timer_.fire(), 0) << "no tick while stopped";
    // The new high length applies only when the next high phase begins. Tick 3 uses up the old
    // countdown, tick 4 goes high with 5 ms, and six ticks later, at tick 10, the pin goes low.
    ASSERT_TRUE(pulse.Start({.highMinMs = 5, .lowMinMs = 2}));
    fire(8);
    EXPECT_EQ(changes_, (std::vector<Change>{{1, false}, {4, true}, {10, false}}));
    EXPECT_FALSE(pulse.Start({})) << "already running";
}

TEST_F(PulseTicks, RandomPhasesDrawOneNumberPerPhase) {
    // Just enough numbers for the three phases that begin within nine ticks; the check for an
    // empty queue at the end shows that no phase went without a draw.
    std::deque<unsigned> draws{7, 1, 0};
    PulseGenerator pulse = makeGenerator([&draws] {
        const unsigned r = draws.front();
        draws.pop_front();
        return r;
    });
    ASSERT_TRUE(pulse.Start({.highMinMs = 2, .highMaxMs = 5, .lowMinMs = 1, .lowMaxMs = 4, .random = true}));
    fire(9);
    // low 1 + 7 % 3 = 2 ms (3 ticks), high 2 + 1 % 3 = 3 ms (4 ticks), low 1 + 0 = 1 ms
    EXPECT_EQ(changes_, (std::vector<Change>{{1, false}, {4, true}, {8, false}}));
    EXPECT_TRUE(draws.empty());
}

TEST_F(PulseTicks, ATickThatCannotHaveTheLinkChangesNothingAndTheNextTriesAgain) {
    PulseGenerator pulse = makeGenerator();
    ASSERT_TRUE(pulse.Start({.highMinMs = 3, .lowMinMs = 2}));
    // Ticks 1 and 2 are refused, so the low phase begins at tick 3 with its full 2 ms, and ticks 4
    // and 5 bring the countdown to 0. A refused tick must not use up time of the phase it failed
    // to begin.
    busyTicks_ = 2;
    fire(5);
    EXPECT_EQ(changes_, (std::vector<Change>{{3, false}}));
    EXPECT_FALSE(pulse.High());
    EXPECT_EQ(pulse.Countdown(), 0u);
}

TEST_F(PulseTicks, DestroyingTheGeneratorStopsItsTimer) {
    {
        PulseGenerator pulse = makeGenerator();
        ASSERT_TRUE(pulse.Start({}));
        EXPECT_TRUE(timer_.running());
    }
    // The timer belongs to the fixture and outlives the generator, so one left running would call
    // into a destroyed object.
    EXPECT_FALSE(timer_.running());
}

}  // namespace
