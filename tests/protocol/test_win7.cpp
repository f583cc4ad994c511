// The USB panel protocol against the simulated WIN7 panel through the direct USB calls: commands,
// modes, scans, raw rows, serial and parallel touch reports and the replay of logged reports.

#include "ProtocolTest.h"
#include "core/LinkDown.h"
#include "protocol/CComm_Win7.h"
#include "sim/panels/Win7Panel.h"

#include <cstring>
#include <functional>
#include <string>
#include <tuple>

namespace prototest {
namespace {

using sim::ChipPoint;
using sim::Win7Panel;

// Checks slot by slot and field by field, so a field added to TouchFrame is not compared until it
// is listed here too.
bool sameFrame(const TouchFrame& a, const TouchFrame& b) {
    if (a.count != b.count || a.gesture != b.gesture) {
        return false;
    }
    for (int s = 0; s < kTouchSlots; ++s) {
        if (a.weight[s] != b.weight[s] || a.area[s] != b.area[s] || a.position[s].x != b.position[s].x ||
            a.position[s].y != b.position[s].y || a.event[s] != b.event[s] || a.extra[s] != b.extra[s]) {
            return false;
        }
    }
    return true;
}

// Builds the eight bytes a command is expected to put on the wire: 0xF3, the command, its value,
// then zeros. The tests use command 1 for the mode, 2 to start a scan and 3 to ask for a row, so
// command(1, 3) is F3 01 03 00 00 00 00 00.
Bytes command(std::uint8_t cmd, std::uint8_t value) {
    return {0xF3, cmd, value, 0, 0, 0, 0, 0};
}

class Win7Test : public ProtocolTest {
protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        // The link settings are global, so a point count set by one test would otherwise carry
        // over into the next. The report mode in g_PanelConf is set by each test that depends on
        // it.
        g_LinkConf = LinkConf{};
        usePanel(std::make_shared<Win7Panel>(sim::PanelConfig{.vendorId = 0x2F17, .productId = 0x0B01},
                                             sim::Win7Layout::Serial, nullptr));
    }

    void TearDown() override {
        g_LinkConf = LinkConf{};
        ProtocolTest::TearDown();
    }

    // Opens the panel as the workbench does for this protocol: the library's reader paused, the
    // panel's ids set, the object on interface 2.
    void usePanel(std::shared_ptr<sim::SimUsbPanel> p) {
        // A test may plug in a second panel. The earlier one leaves the simulated world first, so
        // it is no longer there when device 0 is opened below.
        if (panel) {
            sim::world().remove(panel);
        }
        panel = std::move(p);
        sim::world().addDevice(panel);
        ASSERT_EQ(KV_Win7_Setting(1), 1);
        // Takes the product id before the vendor id, the reverse of their order in PanelConfig.
        KV_SetUsbPidVid(panel->productId(), panel->vendorId());
        KV_OpenDevice(0, &token);
        ASSERT_NE(token, 0u);
        // A new protocol object for each panel also means a new m_Frame, so points collected from
        // an earlier panel do not reach the next one's tests.
        comm = std::make_unique<CComm_Win7>();
        comm->m_hDevice = token;
        comm->m_nInterface = kInterfaceUsb;
    }

    // An unchecked cast, valid only while the plugged panel is a Win7Panel. Tests that plug in a
    // plain SimUsbPanel go through panel or their own pointer instead.
    Win7Panel& win7() { return static_cast<Win7Panel&>(*panel); }

    // The bytes of the outputs the panel has recorded since the last clearOutputs, in order, so
    // that a test can compare the whole exchange with one expected list.
    std::vector<Bytes> commands() const {
        std::vector<Bytes> out;
        for (const auto& o : panel->outputs()) {
            out.push_back(o.bytes);
        }
        return out;
    }

    // Shared with the simulated world: the world serves it to the bridge, while the test scripts
    // its reports and reads back what was sent.
    std::shared_ptr<sim::SimUsbPanel> panel;
    std::unique_ptr<CComm_Win7> comm;
};

// Mode 1 is work mode and 3 is factory mode. Each switch is checked from both starting modes, so a
// command sent without need fails as surely as a missing one.
TEST_F(Win7Test, ModeSwitchesSendACommandOnlyWhenNeeded) {
    struct Case {
        std::string name;
        std::uint8_t start;
        bool factory;  // EnterFactoryMode, else EnterWorkMode
        std::vector<Bytes> sent;
        std::uint8_t end;
    };
    const Case cases[] = {
        {"work mode already: nothing sent", 1, false, {}, 1},
        {"work mode from factory mode", 3, false, {command(1, 1)}, 1},
        {"factory mode from work mode", 1, true, {command(1, 3)}, 3},
        {"factory mode already: nothing sent", 3, true, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting mode is set in the panel directly, not by a command, and the outputs are
        // cleared afterwards, so that only the call under test can appear in commands().
        win7().setMode(c.start);
        panel->clearOutputs();
        EXPECT_EQ(c.factory ? comm->EnterFactoryMode() : comm->EnterWorkMode(), 0);
        EXPECT_EQ(commands(), c.sent);
        EXPECT_EQ(win7().mode(), c.end);
    }
    // Off its interface the object sends nothing.
    comm->m_nInterface = kInterfaceI2c;
    panel->clearOutputs();
    EXPECT_EQ(comm->EnterWorkMode(), 12);
    EXPECT_EQ(comm->EnterFactoryMode(), 12);
    EXPECT_TRUE(commands().empty());
}

TEST_F(Win7Test, ModeThatDoesNotTakeEffectOrCannotBeReadFails) {
    // A panel that only ever reports work mode.
    auto stubborn =
        std::make_shared<sim::SimUsbPanel>(sim::PanelConfig{.vendorId = 0x2F17, .productId = 0x0B02});
    // A fixed answer to the mode report: id 0xB1, then mode 1. It does not follow the commands, so
    // a switch to factory mode is sent and still reads back as 1.
    stubborn->setInputReport({0xB1, 0x01});
    usePanel(stubborn);
    // The command does go out; the 12 comes from the mode that is still 1 instead of 3 afterwards.
    EXPECT_EQ(comm->EnterFactoryMode(), 12);
    EXPECT_EQ(commands(), std::vector<Bytes>{command(1, 3)});
    // Without a mode report the direct call's failure is passed up.
    stubborn->removeInputReport(0xB1);
    // Even the switch to work mode fails now, though the panel was in that mode a moment ago:
    // without a readable mode nothing shows that the command can be left out.
    EXPECT_EQ(comm->EnterWorkMode(), 6);
    EXPECT_EQ(comm->EnterFactoryMode(), 6);
}

TEST_F(Win7Test, ScanPollsTheScanStateTwentyTimes) {
    struct Case {
        // The poll at which the panel reports the scan as finished; nullopt means it never does.
        std::optional<int> doneAt;
        CommStatus status;
        std::size_t polls;
    };
    // The limit is tested from both sides: done at poll 20 still succeeds after 20 polls, while
    // done at poll 21 is never seen, so the scan gives up with 12 after the same 20.
    for (const Case& c : {Case{1, 0, 1}, Case{20, 0, 20}, Case{21, 12, 20}, Case{std::nullopt, 12, 20}}) {
        SCOPED_TRACE(c.doneAt.value_or(-1));
        win7().setScanPolls(c.doneAt);
        panel->clearOutputs();
        clock.clearDelays();
        EXPECT_EQ(comm->StartScan(7), c.status);
        EXPECT_EQ(commands(), std::vector<Bytes>{command(2, 7)});
        // Each poll costs one delay of 8 on the virtual clock, so the recorded delays count the
        // polls: three polls would give {8, 8, 8}. Clearing them beforehand keeps the cases apart.
        EXPECT_EQ(clock.delays(), std::vector<std::int64_t>(c.polls, 8));
    }
    panel->clearOutputs();
    EXPECT_EQ(comm->StartScan(0), 3);
    EXPECT_TRUE(commands().empty()) << "a flag of 0 is refused before anything is sent";
}

// A poll of the scan state that cannot be read ends the scan with 12, whatever the direct call
// said; that call's status is noted behind it (a panel without the report answers 6). The command
// that starts the scan answers its own status.
TEST_F(Win7Test, ScanWhosePollCannotBeReadAnswersCommError) {
    // A plain panel accepts the command but has no scan state report, so the failure falls on the
    // first poll and not on the start.
    usePanel(std::make_shared<sim::SimUsbPanel>(sim::PanelConfig{.vendorId = 0x2F17, .productId = 0x0B03}));
    // Drops any status noted by earlier calls, so that the 6 read back below can only come from
    // this scan.
    ForgetFoldedStatus();
    EXPECT_EQ(comm->StartScan(7), 12);
    EXPECT_EQ(commands(), std::vector<Bytes>{command(2, 7)});
    EXPECT_EQ(LinkDownBehind(12), 6);
    // With the panel gone the start command itself fails, and its 6 comes back as it is instead of
    // being turned into 12.
    sim::world().remove(panel);
    EXPECT_EQ(comm->StartScan(7), 6);
}

TEST_F(Win7Test, RawRowsComeInOneReport) {
    std::vector<std::uint16_t> row(32);
    for (std::size_t i = 0; i < row.size(); ++i) {
        // The low byte is i and the high byte 0x10 + i, so swapped bytes or a shifted row show up.
        // The last value, i = 31, is 0x1000 + 0x1F1F = 0x2F1F.
        row[i] = static_cast<std::uint16_t>(0x1000 + 0x101 * i);
    }
    // The row sits at index 3 of the frame and the others are empty, so the right values also
    // prove that the row number reached the panel.
    win7().setRawFrame({{}, {}, {}, row});
    struct Case {
        std::uint32_t nbytes;
        CommStatus status;
        std::size_t values;
    };
    // Two bytes make one value: 20 bytes give 10 values and 64 give 32. One byte more, 65, is
    // refused with 3.
    for (const Case& c : {Case{20, 0, 10}, Case{64, 0, 32}, Case{65, 3, 0}}) {
        SCOPED_TRACE(c.nbytes);
        panel->clearOutputs();
        // Longer than the largest row and filled with a marker, so that a write past the requested
        // values is caught at out[c.values] and a refused call is seen to write nothing.
        std::vector<std::uint32_t> out(40, 0xAAAA);
        EXPECT_EQ(comm->ReadRawDataRow(0, 3, c.nbytes, out.data()), c.status);
        if (c.status != 0) {
            EXPECT_TRUE(commands().empty())
                << "a row longer than a report is refused before anything is sent";
            EXPECT_EQ(out[0], 0xAAAAu);
            continue;
        }
        EXPECT_EQ(commands(), std::vector<Bytes>{command(3, 3)});
        for (std::size_t k = 0; k < c.values; ++k) {
            // A report holds 63 data bytes: the last value of a 64-byte row gets a zero low byte.
            const std::uint32_t want = k == 31 ? (row[k] & 0xFF00u) : row[k];
            EXPECT_EQ(out[k], want) << k;
        }
        EXPECT_EQ(out[c.values], 0xAAAAu);
    }
}

// Serial reports: one point each, collected in the object's own frame across reads.
TEST_F(Win7Test, SerialReportsBuildUpTheFrameAcrossReads) {
    // 0 selects serial reports, 1 parallel ones.
    g_PanelConf.nWin7Mode = 0;
    struct Step {
        std::string name;
        Bytes report;  // with its id
        CommStatus status;
        std::uint8_t count;
        // The slots expected to hold something once this step is done. A slot not listed must
        // still be empty: position 0xFFFF and event 0xFF.
        std::vector<std::tuple<int, std::uint32_t, std::uint32_t, std::uint8_t>> slots;  // slot, x, y, event
    };
    // After the id a report holds the state (3 touching, 0 lifted), the identifier, x and y with
    // the low byte first, and the point count: 0x34, 0x12 is x = 0x1234. Touching becomes event 2
    // and lifted event 1. The steps share one object and build on each other, so their order
    // matters.
    const Step steps[] = {
        {"id 2 touching", {0x01, 3, 2, 0x34, 0x12, 0x78, 0x56, 1}, 0, 1, {{2, 0x1234, 0x5678, 2}}},
        {"id 5 touching, the frame keeps id 2",
         {0x01, 3, 5, 0x01, 0x02, 0x03, 0x04, 2},
         0,
         2,
         {{2, 0x1234, 0x5678, 2}, {5, 0x0201, 0x0403, 2}}},
        {"id 2 lifted",
         {0x01, 0, 2, 0x34, 0x12, 0x78, 0x56, 1},
         0,
         1,
         {{2, 0xFFFF, 0xFFFF, 1}, {5, 0x0201, 0x0403, 2}}},
        {"an unknown state changes only the count",
         {0x01, 1, 5, 0x09, 0x09, 0x09, 0x09, 4},
         0,
         4,
         {{2, 0xFFFF, 0xFFFF, 1}, {5, 0x0201, 0x0403, 2}}},
        {"identifier 11 changes only the count",
         {0x01, 3, 11, 0x09, 0x09, 0x09, 0x09, 1},
         0,
         1,
         {{2, 0xFFFF, 0xFFFF, 1}, {5, 0x0201, 0x0403, 2}}},
        {"count 12: the frame stays as it was",
         {0x01, 3, 7, 0x09, 0x09, 0x09, 0x09, 12},
         12,
         1,
         {{2, 0xFFFF, 0xFFFF, 1}, {5, 0x0201, 0x0403, 2}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        panel->queueInput(s.report);
        TouchPacket packet;
        // Filling the packet with 0xFF makes any field the read leaves alone recognizable.
        std::memset(static_cast<void*>(&packet), 0xFF, sizeof packet);
        // Taken before the read, because a refused report must leave the object's own frame
        // exactly as it was.
        const TouchFrame before = comm->m_Frame;
        EXPECT_EQ(comm->ReadTouchData(&packet.raw, &packet.frame), s.status);
        ASSERT_EQ(packet.raw.length, 8);
        // The raw copy leaves out the report id and is filled up to eight bytes. This holds for
        // the refused report too: its bytes are handed over although its points are not.
        Bytes raw(s.report.begin() + 1, s.report.end());
        raw.push_back(0);
        EXPECT_EQ(Bytes(packet.raw.bytes, packet.raw.bytes + 8), raw) << "seven data bytes and a zero";
        if (s.status != 0) {
            EXPECT_TRUE(sameFrame(before, comm->m_Frame));
            EXPECT_EQ(packet.frame.count, 0xFF) << "the caller's frame is not touched";
            continue;
        }
        EXPECT_TRUE(sameFrame(packet.frame, comm->m_Frame)) << "a copy of the object's frame";
        const TouchFrame& f = comm->m_Frame;
        EXPECT_EQ(f.count, s.count);
        // Walks every slot and not just the listed ones, so a point written to the wrong slot is
        // found.
        for (int slot = 0; slot < kTouchSlots; ++slot) {
            const auto it = std::find_if(s.slots.begin(), s.slots.end(),
                                         [slot](const auto& e) { return std::get<0>(e) == slot; });
            const std::uint32_t x = it == s.slots.end() ? 0xFFFF : std::get<1>(*it);
            const std::uint32_t y = it == s.slots.end() ? 0xFFFF : std::get<2>(*it);
            const std::uint8_t ev = it == s.slots.end() ? 0xFF : std::get<3>(*it);
            EXPECT_EQ(f.position[slot].x, x) << slot;
            EXPECT_EQ(f.position[slot].y, y) << slot;
            EXPECT_EQ(f.event[slot], ev) << slot;
        }
    }
}

TEST_F(Win7Test, ParallelReportsCarryAllPoints) {
    g_PanelConf.nWin7Mode = 1;
    // The third point has an identifier outside the slots checked here. It still adds to the count
    // of 3, as the count comes from the panel and not from the slots filled.
    const std::vector<ChipPoint> scene{{.id = 4, .x = 0x1234, .y = 0x0567, .event = 2},
                                       {.id = 1, .x = 0x0010, .y = 0x0020, .event = 1},
                                       {.id = 12, .x = 1, .y = 2, .event = 2}};
    struct Case {
        std::uint8_t maxPoints;
        CommStatus status;
        std::size_t rawLength;
    };
    // A parallel report takes six bytes per possible point and one for the count: 5 points need 31
    // bytes and 10 need 61. 11 points would need 67, more than the 63 data bytes of a report, and
    // are refused with 3 before any read.
    for (const Case& c : {Case{5, 0, 31}, Case{10, 0, 61}, Case{11, 3, 0}}) {
        SCOPED_TRACE(int(c.maxPoints));
        g_LinkConf.nMaxPoints = c.maxPoints;
        // The object's frame remembers a point that the report lifts.
        comm->m_Frame.event[1] = 2;
        comm->m_Frame.position[1] = {5, 5};
        if (c.status == 0) {
            panel->queueInput(Win7Panel::parallelReport(scene, c.maxPoints));
        }
        TouchPacket packet;
        std::memset(static_cast<void*>(&packet), 0xFF, sizeof packet);
        // A marker in the highest slot checked. It survives with 5 points and is emptied with 10.
        packet.frame.position[9] = {7, 7};
        EXPECT_EQ(comm->ReadTouchData(&packet.raw, &packet.frame), c.status);
        if (c.status != 0) {
            EXPECT_EQ(packet.raw.length, 0xFF) << "nothing read";
            continue;
        }
        EXPECT_EQ(packet.raw.length, c.rawLength);
        const TouchFrame& f = packet.frame;
        EXPECT_EQ(f.count, 3) << "the points of the report, as the panel counts them";
        EXPECT_EQ(f.gesture, 0xFF) << "left as the caller filled it";
        EXPECT_EQ(f.event[4], 2);
        EXPECT_EQ(f.position[4].x, 0x1234u);
        EXPECT_EQ(f.position[4].y, 0x0567u);
        EXPECT_EQ(f.event[1], 1);
        EXPECT_EQ(f.position[1].x, 0xFFFFu);
        EXPECT_EQ(comm->m_Frame.event[1], 1) << "a lift reaches the object's frame too";
        EXPECT_EQ(comm->m_Frame.position[1].x, 0xFFFFu);
        EXPECT_EQ(f.event[0], 0xFF);
        // Slots below the point count are emptied first; those above it are the caller's.
        EXPECT_EQ(f.position[9].x, c.maxPoints > 9 ? 0xFFFFu : 7u);
    }
    // A count above 11 leaves the frame as it was.
    g_LinkConf.nMaxPoints = 5;
    Bytes bad = Win7Panel::parallelReport(scene, 5);
    // The count is the last byte of the report, so only the count is spoiled and the points before
    // it stay valid.
    bad.back() = 12;
    panel->queueInput(bad);
    // Freshly constructed instead of filled with 0xFF, so the count of 0 and position of 0xFFFF
    // checked below are its constructed values.
    TouchFrame frame;
    RawTouchCopy raw{};
    EXPECT_EQ(comm->ReadTouchData(&raw, &frame), 12);
    EXPECT_EQ(frame.count, 0);
    EXPECT_EQ(frame.position[4].x, 0xFFFFu);
    // Neither serial nor parallel.
    g_PanelConf.nWin7Mode = 2;
    // No report is queued here either, but the answer is 12 and not the 10 of a read that times
    // out: the mode is refused whatever the panel has to say.
    EXPECT_EQ(comm->ReadTouchData(&raw, &frame), 12);
}

TEST_F(Win7Test, ReadsWithoutAReportTimeOut) {
    // Both report modes must answer 10 when nothing is queued, which keeps a silent panel apart
    // from a report that was read and refused with 12.
    for (std::uint32_t mode : {0u, 1u}) {
        g_PanelConf.nWin7Mode = mode;
        RawTouchCopy raw{};
        TouchFrame frame;
        EXPECT_EQ(comm->ReadTouchData(&raw, &frame), 10);
    }
}

// One logged line and the frame it should give. The line holds the bytes of a raw copy as hex
// text, without the report id; slots not listed must come out empty.
struct LineCase {
    std::string name;
    std::uint32_t mode;
    std::string line;
    CommStatus status;
    std::uint8_t count;
    std::vector<std::tuple<int, std::uint32_t, std::uint32_t, std::uint8_t>> slots;
};

TEST_F(Win7Test, LogLinesParseByTheReportMode) {
    g_LinkConf.nMaxPoints = 2;
    // Two points of six fields each: state, identifier, x and y with the low byte first. The
    // trailing space lets a case append the count, which with nMaxPoints at 2 is the thirteenth
    // field.
    const std::string two = "0x03 0x04 0x34 0x12 0x78 0x56 0x00 0x01 0x10 0x00 0x20 0x00 ";
    // A replayed lift keeps the logged position, here 0x1234, where a live read empties it to
    // 0xFFFF. In parallel lines the count limits how many points are taken: with 1 only identifier
    // 4 appears, and 3 asks for more fields than the line has.
    const LineCase cases[] = {
        {"serial touching", 0, "0x03 0x02 0x34 0x12 0x78 0x56 0x01 0x00 ", 0, 1, {{2, 0x1234, 0x5678, 2}}},
        {"serial lifted keeps its position",
         0,
         "0x00 0x02 0x34 0x12 0x78 0x56 0x01 0x00 ",
         0,
         1,
         {{2, 0x1234, 0x5678, 1}}},
        {"serial identifier 11", 0, "0x03 0x0b 0x34 0x12 0x78 0x56 0x01 0x00 ", 0, 1, {}},
        {"serial too few fields", 0, "0x03 0x02 0x34 0x12 0x78", 12, 0, {}},
        {"parallel two points", 1, two + "0x02", 0, 2, {{4, 0x1234, 0x5678, 2}, {1, 0x0010, 0x0020, 1}}},
        {"parallel count below the points", 1, two + "0x01", 0, 1, {{4, 0x1234, 0x5678, 2}}},
        {"parallel count 12", 1, two + "0x0c", 12, 0, {}},
        {"parallel count beyond the fields", 1, two + "0x03", 12, 0, {}},
        {"parallel without its count", 1, two, 12, 0, {}},
        {"another mode: an empty frame", 2, two + "0x02", 0, 0, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_PanelConf.nWin7Mode = c.mode;
        TouchFrame f;
        ASSERT_EQ(comm->ParsePacketLine(c.line, &f), c.status);
        if (c.status != 0) {
            continue;
        }
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.gesture, 0xFF);
        for (int slot = 0; slot < kTouchSlots; ++slot) {
            const auto it = std::find_if(c.slots.begin(), c.slots.end(),
                                         [slot](const auto& e) { return std::get<0>(e) == slot; });
            EXPECT_EQ(f.position[slot].x, it == c.slots.end() ? 0xFFFFu : std::get<1>(*it)) << slot;
            EXPECT_EQ(f.event[slot], it == c.slots.end() ? 0xFF : std::get<3>(*it)) << slot;
        }
    }
    // Off its interface the parse does nothing; without a device it answers 9.
    TouchFrame untouched;
    comm->m_nInterface = kInterfaceI2c;
    EXPECT_EQ(comm->ParsePacketLine(two + "0x02", &untouched), 0);
    // Every line parsed above leaves the gesture at 0xFF, so a 0 shows that the frame was not even
    // emptied.
    EXPECT_EQ(untouched.gesture, 0) << "as constructed";
    // The interface is still the wrong one, so the 9 also shows that the missing device is noticed
    // before the interface.
    comm->m_hDevice = 0;
    EXPECT_EQ(comm->ParsePacketLine(two + "0x02", &untouched), 9);
}

// The panel's own rounds of reports, logged as the graph page logs them and replayed.
TEST_F(Win7Test, ReplayedLogLineGivesTheReportsPoints) {
    const std::vector<ChipPoint> scene{{.id = 0, .x = 300, .y = 200, .event = 2},
                                       {.id = 3, .x = 0x345, .y = 0x123, .event = 2},
                                       {.id = 6, .x = 10, .y = 20, .event = 1}};
    for (auto layout : {sim::Win7Layout::Serial, sim::Win7Layout::Parallel}) {
        const bool serial = layout == sim::Win7Layout::Serial;
        SCOPED_TRACE(serial ? "serial" : "parallel");
        g_PanelConf.nWin7Mode = serial ? 0 : 1;
        // Must agree with the maxPoints given to the panel below, since the read and the parser
        // both find the count of a parallel report from it.
        g_LinkConf.nMaxPoints = 5;
        usePanel(std::make_shared<Win7Panel>(
            sim::PanelConfig{.vendorId = 0x2F17, .productId = 0x0B03, .maxPoints = 5}, layout, nullptr));
        // From here the panel makes its own reports from the scene, instead of handing out bytes
        // queued by the test.
        win7().setTouchPoints(scene);
        // A serial round takes three reads, one per point, while a parallel report brings the
        // whole scene at once. Each serial report still carries the total count, so live.count is
        // 3 from the first read on.
        for (std::size_t r = 0; r < (serial ? scene.size() : 1); ++r) {
            RawTouchCopy raw{};
            TouchFrame live;
            ASSERT_EQ(comm->ReadTouchData(&raw, &live), 0);
            EXPECT_EQ(live.count, 3) << "the points of the round";
            TouchFrame replayed;
            ASSERT_EQ(comm->ParsePacketLine(logLine(raw), &replayed), 0);
            // Serial: the report's one point; parallel: every point of the report.
            const auto named = serial ? std::vector<ChipPoint>{scene[r]} : scene;
            for (const auto& p : named) {
                EXPECT_EQ(replayed.event[p.id], live.event[p.id]) << int(p.id);
                // For a lifted point only the event is compared: the live read empties its
                // position, while the replay keeps the logged one.
                if (p.event != 1) {
                    EXPECT_EQ(replayed.position[p.id].x, live.position[p.id].x) << int(p.id);
                    EXPECT_EQ(replayed.position[p.id].y, live.position[p.id].y) << int(p.id);
                }
            }
        }
    }
}

}  // namespace
}  // namespace prototest
