// Replacing the board's own firmware through the library, against the simulated board.

#include "BridgeTest.h"
#include "platform/Clock.h"

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>

namespace bridgetest {
namespace {

constexpr uint8_t kPacket = 0x41;

struct Notices {
    std::mutex mutex;
    std::vector<int> seen;
    static void record(void* context, int arrived) {
        auto* self = static_cast<Notices*>(context);
        std::lock_guard lock(self->mutex);
        self->seen.push_back(arrived);
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
    std::vector<int> get() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

std::vector<uint8_t> bytes(std::size_t n, uint8_t first) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

class FirmwareUpdate : public BridgeTest {
protected:
    // Waits for the board to leave and come back, then opens it again, as the workbench does on
    // the arrival notice.
    void reopenAfterReenumeration(Notices& notices, std::size_t noticesBefore) {
        ASSERT_TRUE(waitFor([&] { return notices.size() == noticesBefore + 2; }));
        ASSERT_NE(open(), 0u);
    }
};

TEST_F(FirmwareUpdate, WholeUpdateWithReenumeration) {
    Notices notices;
    ASSERT_EQ(RegisterNotification(Notices::record, &notices, nullptr), 1);
    ASSERT_NE(open(), 0u);

    ASSERT_EQ(KV_Enter_Update_Brodix_FW_Mode(), 0);
    reopenAfterReenumeration(notices, 0);
    EXPECT_TRUE(board->inUpdateMode());
    EXPECT_EQ(notices.get(), (std::vector<int>{0, 1})) << "removal, then arrival";

    const auto first = bytes(57, 0x00);
    const auto mid = bytes(30, 0x40);
    const auto end = bytes(5, 0x90);
    board->clearLog();
    EXPECT_EQ(KV_Send_Update_Brodix_FW_FirstPacket(first.data(), 57), 0);
    EXPECT_EQ(KV_Send_Update_Brodix_FW_MidPacket(mid.data(), 30), 0);
    EXPECT_EQ(KV_Send_Update_Brodix_FW_EndPacket(end.data(), 5), 0);

    const auto sent = requests(board);
    ASSERT_EQ(sent.size(), 3u);
    // Phase in byte 5, data from byte 6, L = n + 6 (a full 57-byte packet has its checksum in byte 63).
    EXPECT_EQ(sent[0][3], 63);
    EXPECT_EQ(sent[1][3], 36);
    EXPECT_EQ(sent[2][3], 11);
    for (int phase = 0; phase < 3; ++phase) {
        EXPECT_EQ(sent[phase][4], kPacket);
        EXPECT_EQ(sent[phase][5], phase);
    }

    std::vector<uint8_t> image = first;
    image.insert(image.end(), mid.begin(), mid.end());
    image.insert(image.end(), end.begin(), end.end());
    EXPECT_EQ(board->receivedImage(), image);
    EXPECT_TRUE(board->imageComplete());

    ASSERT_EQ(KV_Exit_Update_Brodix_FW_Mode(), 0);
    reopenAfterReenumeration(notices, 2);
    EXPECT_FALSE(board->inUpdateMode());
    EXPECT_EQ(board->installedImage(), image);
    uint8_t major = 0, minor = 0;
    EXPECT_EQ(KV_Get_BrodixFirmware_Version(0, &major, &minor), 0);
}

// Arrival notices counted for a waiter on the process clock, as the workbench counts the board's
// arrivals for a flow that waits for it to come back.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable_any changed;
    int count = 0;
    static void record(void* context, int arrived) {
        auto* self = static_cast<Arrivals*>(context);
        {
            std::lock_guard lock(self->mutex);
            self->count += arrived;
        }
        self->changed.notify_all();
    }
    int seen() {
        std::lock_guard lock(mutex);
        return count;
    }
    // Waits up to timeoutMs of the process clock for an arrival after `since`; the milliseconds it
    // took, or nullopt when none came.
    std::optional<std::int64_t> waitPast(int since, std::int64_t timeoutMs) {
        const std::int64_t start = platform::clock().nowMs();
        std::unique_lock lock(mutex);
        const auto r = platform::clock().waitFor(lock, changed, timeoutMs, {}, [&] { return count > since; });
        const std::int64_t took = platform::clock().nowMs() - start;
        if (r != platform::WaitResult::Signalled) {
            EXPECT_EQ(took, timeoutMs) << "a wait that runs out takes its whole time";
            return std::nullopt;
        }
        return took;
    }
};

// The board comes back after entering and after leaving its update mode when it was told to, on
// the virtual clock: a 10 s wait for its arrival ends exactly then, or runs out when it stays away.
TEST_F(FirmwareUpdate, TheBoardComesBackWhenItWasToldToOnTheVirtualClock) {
    const struct {
        const char* name;
        std::optional<std::int64_t> backAfterEnter;
        std::optional<std::int64_t> backAfterExit;
    } cases[] = {
        {"at once both times", 0, 0},
        {"after 1.5 s, then after 9.999 s", 1500, 9999},
        {"stays away after entering", std::nullopt, 0},
        {"stays away after leaving", 700, std::nullopt},
    };
    constexpr std::int64_t kArrivalWait = 10000;
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hidbridge_Shutdown();
        sim::world().reset();
        board = sim::world().board(0);
        board->detachAll();
        ASSERT_EQ(Hidbridge_Start(), 1);
        Arrivals arrivals;
        ASSERT_EQ(RegisterNotification(Arrivals::record, &arrivals, nullptr), 1);
        ASSERT_NE(open(), 0u);
        board->setReturnAfterEnteringUpdate(c.backAfterEnter);
        board->setReturnAfterLeavingUpdate(c.backAfterExit);

        int since = arrivals.seen();
        ASSERT_EQ(KV_Enter_Update_Brodix_FW_Mode(), 0);
        const auto entered = arrivals.waitPast(since, kArrivalWait);
        EXPECT_EQ(entered, c.backAfterEnter);
        if (!entered) {
            EXPECT_FALSE(board->attached());
            continue;
        }
        ASSERT_NE(open(), 0u);
        ASSERT_TRUE(board->inUpdateMode());
        const auto data = bytes(50, 1);
        ASSERT_EQ(KV_Send_Update_Brodix_FW_EndPacket(data.data(), 50), 0);

        since = arrivals.seen();
        ASSERT_EQ(KV_Exit_Update_Brodix_FW_Mode(), 0);
        EXPECT_EQ(arrivals.waitPast(since, kArrivalWait), c.backAfterExit);
        EXPECT_EQ(board->attached(), c.backAfterExit.has_value());
        EXPECT_EQ(board->installedImage(), data);
        UnregisterNotification();
    }
}

TEST_F(FirmwareUpdate, TheBoardAnnouncesANewVersionAfterAnInstalledUpdateOnly) {
    const struct {
        const char* name;
        std::optional<std::pair<std::uint8_t, std::uint8_t>> scripted;
        bool sendImage;
        std::pair<std::uint8_t, std::uint8_t> after;
    } cases[] = {
        {"unscripted: the minor version one higher", std::nullopt, true, {2, 4}},
        {"scripted", std::pair<std::uint8_t, std::uint8_t>{3, 1}, true, {3, 1}},
        {"nothing sent: nothing installed", std::pair<std::uint8_t, std::uint8_t>{3, 1}, false, {2, 3}},
    };
    Notices notices;
    ASSERT_EQ(RegisterNotification(Notices::record, &notices, nullptr), 1);
    ASSERT_NE(open(), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board->setFirmwareVersion(2, 3);
        if (c.scripted) {
            board->setVersionAfterUpdate(c.scripted->first, c.scripted->second);
        }
        std::size_t before = notices.size();
        ASSERT_EQ(KV_Enter_Update_Brodix_FW_Mode(), 0);
        reopenAfterReenumeration(notices, before);
        if (c.sendImage) {
            const auto data = bytes(20, 9);
            ASSERT_EQ(KV_Send_Update_Brodix_FW_EndPacket(data.data(), 20), 0);
        }
        before = notices.size();
        ASSERT_EQ(KV_Exit_Update_Brodix_FW_Mode(), 0);
        reopenAfterReenumeration(notices, before);
        uint8_t major = 0, minor = 0;
        ASSERT_EQ(KV_Get_BrodixFirmware_Version(0, &major, &minor), 0);
        EXPECT_EQ(std::pair(major, minor), c.after);
    }
}

// The board appends every packet it takes to the image it builds. A packet is sent again, the
// same bytes each time and three times at most, while its report could not be written or the
// board's intact reply says it did not take it (an echo of another phase, an error reply). Once
// the board may have taken it (no reply in time, a damaged reply, a reply that is no answer to
// it), that try's result is the packet's: a second sending could put it into the image twice.
TEST_F(FirmwareUpdate, APacketIsSentAgainOnlyWhileTheBoardCannotHaveTakenIt) {
    Notices notices;
    ASSERT_EQ(RegisterNotification(Notices::record, &notices, nullptr), 1);
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(KV_Enter_Update_Brodix_FW_Mode(), 0);
    reopenAfterReenumeration(notices, 0);

    const auto data = bytes(20, 1);
    // What a board says when it turns a first packet down.
    const sim::Report otherPhase = sim::makeReply(kPacket, std::vector<uint8_t>{1});
    const sim::Report refused = sim::makeError(sim::board_error::kBadChecksum);
    const struct {
        const char* name;
        std::vector<sim::Fault> faults;
        int expected;
        std::size_t sendings;  // the packet's reports the board received
        bool inImage;          // the board took it (once)
    } cases[] = {
        {"every write fails", {sim::Fault::failWrite(kPacket, 3)}, 6, 0, false},
        {"the first write fails: the second goes", {sim::Fault::failWrite(kPacket)}, 0, 1, true},
        {"an echo of phase 1, then the confirmation", {sim::Fault::refuse(otherPhase, kPacket)}, 0, 2, true},
        {"an echo of phase 1 every time", {sim::Fault::refuse(otherPhase, kPacket, -1)}, 8, 3, false},
        {"an error reply, then the confirmation", {sim::Fault::refuse(refused, kPacket)}, 0, 2, true},
        {"an error reply every time",
         {sim::Fault::refuse(refused, kPacket, -1)},
         sim::board_error::kBadChecksum,
         3,
         false},
        {"a write fails, then two error replies, then the confirmation",
         {sim::Fault::failWrite(kPacket), sim::Fault::refuse(refused, kPacket, 2)},
         sim::board_error::kBadChecksum,
         2,
         false},
        {"its reply is dropped", {sim::Fault::drop(kPacket)}, 7, 1, true},
        {"its reply is damaged", {sim::Fault::damageChecksum(kPacket)}, 1, 1, true},
        {"a refusal that comes damaged",
         {sim::Fault::refuse(refused, kPacket), sim::Fault::damageChecksum(kPacket)},
         1,
         1,
         false},
        {"an acknowledgement in place of the echo",
         {sim::Fault::wrongKind(sim::kKindAck, kPacket)},
         8,
         1,
         true},
        // Last: the reply that comes after the wait must not meet another case's packet.
        {"its reply comes late", {sim::Fault::late(std::chrono::milliseconds(800), kPacket)}, 7, 1, true},
    };
    // Each case starts from an image of its own first packet, which a packet the board does not
    // take leaves as it is.
    const auto before = bytes(3, 0xA0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board->faults().clear();
        ASSERT_EQ(KV_Send_Update_Brodix_FW_FirstPacket(before.data(), 3), 0);
        board->clearLog();
        for (const auto& f : c.faults) {
            board->faults().add(f);
        }
        EXPECT_EQ(KV_Send_Update_Brodix_FW_FirstPacket(data.data(), 20), c.expected);
        const auto sent = requests(board);
        ASSERT_EQ(sent.size(), c.sendings);
        for (const auto& r : sent) {
            EXPECT_EQ(r, sent.front()) << "every sending carries the same bytes";
            EXPECT_EQ(r[5], 0);
            EXPECT_TRUE(std::equal(data.begin(), data.end(), r.begin() + 6));
        }
        EXPECT_EQ(board->receivedImage(), c.inImage ? data : before)
            << "the board's image holds the packet at most once";
    }
}

TEST_F(FirmwareUpdate, CommandsOutsideTheLoaderAreRefusedByTheBoard) {
    ASSERT_NE(open(), 0u);
    const auto data = bytes(8, 1);
    EXPECT_EQ(KV_Send_Update_Brodix_FW_FirstPacket(data.data(), 8), sim::board_error::kWrongMode);
}

}  // namespace
}  // namespace bridgetest
