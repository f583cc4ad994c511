// Touch reports of the three framed formats: decoding by the point-order rule, rejection of bad
// reports, reads that never go past the bytes read, and the replay of a logged report.

#include "ProtocolTest.h"
#include "protocol/CComm_Corvana.h"
#include "protocol/CComm_KZT_Protocol.h"
#include "protocol/CComm_Velmar.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace prototest {
namespace {

using sim::ChipPoint;
using sim::FramedChip;
using sim::FramedVariant;

// Corvana is the default branch, so a variant added later would silently get a Corvana object
// until it has a case of its own.
std::unique_ptr<CComm> objectFor(FramedVariant v) {
    switch (v) {
        case FramedVariant::Velmar:
            return std::make_unique<CComm_Velmar>();
        case FramedVariant::Kzt:
            return std::make_unique<CComm_KZT_Protocol>();
        default:
            return std::make_unique<CComm_Corvana>();
    }
}

// Stores the XOR of the bytes before checkAt at checkAt, so 0xAA 0xAA 0x2D 0x01 gives 0x2C. Tests
// call it after altering a byte, so that the report is judged on that byte and not refused for its
// check. checkAt must lie inside the report.
void reseal(Bytes& r, std::size_t checkAt) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < checkAt; ++i) {
        x ^= r[i];
    }
    r[checkAt] = x;
}

// The expected content of one frame slot. An event of 0xFF goes with report order, where the event
// bits are left inside x and are not split off.
struct Slot {
    int slot;
    std::uint32_t x;
    std::uint32_t y;
    std::uint8_t event;
    int area = -1;   // checked when not -1
    int extra = -1;  // checked when not -1
};

struct TouchCase {
    std::string name;
    FramedVariant variant;
    bool pointId;
    std::uint32_t maxPoints;
    // A function, so the bytes are built when the case runs and a case can damage a report before
    // returning it.
    std::function<Bytes()> report;
    CommStatus status;
    bool decoded;  // false: the frame stays as the caller filled it
    std::uint8_t count;
    std::uint8_t gesture;
    std::vector<Slot> slots;  // every other slot empty
};

// Each point gets its own identifier and coordinates, so a point decoded into the wrong slot shows
// up at once.
std::vector<ChipPoint> points(int n) {
    std::vector<ChipPoint> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({.id = static_cast<std::uint8_t>(i),
                       .x = static_cast<std::uint16_t>(0x100 + i),
                       .y = static_cast<std::uint16_t>(0x200 + i),
                       .event = 2});
    }
    return out;
}

// Report-order values: the coordinate bytes whole, flag bits included (event 2 in bits 7-6 of the
// first byte, the identifier in bits 7-4 of the third).
Slot inOrder(int i) {
    // For i = 3 the x bytes are 0x81 0x03, event 2 above the high bits of 0x103, and the y bytes
    // are 0x32 0x03, identifier 3 above 0x203. That gives 0x8103 and 0x3203.
    return {i, static_cast<std::uint32_t>(0x8100 + i), static_cast<std::uint32_t>((i << 12) | (0x200 + i)),
            0xFF};
}

std::vector<TouchCase> touchCases() {
    const auto build = [](FramedVariant v, std::vector<ChipPoint> p, std::uint8_t g = 0,
                          std::optional<std::uint8_t> count = std::nullopt) {
        // The closure copies its arguments, since it runs long after build has returned. An
        // explicit count lets the header claim a number of points other than the one supplied.
        return [=] { return FramedChip::buildReport(v, p, g, count); };
    };
    const auto C = FramedVariant::Corvana;
    const auto V = FramedVariant::Velmar;
    const auto K = FramedVariant::Kzt;
    std::vector<TouchCase> cases;
    for (FramedVariant v : {C, K}) {
        const std::string n = v == C ? "Corvana " : "KZT ";
        // The identifier chooses the slot, not the position in the report. Event 1 is kept, but
        // the coordinates 7 and 8 sent with it are dropped and the slot reads 0xFFFF.
        cases.push_back(
            {n + "by identifier",
             v,
             true,
             5,
             build(v, {{.id = 3, .x = 0x123, .y = 0x456, .event = 0}, {.id = 5, .x = 7, .y = 8, .event = 1}},
                   0x48),
             0,
             true,
             2,
             0x48,
             {{3, 0x123, 0x456, 0}, {5, 0xFFFF, 0xFFFF, 1}}});
        // The point with identifier 11 has no slot and is passed over without failing the report.
        // The count stays at 2 and the point after it is still decoded.
        cases.push_back(
            {n + "identifier 11 skipped",
             v,
             true,
             5,
             build(v, {{.id = 11, .x = 1, .y = 2, .event = 2}, {.id = 1, .x = 3, .y = 4, .event = 2}}),
             0,
             true,
             2,
             0,
             {{1, 3, 4, 2}}});
        // A sized report carries only the points that fit the bytes read, so its count says more.
        cases.push_back({n + "report order capped at nMaxPoints",
                         v,
                         false,
                         5,
                         build(v, points(v == C ? 7 : 5), 0, 7),
                         0,
                         true,
                         7,
                         0,
                         {inOrder(0), inOrder(1), inOrder(2), inOrder(3), inOrder(4)}});
        // The first byte is 0x80 | 0x01, so x becomes 0x8123 and not 0x123. Identifier 0 adds
        // nothing to y.
        cases.push_back({n + "flag bits stay in report order",
                         v,
                         false,
                         5,
                         build(v, {{.id = 0, .x = 0x123, .y = 0x045, .event = 2}}),
                         0,
                         true,
                         1,
                         0,
                         {{0, 0x8123, 0x0045, 0xFF}}});
        // A report without points is still valid: the gesture is delivered and every slot is
        // empty.
        cases.push_back({n + "count 0", v, true, 5, build(v, {}, 0x10), 0, true, 0, 0x10, {}});
        cases.push_back({n + "bad header",
                         v,
                         true,
                         5,
                         [=] {
                             auto r = FramedChip::buildReport(v, points(1), 0);
                             // The check is not recomputed, so it is wrong as well. Status 12 and
                             // not 1 shows that the header is judged before the check.
                             r[1] = 0xAB;
                             return r;
                         },
                         12,
                         false,
                         0,
                         0,
                         {}});
        cases.push_back({n + "bad check",
                         v,
                         true,
                         5,
                         [=] {
                             auto r = FramedChip::buildReport(v, points(1), 0);
                             r.back() ^= 1;
                             return r;
                         },
                         1,
                         false,
                         0,
                         0,
                         {}});
        // Twelve is the first count refused; the cases below accept eleven. The frame is left
        // untouched.
        cases.push_back({n + "count 12", v, true, 5, build(v, points(1), 0, 12), 12, false, 0, 0, {}});
    }
    // 46-byte reports hold ten points; an eleventh is counted but has no bytes.
    cases.push_back({"Corvana count 11 by identifier",
                     C,
                     true,
                     11,
                     build(C, points(10), 0, 11),
                     0,
                     true,
                     11,
                     0,
                     {{0, 0x100, 0x200, 2},
                      {1, 0x101, 0x201, 2},
                      {2, 0x102, 0x202, 2},
                      {3, 0x103, 0x203, 2},
                      {4, 0x104, 0x204, 2},
                      {5, 0x105, 0x205, 2},
                      {6, 0x106, 0x206, 2},
                      {7, 0x107, 0x207, 2},
                      {8, 0x108, 0x208, 2},
                      {9, 0x109, 0x209, 2}}});
    // Ten points of four bytes after a five-byte head end at the check byte, index 45. The
    // eleventh point that the count and nMaxPoints both allow would start on that byte, so it must
    // not be decoded.
    cases.push_back({"Corvana count 11 in report order",
                     C,
                     false,
                     11,
                     build(C, points(10), 0, 11),
                     0,
                     true,
                     11,
                     0,
                     {inOrder(0), inOrder(1), inOrder(2), inOrder(3), inOrder(4), inOrder(5), inOrder(6),
                      inOrder(7), inOrder(8), inOrder(9)}});
    cases.push_back({"Corvana accepts any byte 2",
                     C,
                     true,
                     5,
                     [] {
                         auto r = FramedChip::buildReport(FramedVariant::Corvana, points(1), 0);
                         // This is the value the Velmar format requires in byte 2. Corvana must
                         // take it too, and the check is renewed so that nothing else about the
                         // report is wrong.
                         r[2] = 0x1A;
                         reseal(r, 45);
                         return r;
                     },
                     0,
                     true,
                     1,
                     0,
                     {{0, 0x100, 0x200, 2}}});
    // Sized reports: only points before the check byte and within the bytes read are decoded.
    cases.push_back(
        {"KZT length beyond the bytes read", K, true, 2, build(K, points(3)), 1, false, 0, 0, {}});
    // A KZT point takes six bytes, so three need 5 + 18 + 1 = 24, more than is read with
    // nMaxPoints at 2. The check byte is out of reach and the status is the one for a bad check.
    cases.push_back({"KZT length 0",
                     K,
                     true,
                     5,
                     [] {
                         auto r = FramedChip::buildReport(FramedVariant::Kzt, points(1), 0);
                         // Byte 2 is the length in this format. A length of 0 leaves no place for
                         // a check byte, so the report must be refused before any index is worked
                         // out from it.
                         r[2] = 0;
                         return r;
                     },
                     1,
                     false,
                     0,
                     0,
                     {}});
    cases.push_back({"KZT points after the check byte",
                     K,
                     true,
                     5,
                     [] {
                         // Three points counted, a length that holds one.
                         auto r = FramedChip::buildReport(FramedVariant::Kzt, points(3), 0);
                         // Twelve is 5 + 6 + 1, room for one point, and the check moves to index
                         // 11, over the start of the second point. The count of 3 is still
                         // reported, but only slot 0 is filled.
                         r[2] = 12;
                         reseal(r, 11);
                         return r;
                     },
                     0,
                     true,
                     3,
                     0,
                     {{0, 0x100, 0x200, 2}}});
    // The tagged report.
    cases.push_back({"Velmar by identifier",
                     V,
                     true,
                     5,
                     build(V,
                           {{.id = 2, .x = 0x3AB, .y = 0x456, .event = 0, .extra = 0x9},
                            {.id = 4, .x = 1, .y = 2, .event = 1, .extra = 3}},
                           0x14),
                     0,
                     true,
                     2,
                     0x14,
                     {{2, 0x3AB, 0x456, 0, 0x24 >> 3, 0x9}, {4, 0xFFFF, 0xFFFF, 1, 0xFF, 3}}});
    // Unlike the other two formats, which skip such a point, this one answers 12. It has already
    // written the frame by then, so the count is 1 and the slots are empty.
    cases.push_back(
        {"Velmar identifier 11", V, true, 5, build(V, {{.id = 11, .x = 1, .y = 2}}), 12, true, 1, 0, {}});
    // Slots 2 to 4 lie within nMaxPoints but have no point in the report. They must read as empty,
    // not as zero coordinates.
    cases.push_back({"Velmar report order pads to nMaxPoints",
                     V,
                     false,
                     5,
                     build(V, points(2)),
                     0,
                     true,
                     2,
                     0,
                     {inOrder(0), inOrder(1)}});
    cases.push_back({"Velmar byte 2 must be its tag",
                     V,
                     true,
                     5,
                     [] {
                         auto r = FramedChip::buildReport(FramedVariant::Velmar, points(1), 0);
                         // The value that heads the Corvana and KZT log lines below. With the
                         // check renewed, the tag is the only thing wrong, and the frame must stay
                         // untouched.
                         r[2] = 0x2D;
                         reseal(r, 45);
                         return r;
                     },
                     12,
                     false,
                     0,
                     0,
                     {}});
    cases.push_back({"Velmar bad check",
                     V,
                     true,
                     5,
                     [] {
                         auto r = FramedChip::buildReport(FramedVariant::Velmar, points(1), 0);
                         // The check byte itself is damaged while the points stay intact, so
                         // status 1 can come from nothing else.
                         r[45] ^= 0x40;
                         return r;
                     },
                     1,
                     false,
                     0,
                     0,
                     {}});
    // Corvana and KZT leave the caller's frame alone for this count. Velmar resets it first, so a
    // caller sees count 0 and gesture 0xFF along with status 12.
    cases.push_back({"Velmar count 12", V, true, 5, build(V, points(1), 0, 12), 12, true, 0, 0xFF, {}});
    cases.push_back({"Velmar count 11",
                     V,
                     true,
                     11,
                     build(V, points(10), 0, 11),
                     0,
                     true,
                     11,
                     0,
                     {{0, 0x100, 0x200, 2},
                      {1, 0x101, 0x201, 2},
                      {2, 0x102, 0x202, 2},
                      {3, 0x103, 0x203, 2},
                      {4, 0x104, 0x204, 2},
                      {5, 0x105, 0x205, 2},
                      {6, 0x106, 0x206, 2},
                      {7, 0x107, 0x207, 2},
                      {8, 0x108, 0x208, 2},
                      {9, 0x109, 0x209, 2}}});
    return cases;
}

class TouchDecoding : public ProtocolTest {};

TEST_F(TouchDecoding, ReportsDecodeByThePointOrderRule) {
    for (const TouchCase& c : touchCases()) {
        SCOPED_TRACE(c.name);
        auto comm = objectFor(c.variant);
        // Each case gets a new object on an emptied board, so the frames read below belong to this
        // case alone.
        board->detachAll();
        attach(c.variant, *comm);
        // The panel settings are global and are read during decoding, so they must be in place
        // before ReadTouchData.
        g_PanelConf.bPointId = c.pointId ? 1 : 0;
        g_PanelConf.nMaxPoints = c.maxPoints;
        const Bytes report = c.report();
        chip->queueTouchReport(report);

        TouchPacket packet;
        // Filling everything, padding included, with 0xFF makes any write to a frame that should
        // stay untouched visible byte by byte. The cast keeps compilers from warning about memset
        // on a class type.
        std::memset(static_cast<void*>(&packet), 0xFF, sizeof packet);
        EXPECT_EQ(comm->ReadTouchData(&packet.raw, &packet.frame), c.status);

        // The copy holds exactly the bytes read, whatever the verdict.
        const std::size_t read = chip->frames().at(0).read.size();
        ASSERT_EQ(packet.raw.length, read);
        Bytes expectedRaw = report;
        // A queued report may be longer or shorter than the read. It is cut to the length read, or
        // padded with the zeros that the chip sends after its end.
        expectedRaw.resize(read, 0);
        EXPECT_EQ(Bytes(packet.raw.bytes, packet.raw.bytes + read), expectedRaw);
        EXPECT_EQ(packet.raw.bytes[read], 0xFF) << "nothing copied past the bytes read";

        const TouchFrame& f = packet.frame;
        if (!c.decoded) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
            EXPECT_TRUE(std::all_of(p, p + sizeof f, [](std::uint8_t b) { return b == 0xFF; }));
            continue;
        }
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.gesture, c.gesture);
        // All slots are visited, not just the listed ones, so a point that strays into another
        // slot fails the case.
        for (int s = 0; s < kTouchSlots; ++s) {
            SCOPED_TRACE(s);
            const auto it =
                std::find_if(c.slots.begin(), c.slots.end(), [s](const Slot& e) { return e.slot == s; });
            if (it == c.slots.end()) {
                // An empty slot is marked by 0xFFFF in both coordinates and 0xFF as event, since 0
                // is a valid value for each of them.
                EXPECT_EQ(f.position[s].x, 0xFFFFu);
                EXPECT_EQ(f.position[s].y, 0xFFFFu);
                EXPECT_EQ(f.event[s], 0xFF);
                continue;
            }
            EXPECT_EQ(f.position[s].x, it->x);
            EXPECT_EQ(f.position[s].y, it->y);
            EXPECT_EQ(f.event[s], it->event);
            if (it->area >= 0) {
                EXPECT_EQ(f.area[s], it->area);
            }
            if (it->extra >= 0) {
                EXPECT_EQ(f.extra[s], it->extra);
            }
        }
    }
}

TEST_F(TouchDecoding, FailedTransferGivesEachVariantsStatus) {
    for (FramedVariant v : {FramedVariant::Corvana, FramedVariant::Velmar, FramedVariant::Kzt}) {
        auto comm = objectFor(v);
        board->detachAll();
        attach(v, *comm);
        chip->setResponding(false);
        RawTouchCopy raw{};
        TouchFrame frame;
        const CommStatus st = comm->ReadTouchData(&raw, &frame);
        // Callers cannot rely on one status for a dead chip: Corvana and KZT turn the failure into
        // 12, while Velmar returns what the bridge gave.
        if (v == FramedVariant::Velmar) {
            EXPECT_NE(st, 0);
            EXPECT_NE(st, 12) << "the bridge's own status is passed up";
        } else {
            EXPECT_EQ(st, 12);
        }
        EXPECT_EQ(raw.length, 0) << "nothing was read, so nothing is copied";
    }
}

TEST_F(TouchDecoding, AReadyReportMakesTheBoardSignalATouch) {
    CComm_Corvana comm;
    attach(FramedVariant::Corvana, comm);
    ASSERT_EQ(KV_SetReadTouchMode(token, 1), 0);
    const auto replies = [&] { return board->log().count(sim::LogEntry::Kind::Reply); };
    // The mode call above may have left replies in the log, so the test waits for the count to
    // grow and not for a first reply.
    const auto before = replies();
    chip->setTouchPoints(points(1), 0);
    EXPECT_TRUE(waitFor([&] { return replies() > before; })) << "touch-ready report on the interrupt";
    RawTouchCopy raw{};
    TouchFrame frame;
    EXPECT_EQ(comm.ReadTouchData(&raw, &frame), 0);
    EXPECT_EQ(frame.count, 1);
    // The line must drop once the report has been read; if it stayed asserted, the same touch
    // could be signalled again.
    EXPECT_FALSE(chip->interruptAsserted()) << "reading the report releases the line";
}

TEST_F(TouchDecoding, ReplayedLogLineGivesTheSameFrame) {
    // The identifiers have gaps, so the two orders fill different slots: 0, 4 and 7 by identifier,
    // but 0, 1 and 2 in report order. The three events also cover a point whose position is
    // dropped.
    const std::vector<ChipPoint> scene{{.id = 0, .x = 0x0F0, .y = 0x1E0, .event = 0, .extra = 0x3, .area = 5},
                                       {.id = 4, .x = 0x2A5, .y = 0x3C3, .event = 2, .extra = 0xC, .area = 6},
                                       {.id = 7, .x = 0x111, .y = 0x222, .event = 1, .extra = 0x1}};
    for (FramedVariant v : {FramedVariant::Corvana, FramedVariant::Velmar, FramedVariant::Kzt}) {
        for (bool byId : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "variant " << int(v) << (byId ? " by identifier" : " in report order"));
            auto comm = objectFor(v);
            board->detachAll();
            attach(v, *comm);
            g_PanelConf.bPointId = byId ? 1 : 0;
            g_PanelConf.nMaxPoints = 5;
            chip->setTouchPoints(scene, 0x49);
            RawTouchCopy raw{};
            TouchFrame live;
            ASSERT_EQ(comm->ReadTouchData(&raw, &live), 0);
            TouchFrame replayed;
            // The line is made from the bytes that were just read, so the live decoder and the
            // text parser work on the same report and are held against each other, not against
            // fixed values.
            ASSERT_EQ(comm->ParsePacketLine(logLine(raw), &replayed), 0);
            EXPECT_EQ(replayed.count, live.count);
            EXPECT_EQ(replayed.gesture, live.gesture);
            for (int s = 0; s < kTouchSlots; ++s) {
                EXPECT_EQ(replayed.position[s].x, live.position[s].x) << s;
                EXPECT_EQ(replayed.position[s].y, live.position[s].y) << s;
                EXPECT_EQ(replayed.event[s], live.event[s]) << s;
                // Area and extra are compared for the tagged format alone; for the other two this
                // test promises nothing about them.
                if (v == FramedVariant::Velmar) {
                    EXPECT_EQ(replayed.area[s], live.area[s]) << s;
                    EXPECT_EQ(replayed.extra[s], live.extra[s]) << s;
                }
            }
        }
    }
}

struct LineCase {
    std::string name;
    FramedVariant variant;
    bool pointId;
    std::string line;
    CommStatus status;
    std::uint8_t count;
    // Only the slots listed here are checked, whereas a TouchCase also requires the remaining ones
    // to be empty.
    std::vector<Slot> slots;
};

TEST(TouchLogLines, ParseByTheReportLayout) {
    // Two sync bytes and byte 2. The count, the gesture and the points follow, so the first point
    // starts at token 5. A line needs no check byte: the valid cases end with their last point.
    const std::string header = "0xaa 0xaa 0x2d ";
    // The parser is stricter than live decoding on identifiers: 0xb4 holds identifier 11 and
    // refuses the whole Corvana line with 12, where a live report skips the point. In the event 1
    // case, 0x55 splits into event 1, extra 5 and x bits 1, and 0x34 selects slot 3. KZT points
    // are six tokens apart, so tokens 9 and 10 are passed over.
    const LineCase cases[] = {
        {"one point by identifier",
         FramedVariant::Corvana,
         true,
         header + "0x01 0x00 0x01 0x23 0x04 0x56",
         0,
         1,
         {{0, 0x123, 0x456, 0, -1, 0}}},
        {"four tokens", FramedVariant::Corvana, true, "0xaa 0xaa 0x2d 0x01", 12, 0, {}},
        {"too few tokens for the count",
         FramedVariant::Corvana,
         true,
         header + "0x02 0x00 0x01 0x23 0x04 0x56 0x81",
         12,
         0,
         {}},
        {"count 12", FramedVariant::Corvana, true, header + "0x0c 0x00", 12, 0, {}},
        {"identifier 11", FramedVariant::Corvana, true, header + "0x01 0x00 0x81 0x23 0xb4 0x56", 12, 0, {}},
        {"event 1 leaves the slot empty",
         FramedVariant::Corvana,
         true,
         header + "0x01 0x00 0x55 0x23 0x34 0x56",
         0,
         1,
         {{3, 0xFFFF, 0xFFFF, 1, -1, 0x5}}},
        {"report order, no cap",
         FramedVariant::Corvana,
         false,
         header + "0x02 0x00 0x81 0x23 0x04 0x56 0x80 0x01 0x10 0x02",
         0,
         2,
         {{0, 0x8123, 0x0456, 0xFF}, {1, 0x8001, 0x1002, 0xFF}}},
        {"KZT second point from tokens 11 to 14",
         FramedVariant::Kzt,
         true,
         header + "0x02 0x00 0x80 0x10 0x00 0x20 0x09 0x09 0x80 0x30 0x10 0x40",
         0,
         2,
         {{0, 0x010, 0x020, 2, -1, 0}, {1, 0x030, 0x040, 2, -1, 0}}},
        {"Velmar layout",
         FramedVariant::Velmar,
         true,
         "0xaa 0xaa 0x1a 0x01 0x00 0x27 0xab 0x24 0x56",
         0,
         1,
         {{2, 0x3AB, 0x456, 0, 0x24 >> 3, 0x9}}},
        {"Velmar identifier 11",
         FramedVariant::Velmar,
         true,
         "0xaa 0xaa 0x1a 0x01 0x00 0x27 0xab 0xb4 0x56",
         12,
         0,
         {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_PanelConf.bPointId = c.pointId ? 1 : 0;
        // Set to 1 for every case on purpose: the lines with two points must still give both,
        // which shows that the parser does not apply the cap used for live reports.
        g_PanelConf.nMaxPoints = 1;
        auto comm = objectFor(c.variant);
        comm->m_hDevice = 1;  // the Velmar parser wants an open device; nothing is sent
        TouchFrame f;
        ASSERT_EQ(comm->ParsePacketLine(c.line, &f), c.status);
        // After a refusal the content of the frame is not specified here, so just the status is
        // compared.
        if (c.status != 0) {
            continue;
        }
        EXPECT_EQ(f.count, c.count);
        for (const Slot& s : c.slots) {
            EXPECT_EQ(f.position[s.slot].x, s.x);
            EXPECT_EQ(f.position[s.slot].y, s.y);
            EXPECT_EQ(f.event[s.slot], s.event);
            if (s.area >= 0) {
                EXPECT_EQ(f.area[s.slot], s.area);
            }
            if (s.extra >= 0) {
                EXPECT_EQ(f.extra[s.slot], s.extra);
            }
        }
    }
    // This test has no fixture and writes the global settings directly, so it puts the defaults
    // back for whatever runs next in the process.
    g_PanelConf = PanelConf{};
}

}  // namespace
}  // namespace prototest
