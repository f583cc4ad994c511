// The direct USB panel calls against the simulated USB touch panel, and the reader's pause.

#include "BridgeTest.h"

#include <array>
#include <string>

namespace bridgetest {
namespace {

using Channel = sim::SimUsbPanel::Channel;
using Output = sim::SimUsbPanel::Output;

// Buffers start out filled with this value, so a byte that a call zeroes can be told apart from
// one that it leaves alone.
constexpr uint8_t kSentinel = 0xA5;

// Fixture with one simulated panel already open. The direct calls take the handle in token, and
// the table tests below swap panel and token for fresh ones in every case.
class DirectUsb : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        panel = sim::world().addPanel();
        // The product id comes first, then the vendor id. This must precede open(), which looks
        // for a device by these ids; with the defaults it would look for the base fixture's board
        // instead.
        KV_SetUsbPidVid(panel->productId(), panel->vendorId());
        // Paused before the panel is open, so the library's reader never takes its reports.
        ASSERT_EQ(KV_Win7_Setting(1), 1);
        // A zero token means that nothing was opened, and the assertion then keeps the test body
        // from running.
        token = open();
        ASSERT_NE(token, 0u);
        buffer.fill(kSentinel);
    }

    std::shared_ptr<sim::SimUsbPanel> panel;
    uint32_t token = 0;
    // Longer than the largest length passed to a read (65), so that bytes written beyond the
    // requested length show up as a changed sentinel.
    std::array<uint8_t, 80> buffer{};
};

// Gives an auto variable a vector; a bare braced list would be deduced as std::initializer_list.
std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b) {
    return b;
}

// Bytes 0 to n-1 of a 64-byte pattern report with report id `id`.
std::vector<uint8_t> patternReport(uint8_t id, std::size_t n = 64) {
    std::vector<uint8_t> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Neighbouring bytes differ (0x81 at index 1, 0xBF at index 63), so a copy shifted by one
        // position fails the comparison.
        r[i] = static_cast<uint8_t>(0x80 + i);
    }
    // Needs n of at least 1, since byte 0 is written whatever the size.
    r[0] = id;
    return r;
}

TEST_F(DirectUsb, ReadsInTheirModes) {
    struct Case {
        std::string name;
        std::function<void(sim::SimUsbPanel&)> script;
        uint8_t firstByte;  // the caller's buffer[0] (the report id in mode 0)
        uint16_t len;
        int mode;
        // In these cases 0 is success, 3 a length over 64, 10 nothing to read, and 6 an unknown
        // report id, a departed panel or a wrong handle.
        int expected;
        std::vector<uint8_t> filled;  // buffer from byte 0 on; the rest keeps its old contents
        std::optional<uint32_t> got;  // the byte count, when the call gives one
        bool badHandle = false;
    };
    const auto serialTouch = bytes({0x05, 3, 2, 0x34, 0x12, 0x78, 0x56, 1});
    auto full = patternReport(0x07);
    auto fullWithoutId = std::vector<uint8_t>(full.begin() + 1, full.end());
    // The panel's report has two bytes. A mode 0 read of 8 fills the other six with zeros yet
    // gives a count of 2.
    std::vector<uint8_t> modeReportPadded = {0xB1, 0x01, 0, 0, 0, 0, 0, 0};

    // In mode 1 the length includes the report id, which is not copied: length 8 fills 7 bytes and
    // leaves buffer[7] at 0xA5, and length 64 fills 63. The count is 64 each time, even for length
    // 0, so it does not tell how many bytes were copied.
    const std::vector<Case> cases = {
        {"mode 0 gets the report by its id",
         [](sim::SimUsbPanel& p) {
             p.setInputReport({0xB1, 0x01});
         },
         0xB1, 8, 0, 0, modeReportPadded, 2u},
        {"mode 0 for an id the panel does not have",
         [](sim::SimUsbPanel& p) {
             // The panel holds 0xB1 but the buffer asks for 0xB3, so the call fails and both the
             // buffer and the count must stay untouched.
             p.setInputReport({0xB1, 0x01});
         },
         0xB3,
         8,
         0,
         6,
         {0xB3},
         std::nullopt},
        {"mode 0 of length 0", [](sim::SimUsbPanel&) {}, 0xB1, 0, 0, 6, {0xB1}, std::nullopt},
        {"mode 1 copies the report without its id", [&](sim::SimUsbPanel& p) { p.queueInput(serialTouch); },
         kSentinel, 8, 1, 0, std::vector<uint8_t>(serialTouch.begin() + 1, serialTouch.end()), 64u},
        {"mode 1 with 64 copies 63 bytes", [&](sim::SimUsbPanel& p) { p.queueInput(full); }, kSentinel, 64, 1,
         0, fullWithoutId, 64u},
        {"mode 1 with 0 copies nothing",
         [&](sim::SimUsbPanel& p) { p.queueInput(full); },
         kSentinel,
         0,
         1,
         0,
         {},
         64u},
        {"mode 1 with nothing to read", [](sim::SimUsbPanel&) {}, kSentinel, 8, 1, 10, {}, std::nullopt},
        {"mode 1 on a panel that left",
         [](sim::SimUsbPanel& p) { sim::world().unplug(p.shared_from_this()); },
         kSentinel,
         8,
         1,
         6,
         {},
         std::nullopt},
        {"65 bytes", [&](sim::SimUsbPanel& p) { p.queueInput(full); }, kSentinel, 65, 1, 3, {}, std::nullopt},
        {"mode 2 does nothing",
         [&](sim::SimUsbPanel& p) { p.queueInput(full); },
         kSentinel,
         8,
         2,
         0,
         {},
         std::nullopt},
        {"a handle that is not the open device",
         [&](sim::SimUsbPanel& p) { p.queueInput(full); },
         kSentinel,
         8,
         1,
         6,
         {},
         std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh panel for each case, with nothing queued.
        sim::world().remove(panel);
        panel = sim::world().addPanel();
        token = open();
        ASSERT_NE(token, 0u);
        // Runs after open(), so a script that unplugs the panel leaves the test holding a handle
        // to a device that has gone.
        c.script(*panel);
        buffer.fill(kSentinel);
        // Must follow the fill, which would overwrite the report id that mode 0 reads from here.
        buffer[0] = c.firstByte;
        // A marker that survives when the call gives no count; the last check of the loop expects
        // it back in those cases.
        uint32_t got = 0xDEAD;
        EXPECT_EQ(KV_USB_Read(c.badHandle ? token + 1 : token, buffer.data(), c.len, &got, c.mode),
                  c.expected);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            // Past the expected bytes, byte 0 must still hold what the caller put there and the
            // rest the sentinel.
            const uint8_t want = i < c.filled.size() ? c.filled[i] : (i == 0 ? c.firstByte : kSentinel);
            ASSERT_EQ(buffer[i], want) << "byte " << i;
        }
        EXPECT_EQ(got, c.got.value_or(0xDEAD));
    }
}

TEST_F(DirectUsb, ReadThatDoesNothingLeavesTheReportForTheNext) {
    const auto report = bytes({0x05, 3, 1, 0x10, 0, 0x20, 0, 1});
    panel->queueInput(report);
    uint32_t got = 0;
    EXPECT_EQ(KV_USB_Read(token, buffer.data(), 65, &got, 1), 3);
    EXPECT_EQ(KV_USB_Read(token, buffer.data(), 8, &got, 2), 0);
    // Succeeds only if neither call above took the single queued report; otherwise there would be
    // nothing to read and the result would be 10.
    ASSERT_EQ(KV_USB_Read(token, buffer.data(), 8, &got, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 7),
              std::vector<uint8_t>(report.begin() + 1, report.end()));
}

TEST_F(DirectUsb, WritesInTheirModes) {
    struct Case {
        std::string name;
        std::function<void(sim::SimUsbPanel&)> script;
        std::vector<uint8_t> data;
        uint16_t len;
        int mode;
        int expected;
        // What the panel must have received, by channel. It is empty for failed writes too, so a
        // call that reports an error after delivering its data fails the test.
        std::vector<Output> received;
        bool badHandle = false;
    };
    const auto command = bytes({0xF3, 0x01, 0x03});
    // Longer than the 8 bytes of an interrupt write: mode 1 drops the last two, while mode 0
    // delivers all ten over the control channel.
    const auto ten = bytes({0xF3, 2, 1, 4, 5, 6, 7, 8, 9, 10});
    const std::vector<Case> cases = {
        {"mode 1 pads a short buffer with zeros to 8 bytes",
         [](sim::SimUsbPanel&) {},
         command,
         3,
         1,
         0,
         {{Channel::Interrupt, {0xF3, 0x01, 0x03, 0, 0, 0, 0, 0}}}},
        {"mode 1 sends 8 bytes of a longer buffer",
         [](sim::SimUsbPanel&) {},
         ten,
         10,
         1,
         0,
         {{Channel::Interrupt, {0xF3, 2, 1, 4, 5, 6, 7, 8}}}},
        {"mode 1 write fails",
         [](sim::SimUsbPanel& p) { p.faults().add(sim::Fault::failWrite()); },
         command,
         3,
         1,
         6,
         {}},
        {"mode 1 write does not complete in time",
         [](sim::SimUsbPanel& p) { p.faults().add(sim::Fault::stallWrite()); },
         command,
         3,
         1,
         10,
         {}},
        {"mode 0 sets the output report as given",
         [](sim::SimUsbPanel&) {},
         ten,
         10,
         0,
         0,
         {{Channel::Control, ten}}},
        {"mode 0 on a panel that left",
         [](sim::SimUsbPanel& p) { sim::world().unplug(p.shared_from_this()); },
         ten,
         10,
         0,
         6,
         {}},
        {"mode 2 does nothing", [](sim::SimUsbPanel&) {}, command, 3, 2, 0, {}},
        {"a handle that is not the open device", [](sim::SimUsbPanel&) {}, command, 3, 1, 6, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::world().remove(panel);
        panel = sim::world().addPanel();
        token = open();
        ASSERT_NE(token, 0u);
        // Faults are added to the new panel only after it is open, and they go away with it when
        // the next case replaces it.
        c.script(*panel);
        EXPECT_EQ(KV_USB_Write(c.badHandle ? token + 1 : token, c.data.data(), c.len, c.mode), c.expected);
        EXPECT_EQ(panel->outputs(), c.received);
    }
}

TEST_F(DirectUsb, MaxPointsFromFeatureReport2) {
    struct Case {
        std::string name;
        std::optional<uint8_t> panelHas;
        int expected;
        uint32_t points;
        bool badHandle = false;
    };
    const Case cases[] = {
        {"ten points", 10, 0, 10},
        {"five points", 5, 0, 5},
        {"no such feature report", std::nullopt, 6, 0xDEAD},
        {"a handle that is not the open device", 10, 6, 0xDEAD, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One panel serves all cases, so each sets its own value. The last has a valid 10 again,
        // which leaves the handle as the only reason to fail.
        panel->setMaxPoints(c.panelHas);
        uint32_t points = 0xDEAD;
        // The wrong handle here is 0, the value open() gives when it finds nothing.
        EXPECT_EQ(KV_USB_GetMaxPoints(c.badHandle ? 0 : token, &points), c.expected);
        EXPECT_EQ(points, c.points);
    }
    // The handle is valid, so the 3 comes from the null pointer.
    EXPECT_EQ(KV_USB_GetMaxPoints(token, nullptr), 3);
}

// A panel that answers each command with an input report, as a protocol model would.
class AnsweringPanel : public sim::SimUsbPanel {
protected:
    // The reports returned here become input for later reads. The body uses bytes 1 and 2, so the
    // output report needs at least three bytes; mode 1 writes arrive padded to 8.
    std::vector<std::vector<uint8_t>> onOutputReport(Channel, std::span<const uint8_t> report) override {
        return {{0x05, report[1], report[2], 0x55}};
    }
};

TEST_F(DirectUsb, PanelModelAnswersThroughItsHook) {
    // The fixture's panel must go first, or open() could pick it instead of the answering one.
    sim::world().remove(panel);
    auto answering = std::make_shared<AnsweringPanel>();
    sim::world().addDevice(answering);
    token = open();
    ASSERT_NE(token, 0u);
    const uint8_t command[] = {0xF3, 0x02, 0x01};
    ASSERT_EQ(KV_USB_Write(token, command, 3, 1), 0);
    uint32_t got = 0;
    ASSERT_EQ(KV_USB_Read(token, buffer.data(), 8, &got, 1), 0);
    // The answer is 05 02 01 55. The read drops the 05 and fills the rest of its 7 bytes with
    // zeros.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 7),
              bytes({0x02, 0x01, 0x55, 0, 0, 0, 0}));
}

TEST_F(BridgeTest, Win7SettingReturnsWhatItWasGiven) {
    for (uint8_t v : {0, 1, 7, 0}) {
        EXPECT_EQ(KV_Win7_Setting(v), v);
    }
}

// The reader sleeps long while paused; resuming must not wait for that sleep to end.
TEST_F(BridgeTest, ResumingWakesTheReaderAtOnce) {
    HB_Timings t = testTimings();
    // Far longer than the 5 s allowed after resuming, so a reader that slept to the end of its
    // pause would fail the test.
    t.pausedSleepMs = 60000;
    Hidbridge_SetTimings(&t);
    ASSERT_NE(open(), 0u);
    KV_Win7_Setting(1);
    // Once a one-try command finds no reply, the reader has stopped reading.
    std::array<uint8_t, 32> row{};
    // The reader may still serve a few commands after the pause is set, so the command is repeated
    // until one gets 7, no reply.
    ASSERT_TRUE(waitFor([&] { return KV_OTP_Read(0, row.data(), 0, 1) == 7; }));
    const auto sent = board->log().count(sim::LogEntry::Kind::Request);
    // Shows that at least one reply is still unread; without it the wait after resuming would
    // prove nothing.
    ASSERT_LT(board->log().count(sim::LogEntry::Kind::Reply), sent);

    KV_Win7_Setting(0);
    EXPECT_TRUE(waitFor([&] { return board->log().count(sim::LogEntry::Kind::Reply) == sent; }, 5s))
        << "the replies left while paused are read now, not a minute later";
    uint8_t address = 0;
    // A new command must get its own answer, not one of the late replies just read.
    EXPECT_EQ(KV_GetSlaveAddr(0, &address), 0);
    EXPECT_EQ(address, 0x70);
}

}  // namespace
}  // namespace bridgetest
