// The register page's pulse generator on the simulated board: its clicks, its refusals and its pin
// changes in the board's log on the virtual clock.

#include "RegEditTestSupport.h"

#include "WaitFor.h"
#include "core/LinkGate.h"
#include "tools/regedit/ChipLease.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>

#include <future>
#include <thread>

namespace regedittest {
namespace {

using namespace regedit;
using Pins = std::array<std::uint8_t, 3>;

// Only the middle pin is pulsed; the outer two stay at 1 in both levels.
constexpr Pins kLow{1, 0, 1};
constexpr Pins kHigh{1, 1, 1};

using Command = sim::PinChange::Command;

class PulsePageTest : public RegEditPageTest {
protected:
    void SetUp() override {
        RegEditPageTest::SetUp();
        openBoard();
        freshPage();
    }
    // A new page whose generator ticks when the test fires its timer.
    void freshPage() {
        // The old page owns the timer that timer_ points to, so the pointer is stale from here
        // until it is set again below.
        if (page_) {
            page_->DestroyWindow();
            page_.reset();
        }
        auto timer = std::make_unique<platform::ManualTimer>();
        // Taken before the move, since the page owns the timer afterwards. The pointer is good for
        // as long as this page lives.
        timer_ = timer.get();
        makePage(std::move(timer));
        // The pin log belongs to the board and outlives the page; clearing it makes the phases and
        // supply levels read later those of this page alone.
        board()->clearPinLog();
    }
    // Runs the generator for ms milliseconds of the virtual clock, one tick a millisecond.
    void runMs(int ms) {
        for (int i = 0; i < ms; ++i) {
            // The clock moves first, so a change made by the tick is logged with the time of that
            // tick.
            clock_.advanceMs(1);
            timer_->fire();
        }
    }
    // The arguments follow the order of the tables: both minimums, then both maximums.
    void setBoxes(const char* highMin, const char* lowMin, const char* highMax, const char* lowMax,
                  bool random) {
        setText(IDC_HIGH_MIN, QString::fromLatin1(highMin));
        setText(IDC_LOW_MIN, QString::fromLatin1(lowMin));
        setText(IDC_HIGH_MAX, QString::fromLatin1(highMax));
        setText(IDC_LOW_MAX, QString::fromLatin1(lowMax));
        page_->Item<QCheckBox>(IDC_RANDOM)->setChecked(random);
    }
    QString caption() const { return page_->Item<QPushButton>(IDC_PWM)->text(); }
    // The supply commands in the pin log, in order.
    static std::vector<bool> supply() {
        std::vector<bool> levels;
        for (const sim::PinChange& c : board()->pinLog()) {
            if (c.command == Command::Power) {
                levels.push_back(c.power);
            }
        }
        return levels;
    }
    // The pin commands in the log, with how long each level lasted by the log's clock times.
    static std::vector<std::pair<Pins, std::int64_t>> phases() {
        std::vector<sim::PinChange> pins;
        for (const sim::PinChange& c : board()->pinLog()) {
            if (c.command == Command::Pins) {
                pins.push_back(c);
            }
        }
        std::vector<std::pair<Pins, std::int64_t>> out;
        // A level's length is known only once the next pin command is logged, so the last level is
        // left out: five commands give four phases, one command gives none. Writing i + 1 < size()
        // also keeps an empty list from wrapping around.
        for (std::size_t i = 0; i + 1 < pins.size(); ++i) {
            out.emplace_back(pins[i].pins, pins[i + 1].atMs - pins[i].atMs);
        }
        return out;
    }
    static std::vector<Pins> pinLevels() {
        std::vector<Pins> levels;
        for (const sim::PinChange& c : board()->pinLog()) {
            if (c.command == Command::Pins) {
                levels.push_back(c.pins);
            }
        }
        return levels;
    }

    platform::ManualTimer* timer_ = nullptr;
};

TEST_F(PulsePageTest, APhaseOfNMillisecondsLastsNPlusOneTicksOnTheVirtualClock) {
    const struct {
        const char* name;
        const char* highMin;
        const char* lowMin;
        const char* highMax;
        const char* lowMax;
        bool random;
        std::int64_t lowMs, highMs;
    } rows[] = {
        {"the defaults", "120", "100", "150", "150", false, 101, 121},
        {"short phases", "3", "1", "", "", false, 2, 4},
        {"random with max = min uses min", "7", "5", "7", "5", true, 6, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Phase and countdown outlast a stop, so a row on the old page would begin in the middle
        // of the previous row's phase.
        freshPage();
        setBoxes(row.highMin, row.lowMin, row.highMax, row.lowMax, row.random);
        page_->OnPwm();
        ASSERT_EQ(caption(), QStringLiteral("PWM Stop"));
        ASSERT_TRUE(timer_->running());
        EXPECT_EQ(timer_->period(), std::chrono::milliseconds(1));
        // The first tick begins a low phase; two pairs of phases and one tick more.
        runMs(static_cast<int>(2 * (row.lowMs + row.highMs)) + 1);
        // With the defaults the run is 2 * (101 + 121) + 1 = 445 ticks, with changes at 1, 102,
        // 223, 324 and 445. The last one closes the fourth phase.
        EXPECT_EQ(phases(),
                  (std::vector<std::pair<Pins, std::int64_t>>{
                      {kLow, row.lowMs}, {kHigh, row.highMs}, {kLow, row.lowMs}, {kHigh, row.highMs}}));
        page_->OnPwm();
        EXPECT_EQ(caption(), QStringLiteral("PWM Start"));
        EXPECT_FALSE(timer_->running());
    }
}

TEST_F(PulsePageTest, PhaseAndCountdownGoOnFromWhereAStopLeftThem) {
    setBoxes("3", "2", "", "", false);
    page_->OnPwm();
    runMs(2);  // low since the first tick, one tick of it gone
    page_->OnPwm();
    // Five milliseconds pass on the clock without a tick. The countdown counts ticks and not clock
    // time, so it still stands at 1 when the generator starts again.
    runMs(5);
    EXPECT_EQ(pinLevels(), (std::vector<Pins>{kLow})) << "no tick while stopped";
    page_->OnPwm();
    // The first of these ticks takes the countdown from 1 to 0 and the second changes the pin.
    runMs(2);
    EXPECT_EQ(pinLevels(), (std::vector<Pins>{kLow, kHigh})) << "the low phase had two ticks left";
    page_->OnPwm();
}

// The supply is pulsed whatever the boxes hold, so the refused and the empty rows log it as well.
// An invalid value is answered with a critical box, an empty one with silence, and neither starts
// the timer.
TEST_F(PulsePageTest, EveryClickPulsesTheSupplyAndBadRangesAreRefused) {
    const struct {
        const char* name;
        const char* highMin;
        const char* lowMin;
        const char* highMax;
        const char* lowMax;
        bool random;
        bool runs;
        bool refused;
    } rows[] = {
        {"a high maximum below its minimum", "120", "100", "119", "150", true, false, true},
        {"a low maximum below its minimum", "120", "100", "150", "99", true, false, true},
        {"a negative phase", "-1", "100", "", "", false, false, true},
        {"an empty box does nothing", "", "100", "", "", false, false, false},
        {"an empty maximum with Random", "120", "100", "", "150", true, false, false},
        {"maxima are not read without Random", "120", "100", "1", "1", false, true, false},
        {"a random range", "120", "100", "150", "150", true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes_.clear();
        board()->clearPinLog();
        setBoxes(row.highMin, row.lowMin, row.highMax, row.lowMax, row.random);
        page_->OnPwm();
        EXPECT_EQ(supply(), (std::vector<bool>{false, true, false})) << "off, on, off first";
        EXPECT_EQ(timer_->running(), row.runs);
        EXPECT_EQ(caption(), row.runs ? QStringLiteral("PWM Stop") : QStringLiteral("PWM Start"));
        if (row.refused) {
            EXPECT_EQ(boxes_, (std::vector<ShownBox>{
                                  {"The parameters input is invalid!", "Register", QMessageBox::Critical}}));
        } else {
            EXPECT_TRUE(boxes_.empty());
        }
        // The generator has to be stopped before the next row, whose click would otherwise be a
        // stop and not a start.
        if (row.runs) {
            board()->clearPinLog();
            page_->OnPwm();
            EXPECT_EQ(supply(), (std::vector<bool>{false, true, false})) << "the stop click too";
            EXPECT_FALSE(timer_->running());
        }
    }
}

TEST_F(PulsePageTest, TicksWhileAFlowHoldsTheLinkChangeNoPinAndSaySoOnce) {
    page_->OnPwm();
    runMs(1);
    // One tick has logged one pin command, the start of the low phase, and no phase has ended yet.
    ASSERT_EQ(phases().size(), 0u);
    ASSERT_EQ(board()->pinLog().back().pins, kLow);
    page_->ClearStatuses();
    {
        // Two promises order the threads: held tells the test that the link is taken, release
        // tells the flow to let it go. The checks in between must not return early, because
        // destroying a thread that has not been joined ends the program.
        std::promise<void> held;
        std::promise<void> release;
        std::thread flow([&] {
            LinkHold hold = TheLinkGate().Hold(std::chrono::seconds(1));
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        const std::size_t logged = board()->pinLog().size();
        // The default low phase of 100 ms runs out at tick 101, so ticks 102 to 151 each want the
        // change and fail: 50 failures, but a single status line.
        runMs(150);  // the low phase ends at 101 ms, but the pin cannot be set
        EXPECT_EQ(board()->pinLog().size(), logged);
        EXPECT_FALSE(page_->Pulse().High());
        EXPECT_EQ(page_->Statuses(), (std::vector<StatusLine>{{1, kLinkBusyText}}));
        // Has to come before the join, since the flow waits for it while it holds the link.
        release.set_value();
        flow.join();
    }
    // The countdown is already at 0, so a single tick is enough once the link is free.
    runMs(1);
    EXPECT_EQ(board()->pinLog().back().pins, kHigh) << "the first tick after the hold changes the phase";
    page_->OnPwm();
}

TEST_F(RegEditPageTest, DestroyingThePageStopsARunningPulseTimer) {
    openBoard();
    makePage();  // a real periodic timer
    board()->clearPinLog();
    page_->OnPwm();
    ASSERT_TRUE(page_->Pulse().Running());
    // The timer runs in real time here, so the test polls for the first tick. The check for an
    // empty log comes first because back() needs an entry.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const auto log = board()->pinLog();
            return !log.empty() && log.back().pins == kLow;
        },
        std::chrono::seconds(5)))
        << "the first tick set the low phase";
    // Closing the window has to stop the timer by itself, while the page object still exists.
    page_->DestroyWindow();
    EXPECT_FALSE(page_->Pulse().Running());
    page_.reset();  // a tick that outlived the page would touch freed memory here
}

}  // namespace
}  // namespace regedittest
