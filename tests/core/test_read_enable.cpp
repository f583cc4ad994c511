// Touch reading enabled and paused: a read is a turn that is had only while reading is enabled,
// and a pause waits for the read that is out, never longer than its bound, on the process clock.

#include "WaitFor.h"

#include "core/ReadEnable.h"
#include "core/Records.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

class ReadTurns : public ::testing::Test {
protected:
    void SetUp() override { SetReadEnable(1); }
    void TearDown() override { SetReadEnable(1); }

    platform::VirtualClock clock_;
    platform::ScopedClock useClock_{clock_};
};

TEST_F(ReadTurns, ATurnIsHadOnlyWhileReadingIsEnabled) {
    {
        const ReadTurn turn = ReadTurn::Begin();
        EXPECT_TRUE(turn);
    }
    SetReadEnable(0);
    EXPECT_FALSE(ReadTurn::Begin());
    EXPECT_TRUE(WaitForReadsToEnd(100ms)) << "an empty turn is no read";
    SetReadEnable(1);
    EXPECT_TRUE(ReadTurn::Begin());
}

// The pause that a page switch makes: reading is disabled, then the switch waits for the read that
// was already under way, with the time the switch used to wait for it as the bound.
TEST_F(ReadTurns, APauseWaitsForTheReadUnderWayAtMostItsBound) {
    enum class Read { None, EndsWhileThePauseWaits, OutlastsTheBound };
    const struct {
        const char* name;
        Read read;
        bool ended;
        std::int64_t waitedMs;
    } rows[] = {
        {"no read under way", Read::None, true, 0},
        {"a read that ends while the pause waits", Read::EndsWhileThePauseWaits, true, 0},
        {"a read that outlasts the bound", Read::OutlastsTheBound, false, 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetReadEnable(1);
        std::optional<ReadTurn> turn;
        std::optional<platform::PendingWork> readGoesOn;
        if (row.read != Read::None) {
            turn = ReadTurn::Begin();
            ASSERT_TRUE(*turn);
        }
        std::thread reader;
        if (row.read == Read::EndsWhileThePauseWaits) {
            // Time stands still while the read is under way: the pause sees it end, not its bound.
            readGoesOn.emplace();
            reader = std::thread([&] {
                ASSERT_TRUE(testsupport::waitFor([&] { return clock_.waiting() > 0; }, 10s));
                turn.reset();
                readGoesOn.reset();
            });
        }
        const std::int64_t before = clock_.nowMs();
        SetReadEnable(0);
        EXPECT_EQ(WaitForReadsToEnd(100ms), row.ended);
        EXPECT_EQ(clock_.nowMs() - before, row.waitedMs);
        if (reader.joinable()) {
            reader.join();
        }
        turn.reset();
        EXPECT_TRUE(WaitForReadsToEnd(100ms));
    }
}

}  // namespace
