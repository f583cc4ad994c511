// Touch reports of the plain register-map protocols: the three layouts decoded by the point-order
// rule, reads that never decode bytes that were not read, and the replay of logged copies.

#include "PlainTest.h"

#include <cstring>
#include <functional>
#include <string>

namespace prototest {
namespace {

using sim::ChipPoint;
using sim::PlainChip;
using sim::PlainLayout;

// Checks how touch reports become frames, both from live reads of the simulated chip and from
// logged text lines. Points are encoded by PlainChip::buildReport in the layout that belongs to
// the protocol, queued on the chip and read back, and the frame is compared slot by slot with a
// list of expected slots. The log tests give lines to ParsePacketLine, and the last test joins the
// two paths by replaying the copy of a live read. The globals g_PanelConf.bPointId and nMaxPoints
// set how slots are chosen and how many points are taken, so each case sets them before it reads
// or parses.
PlainLayout layoutOf(Plain p) {
    return p == Plain::Tarvo   ? PlainLayout::Tarvo
           : p == Plain::Qindo ? PlainLayout::Qindo
                               : PlainLayout::Orvex;
}

// Every coordinate, area and weight depends on the position in the list, so fields mixed up
// between points show: point 1 has x 0x101, y 0x201, area 11 and weight 0x51. firstId shifts only
// the identifiers; points(2, 10) gives 10 and 11, one on each side of the highest identifier that
// is stored.
std::vector<ChipPoint> points(int n, std::uint8_t firstId = 0) {
    std::vector<ChipPoint> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({.id = static_cast<std::uint8_t>(firstId + i),
                       .x = static_cast<std::uint16_t>(0x100 + i),
                       .y = static_cast<std::uint16_t>(0x200 + i),
                       .event = 2,
                       .area = static_cast<std::uint8_t>(10 + i),
                       .weight = static_cast<std::uint8_t>(0x50 + i)});
    }
    return out;
}

// What one slot of the decoded frame should hold. The slot is the touch identifier or the place in
// the report, depending on the case.
struct Slot {
    int slot;
    std::uint32_t x;
    std::uint32_t y;
    std::uint8_t event;
    // -1 can't occur in a report, while 0 is a real expectation: a lifted point has its area and
    // weight cleared.
    int area = -1;    // checked when not -1
    int weight = -1;  // checked when not -1
};

// The slots of points(n) stored by their ids, with the weight a layout gives.
std::vector<Slot> byId(int n, bool wholeWeight) {
    // Layouts that keep the whole weight give 0x50 + i; the one that keeps just the upper four
    // bits gives 5 for each of these points. The area isn't shortened in either.
    std::vector<Slot> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({i, 0x100u + i, 0x200u + i, 2, 10 + i, wholeWeight ? 0x50 + i : (0x50 + i) >> 4});
    }
    return out;
}

struct TouchCase {
    std::string name;
    Plain object;
    bool pointId;
    std::uint32_t maxPoints;
    // A function, so the report is built when the case runs.
    std::function<Bytes()> report;
    int status;
    // The count the frame reports, which can be higher than the number of slots filled, for
    // example when an identifier is skipped or the read was too short.
    std::uint8_t count;
    std::uint8_t gesture;
    std::vector<Slot> slots;                  // every other slot empty
    // Given for the fixed-format layout, whose copy is cut to the records that were decoded, and
    // left out where the copy holds every byte read.
    std::optional<Bytes> raw = std::nullopt;  // the copy; by default the bytes read
};

std::vector<TouchCase> touchCases() {
    // Makes the report function for a case. The count is normally left to the builder; passing one
    // makes the header disagree with the points that follow, as in the case with count 12.
    const auto build = [](Plain p, std::vector<ChipPoint> pts, std::uint8_t g = 0,
                          std::optional<std::uint8_t> count = std::nullopt) {
        // Copies the points and settings, because the function is called after touchCases() has
        // returned.
        return [=] { return PlainChip::buildReport(layoutOf(p), pts, g, count); };
    };
    const auto T = Plain::Tarvo;
    const auto Q = Plain::Qindo;
    const auto O = Plain::Orvex;
    // One point down and one lifted. The lifted one carries a position, 7 and 8, which the decoder
    // has to replace with 0xFFFF when it files points by identifier; the event 1 still has to be
    // stored.
    const std::vector<ChipPoint> downAndUp{
        {.id = 3, .x = 0x123, .y = 0x456, .event = 0, .area = 9, .weight = 0x70},
        {.id = 5, .x = 7, .y = 8, .event = 1, .area = 1, .weight = 0x10}};
    auto idTwoHighY = points(1);
    idTwoHighY[0].id = 2;
    // The identifier and the top four bits of Y share one byte: 2 and 0xF make 0x2F. Taking Y from
    // the whole byte or the identifier from the wrong half would show at once.
    idTwoHighY[0].y = 0xF45;
    auto orvexStop = points(3, 2);
    // The identifiers become 2, 12 and 4. Decoding stops at 12, so the third record is not used
    // although it is valid, and both the count and the copy end after the first record, 6 bytes.
    orvexStop[1].id = 12;
    const Bytes orvexStopReport = PlainChip::buildReport(PlainLayout::Orvex, orvexStop, 0);
    // Also serves the case limited to three records: points(5) and points(10) begin with the same
    // points, so the first 18 bytes are equal.
    const Bytes orvexTen = PlainChip::buildReport(PlainLayout::Orvex, points(10), 0);
    const Bytes orvexDownAndUp = PlainChip::buildReport(PlainLayout::Orvex, downAndUp, 0);
    // The four-byte layout takes the gesture from the top two bits of byte 9, so 0x48 gives 0x40.
    // With three points that byte begins the third, whose event 2 shows up as gesture 0x80. With
    // room for one point 8 bytes are read, while two points would need 1 + 2 * 4 = 9, so only the
    // first is decoded though the count stays 2.
    return {
        // Four-byte points, count in two bits.
        {"KZT_26Bytes_C by identifier",
         T,
         true,
         5,
         build(T, downAndUp, 0x48),
         0,
         2,
         0x40,
         {{3, 0x123, 0x456, 0}, {5, 0xFFFF, 0xFFFF, 1}}},
        {"KZT_26Bytes_C report order, 12 bits, no events",
         T,
         false,
         5,
         build(T, points(2)),
         0,
         2,
         0,
         {{0, 0x100, 0x200, 0xFF}, {1, 0x101, 0x201, 0xFF}}},
        {"KZT_26Bytes_C carries three points; byte 9 opens the third",
         T,
         false,
         5,
         build(T, points(4)),
         0,
         3,
         0x80,
         {{0, 0x100, 0x200, 0xFF}, {1, 0x101, 0x201, 0xFF}, {2, 0x102, 0x202, 0xFF}}},
        {"KZT_26Bytes_C identifier 11 skipped",
         T,
         true,
         5,
         build(T, {{.id = 11, .x = 1, .y = 2}, {.id = 1, .x = 3, .y = 4}}),
         0,
         2,
         0,
         {{1, 3, 4, 2}}},
        {"KZT_26Bytes_C only points within the bytes read",
         T,
         true,
         1,
         build(T, points(2)),
         0,
         2,
         0,
         {{0, 0x100, 0x200, 2}}},
        {"KZT_26Bytes_C count 0", T, true, 5, build(T, {}, 0xC4), 0, 0, 0xC0, {}},

        // Six-byte points with area and weight, count in four bits.
        {"IIC Standard third byte 0x2F: identifier 2, Y bits 11-8 0xF",
         Q,
         true,
         5,
         build(Q, idTwoHighY, 0x14),
         0,
         1,
         0x14,
         {{2, 0x100, 0xF45, 2, 10, 0x50}}},
        {"IIC Standard report order with area and weight",
         Q,
         false,
         5,
         build(Q, points(2)),
         0,
         2,
         0,
         {{0, 0x100, 0x200, 0xFF, 10, 0x50}, {1, 0x101, 0x201, 0xFF, 11, 0x51}}},
        {"IIC Standard identifier 11 skipped",
         Q,
         true,
         5,
         build(Q, points(2, 10)),
         0,
         2,
         0,
         {{10, 0x100, 0x200, 2, 10, 0x50}}},
        {"IIC Standard up event: no position",
         Q,
         true,
         5,
         build(Q, downAndUp),
         0,
         2,
         0,
         {{3, 0x123, 0x456, 0, 9, 0x70}, {5, 0xFFFF, 0xFFFF, 1, 0, 0}}},
        {"IIC Standard eleven points", Q, true, 11, build(Q, points(11)), 0, 11, 0, byId(11, true)},
        {"IIC Standard count 7, bytes for 5", Q, true, 5, build(Q, points(7)), 0, 7, 0, byId(5, true)},
        {"IIC Standard count 12 clears the frame",
         Q,
         true,
         5,
         build(Q, points(1), 0x10, 12),
         12,
         0,
         0xFF,
         {}},

        // Records by touch id, counted as decoded.
        {"IIC Standard_B by identifier whatever bPointId says",
         O,
         false,
         5,
         build(O, downAndUp),
         0,
         2,
         0xFF,
         {{3, 0x123, 0x456, 0, 9, 0x7}, {5, 0xFFFF, 0xFFFF, 1, 0, 0}},
         Bytes(orvexDownAndUp.begin(), orvexDownAndUp.begin() + 12)},
        {"IIC Standard_B first record identifier 15", O, true, 5, build(O, {}), 0, 0, 0xFF, {}, Bytes{}},
        {"IIC Standard_B stops at identifier 11 or more",
         O,
         true,
         5,
         build(O, orvexStop),
         0,
         1,
         0xFF,
         {{2, 0x100, 0x200, 2, 10, 5}},
         Bytes(orvexStopReport.begin(), orvexStopReport.begin() + 6)},
        {"IIC Standard_B full report of ten records", O, true, 11, build(O, points(10)), 0, 10, 0xFF,
         byId(10, false), orvexTen},
        {"IIC Standard_B at most nMaxPoints records", O, true, 3, build(O, points(5)), 0, 3, 0xFF,
         byId(3, false), Bytes(orvexTen.begin(), orvexTen.begin() + 18)},
    };
}

class PlainTouch : public PlainTest {};

TEST_F(PlainTouch, ReportsDecodeByTheirLayout) {
    for (const TouchCase& c : touchCases()) {
        SCOPED_TRACE(c.name);
        auto comm = plainObject(c.object);
        board->detachAll();
        attachPlain(*comm);
        // Set for each case, since these globals would otherwise keep the previous case's values.
        g_PanelConf.bPointId = c.pointId ? 1 : 0;
        g_PanelConf.nMaxPoints = c.maxPoints;
        const Bytes report = c.report();
        plain->queueTouchReport(report);

        TouchPacket packet;
        // Fills the packet with stale data, so that the count and the copy's length are right only
        // if the read wrote them. The cast to void* tells the compiler that overwriting a class
        // object byte by byte is intended.
        std::memset(static_cast<void*>(&packet), 0xFF, sizeof packet);
        EXPECT_EQ(comm->ReadTouchData(&packet.raw, &packet.frame), c.status);

        const auto f = frames();
        // The report has to come from a single read; the check also guards the access to f[0]
        // below.
        ASSERT_EQ(f.size(), 1u);
        const std::size_t read = f[0].read.size();
        // Takes the report up to the length that was read. The four-byte case with room for one
        // point reads fewer bytes than two points need, so there the tail is cut off.
        Bytes expectedRaw = c.raw.value_or(Bytes(
            report.begin(), report.begin() + static_cast<std::ptrdiff_t>(std::min(read, report.size()))));
        // When the report is shorter than the read, the rest of the copy has to be zeros. A copy
        // given by the case keeps its own size.
        expectedRaw.resize(c.raw ? c.raw->size() : read, 0);
        // The length has to be right before it is used to take bytes out of the copy.
        ASSERT_EQ(packet.raw.length, expectedRaw.size());
        EXPECT_EQ(Bytes(packet.raw.bytes, packet.raw.bytes + packet.raw.length), expectedRaw);

        const TouchFrame& fr = packet.frame;
        EXPECT_EQ(fr.count, c.count);
        EXPECT_EQ(fr.gesture, c.gesture);
        // Goes through all slots, not just the expected ones, so a point filed in the wrong place
        // fails twice: its own slot is wrong and another isn't empty.
        for (int s = 0; s < kTouchSlots; ++s) {
            SCOPED_TRACE(s);
            const auto it =
                std::find_if(c.slots.begin(), c.slots.end(), [s](const Slot& e) { return e.slot == s; });
            if (it == c.slots.end()) {
                EXPECT_EQ(fr.position[s].x, 0xFFFFu);
                EXPECT_EQ(fr.position[s].y, 0xFFFFu);
                // An empty slot is known by its position and event; its area and weight are not
                // looked at.
                EXPECT_EQ(fr.event[s], 0xFF);
                continue;
            }
            EXPECT_EQ(fr.position[s].x, it->x);
            EXPECT_EQ(fr.position[s].y, it->y);
            EXPECT_EQ(fr.event[s], it->event);
            if (it->area >= 0) {
                EXPECT_EQ(fr.area[s], it->area);
            }
            if (it->weight >= 0) {
                EXPECT_EQ(fr.weight[s], it->weight);
            }
        }
    }
}

TEST_F(PlainTouch, ReadLengthFollowsTheMaximumPointCount) {
    struct Case {
        Plain object;
        bool lengthByte;
        std::uint32_t maxPoints;
        Xfer read;
    };
    // The length is 6 * nMaxPoints + 2, so 1 point gives 8, 5 give 32 and 11 give 68. The
    // four-byte layout follows the same rule although its points are smaller. With the length byte
    // on, the request repeats that number after the register. The fixed-format read stays at 60
    // whatever the maximum.
    for (const Case& c :
         {Case{Plain::Tarvo, true, 5, {{0x00, 32}, 32}}, Case{Plain::Tarvo, false, 1, {{0x00}, 8}},
          Case{Plain::Qindo, true, 11, {{0x01, 68}, 68}}, Case{Plain::Qindo, false, 5, {{0x01}, 32}},
          // The fixed-format request carries no length byte; the board reads 60.
          Case{Plain::Orvex, true, 5, {{0x03}, 60}}, Case{Plain::Orvex, true, 11, {{0x03}, 60}}}) {
        SCOPED_TRACE(testing::Message()
                     << int(c.object) << " length byte " << c.lengthByte << " points " << c.maxPoints);
        auto comm = plainObject(c.object);
        board->detachAll();
        attachPlain(*comm);
        // Chip and configuration are switched together, as they have to read the request the same
        // way.
        plain->setLengthByte(c.lengthByte);
        g_PanelConf.bLengthByte = c.lengthByte ? 1 : 0;
        g_PanelConf.nMaxPoints = c.maxPoints;
        RawTouchCopy raw{};
        TouchFrame frame;
        EXPECT_EQ(comm->ReadTouchData(&raw, &frame), 0);
        EXPECT_EQ(transfers(), std::vector<Xfer>{c.read});
    }
}

TEST_F(PlainTouch, FailedReadsPassTheBridgeStatusUp) {
    for (Plain p : {Plain::Tarvo, Plain::Qindo, Plain::Orvex}) {
        SCOPED_TRACE(int(p));
        auto comm = plainObject(p);
        board->detachAll();
        attachPlain(*comm);
        plain->setResponding(false);
        TouchPacket packet;
        // Every byte starts as 0xFF, so a count or length that is still 0xFF afterwards shows that
        // the failed read didn't write it.
        std::memset(static_cast<void*>(&packet), 0xFF, sizeof packet);
        EXPECT_EQ(comm->ReadTouchData(&packet.raw, &packet.frame), sim::board_error::kI2cWriteNack);
        // The fixed-format read clears its records before it reads; the others leave them alone.
        EXPECT_EQ(packet.frame.count, p == Plain::Orvex ? 0 : 0xFF);
        EXPECT_EQ(packet.raw.length, p == Plain::Orvex ? 0 : 0xFF);
        // Off I2C nothing is read at all.
        comm->m_nInterface = kInterfaceSpi;
        // Drops what the failed read left behind, so the list below can hold only traffic of the
        // second call.
        plain->clearFrames();
        // 12 comes from the protocol itself and not from the bridge: the interface is refused
        // before anything is sent.
        EXPECT_EQ(comm->ReadTouchData(&packet.raw, &packet.frame), 12);
        EXPECT_TRUE(frames().empty());
    }
}

struct LineCase {
    std::string name;
    Plain object;
    bool pointId;
    // The logged bytes as hexadecimal tokens separated by blanks, in the order of the live copy:
    // header first where the layout has one, then the points.
    std::string line;
    int status;
    std::uint8_t count;
    std::vector<Slot> slots;
    std::uint32_t maxPoints = 5;
};

// Parsing sends nothing, so this test does without the fixture and its board.
TEST(PlainTouchLogLines, ParseByTheLayoutOfTheLiveRead) {
    const LineCase cases[] = {
        {"KZT_26Bytes_C one point",
         Plain::Tarvo,
         true,
         "0x01 0x01 0x23 0x24 0x56",
         0,
         1,
         {{2, 0x123, 0x456, 0}}},
        {"KZT_26Bytes_C report order masks to 12 bits",
         Plain::Tarvo,
         false,
         "0x01 0x81 0x23 0x24 0x56",
         0,
         1,
         {{0, 0x123, 0x456, 0xFF}}},
        {"KZT_26Bytes_C up event: empty slot",
         Plain::Tarvo,
         true,
         "0x01 0x41 0x23 0x24 0x56",
         0,
         1,
         {{2, 0xFFFF, 0xFFFF, 1}}},
        {"KZT_26Bytes_C identifier 11", Plain::Tarvo, true, "0x01 0x81 0x23 0xb4 0x56", 12, 0, {}},
        {"KZT_26Bytes_C too few tokens for the count",
         Plain::Tarvo,
         true,
         "0x02 0x81 0x23 0x24 0x56 0x81",
         12,
         0,
         {}},
        {"KZT_26Bytes_C empty line", Plain::Tarvo, true, "", 12, 0, {}},
        {"IIC Standard area and weight as the live read",
         Plain::Qindo,
         true,
         "0x14 0x01 0x81 0x23 0x34 0x56 0x09 0x7a",
         0,
         1,
         {{3, 0x123, 0x456, 2, 9, 0x7A}}},
        {"IIC Standard second field 0x0C", Plain::Qindo, true, "0x00 0x0c", 12, 0, {}},
        {"IIC Standard identifier 11",
         Plain::Qindo,
         true,
         "0x00 0x01 0x81 0x23 0xb4 0x56 0x09 0x7a",
         12,
         0,
         {}},
        {"IIC Standard one token", Plain::Qindo, true, "0x00", 12, 0, {}},
        {"IIC Standard too few tokens for the count",
         Plain::Qindo,
         false,
         "0x00 0x02 0x81 0x23 0x34 0x56 0x09 0x7a",
         12,
         0,
         {}},
        {"IIC Standard_B bare records by identifier",
         Plain::Orvex,
         false,
         "0x81 0x23 0x34 0x56 0x09 0x7a 0x00 0x10 0x10 0x20 0x01 0x20",
         0,
         2,
         {{3, 0x123, 0x456, 2, 9, 0x7}, {1, 0x010, 0x020, 0, 1, 0x2}}},
        {"IIC Standard_B stops at identifier 11 or more",
         Plain::Orvex,
         true,
         "0x81 0x23 0x34 0x56 0x09 0x7a 0x00 0x10 0xc0 0x20 0x01 0x20",
         0,
         1,
         {{3, 0x123, 0x456, 2, 9, 0x7}}},
        {"IIC Standard_B partial record",
         Plain::Orvex,
         true,
         "0x81 0x23 0x34 0x56 0x09 0x7a 0x00",
         12,
         0,
         {}},
        {"IIC Standard_B no records", Plain::Orvex, true, "", 0, 0, {}},
        {"IIC Standard_B at most nMaxPoints",
         Plain::Orvex,
         true,
         "0x81 0x23 0x34 0x56 0x09 0x7a 0x00 0x10 0x10 0x20 0x01 0x20",
         0,
         1,
         {{3, 0x123, 0x456, 2, 9, 0x7}},
         1},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_PanelConf.bPointId = c.pointId ? 1 : 0;
        g_PanelConf.nMaxPoints = c.maxPoints;
        auto comm = plainObject(c.object);
        TouchFrame f;
        // The line is parsed twice with the same frame, first without a device, to show that the
        // refusal comes before any decoding.
        EXPECT_EQ(comm->ParsePacketLine(c.line, &f), 9) << "the parse needs an open device";
        EXPECT_EQ(f.gesture, 0) << "and leaves the frame as it was";
        // Any handle other than zero will do, as the parser only needs the device to count as
        // open.
        comm->m_hDevice = 1;  // nothing is sent
        ASSERT_EQ(comm->ParsePacketLine(c.line, &f), c.status);
        // For a refused line the status is all that is checked, so nothing is said about what the
        // frame holds then.
        if (c.status != 0) {
            continue;
        }
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.gesture, 0xFF);
        // Looks at the listed slots only, unlike the live test, which also requires the others to
        // be empty.
        for (const Slot& s : c.slots) {
            EXPECT_EQ(f.position[s.slot].x, s.x);
            EXPECT_EQ(f.position[s.slot].y, s.y);
            EXPECT_EQ(f.event[s.slot], s.event);
            if (s.area >= 0) {
                EXPECT_EQ(f.area[s.slot], s.area);
                // The parser stores the area a second time in this field.
                EXPECT_EQ(f.extra[s.slot], s.area) << "the log viewer's column";
            }
            if (s.weight >= 0) {
                EXPECT_EQ(f.weight[s.slot], s.weight);
            }
        }
    }
    // There is no fixture here to put the shared configuration back, so the test does it itself
    // for those that follow.
    g_PanelConf = PanelConf{};
}

TEST_F(PlainTouch, ReplayedLogLineGivesTheLiveFrame) {
    // Three points are the most that the four-byte layout carries, so one scene suits all layouts.
    // The identifiers 0, 4 and 7 leave gaps, which makes filing by identifier differ from report
    // order, and the events cover down, contact and up.
    const std::vector<ChipPoint> scene{
        {.id = 0, .x = 0x0F0, .y = 0x1E0, .event = 0, .area = 5, .weight = 0x61},
        {.id = 4, .x = 0x2A5, .y = 0x3C3, .event = 2, .area = 6, .weight = 0x92},
        {.id = 7, .x = 0x111, .y = 0x222, .event = 1, .area = 7, .weight = 0x13}};
    for (Plain p : {Plain::Tarvo, Plain::Qindo, Plain::Orvex}) {
        for (bool byId : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(p) << (byId ? " by identifier" : " in report order"));
            auto comm = plainObject(p);
            board->detachAll();
            attachPlain(*comm);
            g_PanelConf.bPointId = byId ? 1 : 0;
            g_PanelConf.nMaxPoints = 5;
            plain->setTouchPoints(scene, 0x49);
            RawTouchCopy raw{};
            TouchFrame live;
            ASSERT_EQ(comm->ReadTouchData(&raw, &live), 0);
            // Makes sure the comparison below isn't between two empty frames.
            ASSERT_EQ(live.count, 3);
            TouchFrame replayed;
            // The copy is turned into text and parsed under the same configuration as the live
            // read. For the counted layouts it is longer than three points need, and the parser
            // has to ignore the surplus; for the fixed format it ends with the last decoded
            // record.
            ASSERT_EQ(comm->ParsePacketLine(logLine(raw), &replayed), 0);
            EXPECT_EQ(replayed.count, live.count);
            EXPECT_EQ(replayed.gesture, 0xFF) << "a replay carries no gesture";
            // Compares empty slots as well, including their area and weight, so both paths have to
            // clear a frame in the same way.
            for (int s = 0; s < kTouchSlots; ++s) {
                EXPECT_EQ(replayed.position[s].x, live.position[s].x) << s;
                EXPECT_EQ(replayed.position[s].y, live.position[s].y) << s;
                EXPECT_EQ(replayed.event[s], live.event[s]) << s;
                EXPECT_EQ(replayed.area[s], live.area[s]) << s;
                EXPECT_EQ(replayed.weight[s], live.weight[s]) << s;
            }
        }
    }
}

}  // namespace
}  // namespace prototest
