// The points page without a board: the points model in touch-ID and report-order mode, the rate
// of reports, the point log's bytes, the gesture definitions with their file and their rules, and
// the 20 ms repaint.

#include "RepaintWatch.h"
#include "ShellTestSupport.h"

#include "shell/MessageBox.h"
#include "shell/points/CPointSetPage.h"
#include "shell/points/CPointsDlg.h"
#include "shell/points/GestureDefs.h"
#include "shell/points/GestureListModel.h"
#include "shell/points/PointLog.h"
#include "shell/points/PointsModel.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Turns a case's name field into the test's suffix. GoogleTest takes letters, digits and
// underscores there and wants the names of one suite to be unique, so the names in the tables
// below are single words.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// ---- Points model ----------------------------------------------------------------------------

struct FramePoint {
    // Index into the frame's arrays. In touch-ID mode it is also the ID the model reports: the
    // contact put in slot 1 is expected with touch ID 1.
    int slot;
    std::uint8_t event;
    std::uint32_t x, y;
    std::uint8_t area = 0, weight = 0, extra = 0;
};

// Builds a report from the listed points. The frame is reset first, so slots not listed hold what
// ResetTouchFrame leaves. The count is given apart from the points, which lets a case announce 200
// points while filling eleven slots.
TouchPacket packetOf(std::uint8_t count, std::uint8_t gesture, const std::vector<FramePoint>& points) {
    TouchPacket packet{};
    ResetTouchFrame(&packet.frame);
    packet.frame.count = count;
    packet.frame.gesture = gesture;
    for (const FramePoint& p : points) {
        const auto s = static_cast<std::size_t>(p.slot);
        packet.frame.event[s] = p.event;
        packet.frame.position[s] = {p.x, p.y};
        packet.frame.area[s] = p.area;
        packet.frame.weight[s] = p.weight;
        packet.frame.extra[s] = p.extra;
    }
    // The raw bytes are a short stand-alone record, not an encoding of the points. The model has
    // to hand them on unchanged, which the table test checks by their length and first byte.
    packet.raw.length = 3;
    packet.raw.bytes[0] = 0xAA;
    packet.raw.bytes[1] = count;
    packet.raw.bytes[2] = gesture;
    return packet;
}

// Mode 1, origin 0: a drawing area half the panel's size halves every coordinate.
PanelConf halvingPanel(std::uint8_t pointId, std::uint32_t maxPoints) {
    PanelConf panel;
    panel.nScreenMode = 1;
    // With the 160 x 240 drawing area the tests pass, x becomes x * 160 / 320 and y becomes y *
    // 240 / 480: chip (100, 200) is screen (50, 100).
    panel.nMaxX = 320;
    panel.nMaxY = 480;
    panel.bPointId = pointId;
    panel.nMaxPoints = maxPoints;
    return panel;
}

// What one slot of the model should hold after a report. The position is given in both units,
// while touch ID, event and the last three values are given once. The last three default to 0, as
// they do in FramePoint, whose extra is expected back as pressure.
struct Slot {
    int slot;
    std::uint32_t chipX, chipY;
    std::uint32_t screenX, screenY;
    std::uint32_t touchId;
    std::uint8_t event;
    std::uint8_t area = 0, weight = 0, pressure = 0;
};

struct ModelCase {
    std::string name;
    std::uint8_t pointId;
    std::uint32_t maxPoints;
    TouchPacket packet;
    // Can be lower than the count in the packet: points that went up are not counted, and a count
    // beyond the slots is capped at 11.
    int points;                   // the report's point count
    std::vector<Slot> checked;    // slots checked
    std::vector<int> emptySlots;  // slots whose positions are empty
    std::string coordinates;
    int firstPointNumber;  // what slot 0 is shown as; -1: not checked
};

// In touch-ID mode the model packs live points to the front. In the first case slot 0 goes up and
// slot 1 touches, so the contact moves to slot 0, keeps touch ID 1 and is shown as point 2. In
// report-order mode the touch ID is 255, the event is 3 whatever the packet says, and slot 0 is
// shown as point 1.
std::vector<ModelCase> modelCases() {
    std::vector<FramePoint> allEleven;
    // Spreads the points by x = 10 * slot, so the last slot is recognisable: slot 10 is at chip
    // (100, 20), screen (50, 10). The two cases using this list announce 200 allowed points and
    // must still stop at eleven.
    for (int i = 0; i < kTouchSlots; ++i) {
        allEleven.push_back({i, kEventContact, static_cast<std::uint32_t>(10 * i), 20});
    }
    return {
        {"TouchIdUpThenContactPacksTheContactIntoSlotZero",
         1,
         5,
         packetOf(2, 0x48, {{0, kEventUp, 50, 60}, {1, kEventContact, 100, 200, 7, 9, 3}}),
         1,
         {{0, 100, 200, 50, 100, 1, kEventContact, 7, 9, 3}},
         {},
         "(100, 200, 1) ",
         2},
        {"TouchIdUpClearsItsOwnSlot",
         1,
         5,
         packetOf(2, 0, {{0, kEventDown, 32, 48}, {2, kEventUp, 1, 1}}),
         1,
         {{0, 32, 48, 16, 24, 0, kEventDown}, {2, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 255, kEventUp}},
         {2},
         "(32, 48, 0) ",
         1},
        {"TouchIdNeverBeyondElevenSlots",
         1,
         200,
         packetOf(11, 0, allEleven),
         11,
         {{10, 100, 20, 50, 10, 10, kEventContact}},
         {},
         "",
         1},
        {"ReportOrderTwoPointsOfFive",
         0,
         5,
         packetOf(2, 0, {{0, 0xFF, 64, 96, 1, 2}, {1, 0xFF, 320, 480}}),
         2,
         {{0, 64, 96, 32, 48, 255, 3, 1, 2}, {1, 320, 480, 160, 240, 255, 3}},
         {2, 3, 4},
         "(64, 96, 255) (320, 480, 255) ",
         1},
        {"ReportOrderCountBeyondTheSlotsIsCapped",
         0,
         200,
         packetOf(200, 0, allEleven),
         11,
         {{10, 100, 20, 50, 10, 255, 3}},
         {},
         "",
         1},
        {"NoPoints", 1, 5, packetOf(0, 0, {}), 0, {}, {}, "None", -1},
    };
}

class PointsModelTable : public ::testing::TestWithParam<ModelCase> {};

TEST_P(PointsModelTable, KeepsTheCurrentPointsInChipAndScreenUnits) {
    const ModelCase& c = GetParam();
    PointsModel model(1);
    // The arguments after the panel are the drawing area's width and height and the report's time
    // in nanoseconds. The model is new for each case, so nothing carries over from an earlier
    // report.
    model.Consume(c.packet, halvingPanel(c.pointId, c.maxPoints), 160, 240, 1'000'000'000);

    EXPECT_EQ(model.PointCount(), c.points);
    EXPECT_EQ(model.Gesture(), c.packet.frame.gesture);
    EXPECT_EQ(model.Raw().length, 3);
    EXPECT_EQ(model.Raw().bytes[0], 0xAA);
    for (const Slot& s : c.checked) {
        SCOPED_TRACE(s.slot);
        // The model keeps two parallel lists with the same slot order, one in the panel's units
        // and one scaled to the drawing area.
        const PointSlot& chip = model.ChipPoints()[static_cast<std::size_t>(s.slot)];
        const PointSlot& screen = model.ScreenPoints()[static_cast<std::size_t>(s.slot)];
        EXPECT_EQ(chip.x, s.chipX);
        EXPECT_EQ(chip.y, s.chipY);
        EXPECT_EQ(screen.x, s.screenX);
        EXPECT_EQ(screen.y, s.screenY);
        EXPECT_EQ(chip.touchId, s.touchId);
        EXPECT_EQ(screen.touchId, s.touchId);
        // Event, area, weight and pressure are compared in the chip list alone; position and touch
        // ID are compared in both.
        EXPECT_EQ(chip.event, s.event);
        EXPECT_EQ(chip.area, s.area);
        EXPECT_EQ(chip.weight, s.weight);
        EXPECT_EQ(chip.pressure, s.pressure);
    }
    for (int e : c.emptySlots) {
        EXPECT_FALSE(model.ScreenPoints()[static_cast<std::size_t>(e)].HasPosition()) << "slot " << e;
    }
    // An empty string means the text is not checked, as in the cases with eleven points. A report
    // without points is expected to give "None", not an empty text.
    if (!c.coordinates.empty()) {
        EXPECT_EQ(model.CoordinateText().toStdString(), c.coordinates);
    }
    if (c.firstPointNumber >= 0) {
        // The numbering depends on the mode, so it must be the one the report was consumed in:
        // touch ID plus one with touch IDs, the place in the report otherwise.
        EXPECT_EQ(model.PointNumber(0, c.pointId != 0), c.firstPointNumber);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PointsModelTable, ::testing::ValuesIn(modelCases()), caseName<ModelCase>);

// The rate is the number of reports since the touch began, divided by the time since its first
// one. That first report counts as two, so at 1010 ms there are 3 in 10 ms, or 300 a second. With
// no time elapsed the result is the largest int instead of a division by zero.
TEST(PointsModel, TheRateStartsWithEachTouchCountsItsFirstReportTwiceAndGoesWithTheFeed) {
    const PanelConf panel = halvingPanel(1, 5);
    const TouchPacket down = packetOf(1, 0, {{0, kEventContact, 10, 10}});
    // A report without points ends the touch. The one at 1030 ms clears the text, and the report
    // at 2000 ms then starts a new count and a new start time.
    const TouchPacket none = packetOf(0, 0, {});
    const struct {
        std::int64_t ms;
        const TouchPacket* packet;
        QString rate;
    } steps[] = {
        {1000, &down, QString::number(std::numeric_limits<int>::max()) + " Packets/s"},  // 2 in no time
        {1010, &down, "300 Packets/s"},                                                  // 3 in 10 ms
        {1020, &down, "200 Packets/s"},                                                  // 4 in 20 ms
        {1030, &none, ""},
        {2000, &down, QString::number(std::numeric_limits<int>::max()) + " Packets/s"},  // a new touch
        {2100, &down, "30 Packets/s"},                                                   // 3 in 100 ms
    };
    PointsModel model(1);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ms);
        // The steps are in milliseconds and the model takes nanoseconds, hence the factor of a
        // million. One model takes all the steps in turn, since each rate depends on the reports
        // before it.
        model.Consume(*s.packet, panel, 160, 240, s.ms * 1'000'000);
        EXPECT_EQ(model.RateText(), s.rate);
    }
    // No report for a second: the rate of a feed that stopped is not shown.
    EXPECT_FALSE(model.ExpireRate(3100 * 1'000'000LL));
    EXPECT_EQ(model.RateText(), "30 Packets/s");
    // The last report came at 2100 ms. At 3100 ms exactly one second has gone by and the rate
    // stays; one millisecond later it is cleared. The result is true for the call that clears the
    // text, so a caller can tell that the display has changed.
    EXPECT_TRUE(model.ExpireRate(3101 * 1'000'000LL));
    EXPECT_EQ(model.RateText(), "");
    // Brings back a point and a rate, so that ResetRate has both to clear.
    model.Consume(down, panel, 160, 240, 3200 * 1'000'000LL);
    EXPECT_FALSE(model.RateText().isEmpty());
    model.ResetRate();
    EXPECT_EQ(model.PointCount(), 0) << "nothing drawn after an activation until the next report";
    EXPECT_EQ(model.RateText(), "") << "nor a rate";
}

TEST(PointsModel, TheGestureTextNamesTheFirstDefinitionOfTheCode) {
    GestureTable defs;
    // Assign takes definitions that share a code, which Add refuses. That is how two names for
    // 0x48 can exist, and the lookup has to settle on the first in table order.
    defs.Assign({{"Zoom In", 0x48}, {"Also 48", 0x48}});
    const struct {
        std::uint8_t gesture;
        QString text;
    } cases[] = {{0x48, "Zoom In"}, {0x49, "None"}, {0xFF, "None"}};
    for (const auto& c : cases) {
        // The packet has no points: the gesture is looked up by its code alone, whether or not
        // anything touches the panel.
        PointsModel model(1);
        model.Consume(packetOf(0, c.gesture, {}), halvingPanel(1, 5), 160, 240, 0);
        EXPECT_EQ(model.GestureText(defs), c.text) << int(c.gesture);
    }
}

// ---- Gesture list and point log -----------------------------------------------------------------

TEST(PointLog, IsWrittenByteForByte) {
    // Eleven rows, the first two filled and the others holding "None" in both fields. The
    // coordinate texts keep their trailing blank, as the model's CoordinateText makes them, and it
    // counts in the byte comparison.
    std::vector<GestureListRow> rows;
    for (int i = 0; i < 11; ++i) {
        rows.push_back({"None", "None"});
    }
    rows[0] = {"Zoom In", "(350, 863, 0) (274, 169, 1) "};
    rows[1] = {"None", "(12, 34, 255) "};
    // SHELL_FIXTURES has to be a string literal, because it is joined with the path by literal
    // concatenation.
    QFile golden(SHELL_FIXTURES "/points/PointLog.golden.log");
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    EXPECT_EQ(FormatPointLog(rows), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath("points.log");
    // The file must hold the very bytes FormatPointLog returns, so writing may not translate line
    // ends. The last check wants a false result, not a created folder, when the folder does not
    // exist.
    ASSERT_TRUE(WritePointLog(path, rows));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected);
    EXPECT_FALSE(WritePointLog(dir.filePath("missing/points.log"), rows)) << "a folder that is not there";
}

TEST(GestureList, GrowsAtTheTopAndIsEmptiedBeyondItsLimit) {
    GestureListModel list;
    // Runs kMaxRows + 1 times. The limit is tested before a row is added, so the list may exceed
    // it by one row; the next AddRow finds it too long, empties it and then adds its own row.
    for (int i = 0; i <= GestureListModel::kMaxRows; ++i) {
        list.AddRow({"None", QString::number(i)});
    }
    ASSERT_EQ(list.rowCount(), GestureListModel::kMaxRows + 1);
    EXPECT_EQ(list.Rows().front().coordinate, QString::number(GestureListModel::kMaxRows)) << "newest first";
    list.AddRow({"None", "next"});
    EXPECT_EQ(list.rowCount(), 1) << "5001 rows are emptied before the next one";
    // Column 1 is the coordinate, read here through the model interface a view uses instead of
    // through Rows().
    EXPECT_EQ(list.data(list.index(0, 1)).toString(), "next");
}

TEST(GestureList, RowsTakenTogetherEndAsRowsTakenOneByOne) {
    // From an empty list, and across the limit where the list is emptied.
    for (const int held : {0, GestureListModel::kMaxRows - 1}) {
        SCOPED_TRACE(held);
        GestureListModel together;
        GestureListModel oneByOne;
        // With 4999 rows held, the first two of the five new rows bring the list to 5001. The
        // third empties it and becomes the first row, so "new 4", "new 3" and "new 2" remain.
        // AddRows has to end with these three, not with the five it was given.
        for (int i = 0; i < held; ++i) {
            together.AddRow({"None", QString::number(i)});
            oneByOne.AddRow({"None", QString::number(i)});
        }
        // The batch runs from oldest to newest, the order in which the reports came. AddRows must
        // turn it round, as the list has its newest row on top.
        std::vector<GestureListRow> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back({"Move Right", QStringLiteral("new %1").arg(i)});
            oneByOne.AddRow(rows.back());
        }
        together.AddRows(rows);
        ASSERT_EQ(together.rowCount(), oneByOne.rowCount());
        EXPECT_EQ(together.Rows().front().coordinate, "new 4") << "the last one on top";
        for (int row = 0; row < together.rowCount(); ++row) {
            EXPECT_EQ(together.Rows()[static_cast<std::size_t>(row)].coordinate,
                      oneByOne.Rows()[static_cast<std::size_t>(row)].coordinate)
                << row;
        }
    }
}

// ---- Gesture definitions ------------------------------------------------------------------------

struct ParseCase {
    std::string name;
    QByteArray bytes;
    std::vector<GestureDef> defs;
};

// The last word of a line is the code, two hexadecimal digits in either case, and what stands
// before it, trimmed, is the name. "Zoom In  48" therefore keeps the blank inside its name. A line
// whose last word is no such code, like "Bad zz" or "X", is passed over without ending the
// reading.
std::vector<ParseCase> parseCases() {
    return {
        {"CrLfAndOneBlank", "Tap 05\r\n", {{"Tap", 0x05}}},
        {"NameWithBlanksAndNoFinalLf", "Zoom In  48", {{"Zoom In", 0x48}}},
        {"LeadingAndTrailingWhiteSpaceAndUpperCase", "  Swipe Left\t1C  \n", {{"Swipe Left", 0x1C}}},
        {"LinesWithoutACodeAreSkipped", "\nBad zz\nX\nGood  7f\n  \n", {{"Good", 0x7F}}},
        {"ANameIsNotNeeded", "05\n", {{"", 0x05}}},
        {"DuplicatesAreKept", "A  01\nA  01\nB  01\n", {{"A", 1}, {"A", 1}, {"B", 1}}},
        {"CodeFF", "All  ff\n", {{"All", 0xFF}}},
    };
}

class GestureDefParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(GestureDefParse, ReadsTheDefinitions) {
    const GestureParseResult parsed = ParseGestureDefs(GetParam().bytes);
    EXPECT_EQ(parsed.defs, GetParam().defs);
    // Skipped lines do not make a result incomplete; that is kept for input the parser had to stop
    // at.
    EXPECT_TRUE(parsed.complete);
}

INSTANTIATE_TEST_SUITE_P(Cases, GestureDefParse, ::testing::ValuesIn(parseCases()), caseName<ParseCase>);

TEST(GestureDefFile, WritesNamesTwoBlanksAndTwoLowerCaseDigits) {
    const struct {
        // A definition without a name is left out of the file, although the parser accepts one.
        // The code 0x00 is an ordinary value and is written as 00.
        std::vector<GestureDef> defs;
        QByteArray bytes;
    } cases[] = {
        {{{"Zoom In", 0x48}}, "Zoom In  48\n"},
        {{{"Tap", 0x05}, {"Big", 0xAB}}, "Tap  05\nBig  ab\n"},
        {{{"", 0x10}, {"Kept", 0x00}}, "Kept  00\n"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerializeGestureDefs(c.defs), c.bytes);
        // Leaves out the nameless definitions before comparing, because they were not written and
        // cannot come back.
        std::vector<GestureDef> named;
        std::copy_if(c.defs.begin(), c.defs.end(), std::back_inserter(named),
                     [](const GestureDef& d) { return !d.name.isEmpty(); });
        EXPECT_EQ(ParseGestureDefs(c.bytes).defs, named) << "what is written reads back";
    }
}

// Makes lines such as "G5  05" with distinct names. The codes start again after 256 lines, so the
// 257th is "G256  00": what it runs into is the limit on the number of definitions, not a limit on
// codes.
QByteArray numberedDefs(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += "G" + QByteArray::number(i) + "  " + QByteArray::number(i % 256, 16).rightJustified(2, '0') +
                 "\n";
    }
    return bytes;
}

// What the table cannot take is an error, never read on: the definitions before it stay.
TEST(GestureDefFile, MoreThan256DefinitionsOrAnOverlongLineLeaveTheFileIncomplete) {
    // With two blanks, two digits and a CR: a line of exactly the longest length.
    const QByteArray longName(kMaxGestureLineBytes - 5, 'n');
    // The line feed does not count towards a line's length, but the carriage return does. The case
    // one byte longer differs by a third blank, and its definition is dropped along with anything
    // after it. Lines without a code are harmless even when the table is full: only a 257th
    // definition makes the result incomplete.
    const struct {
        const char* name;
        QByteArray bytes;
        std::size_t defs;
        bool complete;
    } cases[] = {
        {"256 definitions", numberedDefs(256), 256, true},
        {"257 definitions", numberedDefs(257), 256, false},
        {"256 definitions and lines without a code", numberedDefs(256) + "\n\nx\n", 256, true},
        {"a line of the longest length", "A  01\n" + longName + "  02\r\n", 2, true},
        {"a line one byte longer", "A  01\n" + longName + "   02\r\n", 1, false},
        {"one 60 MB line", "A  01\n" + QByteArray(60'000'000, 'x') + "\nB  02\n", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GestureParseResult parsed = ParseGestureDefs(c.bytes);
        EXPECT_EQ(parsed.defs.size(), c.defs);
        EXPECT_EQ(parsed.complete, c.complete);
    }
}

TEST(GestureDefFile, IsLoadedAndSavedWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("GestureDef.dat");
    // A missing file has a status of its own, so a caller can tell it from a file that was read
    // and held no definitions.
    EXPECT_EQ(LoadGestureDefs(path).status, GestureFileResult::Status::NotOpened)
        << "no file: no definitions";

    ASSERT_EQ(SaveGestureDefs(path, {{"Zoom In", 0x48}}), GestureFileResult::Status::Ok);
    const GestureFileResult loaded = LoadGestureDefs(path);
    EXPECT_EQ(loaded.status, GestureFileResult::Status::Ok);
    EXPECT_EQ(loaded.defs, (std::vector<GestureDef>{{"Zoom In", 0x48}}));

    EXPECT_EQ(SaveGestureDefs(dir.filePath("log/GestureDef.dat"), {{"A", 1}}),
              GestureFileResult::Status::NotOpened)
        << "no log folder: nothing written";
    EXPECT_FALSE(QFile::exists(dir.filePath("log")));
}

TEST(GestureTable, AddAndRemoveFollowTheirRules) {
    GestureTable table;
    table.Assign({{"Tap", 0x05}, {"Twice", 0x07}, {"Twice again", 0x07}});
    using R = GestureTable::AddResult;
    // The additions run in order on one table. Each refused one clashes in a single respect:
    // "Other" has a free name and a taken code, "Tap" a taken name and a free code. Code 0x06 is
    // still free for "tap" because the refused "Tap" left nothing behind.
    const struct {
        const char* what;
        QString name;
        std::uint8_t code;
        R result;
    } adds[] = {
        {"a taken code", "Other", 0x05, R::Taken},
        {"a taken name", "Tap", 0x06, R::Taken},
        {"a name that differs in case only", "tap", 0x06, R::Added},
        {"a new one", "Zoom In", 0x48, R::Added},
    };
    for (const auto& a : adds) {
        EXPECT_EQ(table.Add(a.name, a.code), a.result) << a.what;
    }
    // Two definitions share 0x07 after Assign. One call removes "Twice" and leaves "Twice again",
    // so clearing a shared code takes a call for each definition.
    EXPECT_TRUE(table.Remove(0x07));
    EXPECT_FALSE(table.Remove(0x99)) << "a code no definition has";
    EXPECT_EQ(table.Defs(), (std::vector<GestureDef>{
                                {"Tap", 0x05}, {"Twice again", 0x07}, {"tap", 0x06}, {"Zoom In", 0x48}}))
        << "the first of two definitions sharing a code goes, the rest keep their order";

    std::vector<GestureDef> full;
    // The names are all different and none is "New", and the code 0x01 is unused. The refusal can
    // therefore come from the size alone and not from a clash.
    for (std::size_t i = 0; i < kMaxGestureDefs; ++i) {
        full.push_back({QString::number(i), 0xFF});
    }
    table.Assign(full);
    EXPECT_EQ(table.Add("New", 0x01), R::Full);
    EXPECT_EQ(table.Size(), kMaxGestureDefs);
}

// ---- The page's definitions -------------------------------------------------------------------

class PointsPageDefinitions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Records the boxes and answers at once. A real modal box would wait for a click that
        // never comes in a test.
        previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back(r.caption + ": " + r.text);
            return QMessageBox::Ok;
        });
    }
    // The handler holds this, so it has to be replaced before the fixture is destroyed.
    void TearDown() override { SetMessageBoxHandler(previous_); }

    // The order matters: the bytes are written and the file closed before the page exists, and the
    // path is set before Create, after which the list is already filled. The caller owns the page,
    // and as a local of the test it goes before parent_ does.
    std::unique_ptr<CPointsDlg> makePage(const QByteArray& fileBytes) {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fileBytes);
        file.close();
        auto page = std::make_unique<CPointsDlg>();
        page->SetGestureDefFile(path());
        page->Create(130, &parent_);
        return page;
    }
    QByteArray fileBytes() const {
        QFile file(path());
        // The marker keeps a file that cannot be opened apart from an empty one, which would also
        // read as no bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString path() const { return dir_.filePath("GestureDef.dat"); }

    // Removes its folder and what is in it when the fixture goes, so each test starts without a
    // definition file.
    QTemporaryDir dir_;
    QWidget parent_;
    std::vector<QString> boxes_;
    MessageBoxHandler previous_;
};

TEST_F(PointsPageDefinitions, TheSettingsChildAddsAndRemovesAndTheFileIsWrittenWhenThePageGoes) {
    auto page = makePage("Tap 05\r\nZoom In  48\n");
    auto* list = static_cast<QTableWidget*>(page->Control(1074));
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(1, 0)->text(), "Zoom In");
    EXPECT_EQ(list->item(1, 1)->text(), "0x48");

    auto* name = static_cast<QLineEdit*>(page->Control(1076));
    auto* code = static_cast<QComboBox*>(page->Control(1077));
    // The box starts at code 0 without gaps, so an item's index is its code: index 254 is 0xfe.
    // The steps below rely on this when they select a code by index, with -1 for no selection.
    ASSERT_EQ(code->count(), 255) << "0x0 to 0xfe";
    EXPECT_EQ(code->itemText(254), "0xfe");

    // The steps share one page, so the row counts carry on from one to the next: 2, then 3 after
    // "Swipe" is added, then 2 once "Tap" is removed. A missing name or code is ignored without a
    // box; a clash is reported.
    const struct {
        const char* what;
        QString name;
        int code;
        int button;
        int rows;
        std::vector<QString> boxes;
    } steps[] = {
        {"no name", "", 0x20, 1075, 2, {}},
        {"no code", "Swipe", -1, 1075, 2, {}},
        {"a taken code", "Swipe", 0x05, 1075, 2, {"Points: This m_Gesture has been defined!"}},
        {"a new one", "Swipe", 0x1C, 1075, 3, {}},
        {"remove without a code", "", -1, 1055, 3, {}},
        {"remove the first", "", 0x05, 1055, 2, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        boxes_.clear();
        name->setText(s.name);
        code->setCurrentIndex(s.code);
        static_cast<QPushButton*>(page->Control(s.button))->click();
        EXPECT_EQ(list->rowCount(), s.rows);
        EXPECT_EQ(boxes_, s.boxes);
    }
    // With "Tap" gone, row 1 is "Swipe". Activating a row copies its name and code back into the
    // two fields.
    page->OnGestureDefActivate(1);
    EXPECT_EQ(name->text(), "Swipe");
    EXPECT_EQ(code->currentIndex(), 0x1C);

    EXPECT_EQ(fileBytes(), "Tap 05\r\nZoom In  48\n") << "the file waits for the page to go";
    // The table has changed, so the whole file is rewritten in the serializer's form. The "Zoom
    // In" line stays the same, and the carriage return of the first line has gone with its
    // definition.
    page->DestroyWindow();
    EXPECT_EQ(fileBytes(), "Zoom In  48\nSwipe  1c\n");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PointsPageDefinitions, AnUnchangedTableLeavesTheFileAsItIs) {
    QByteArray many;
    // All the lines share the code 01, which loading allows. The CRLF ends differ from what the
    // serializer writes, so even a rewrite that kept every definition would show in the
    // comparison.
    for (int i = 0; i < 300; ++i) {
        many += "G" + QByteArray::number(i) + "  01\r\n";
    }
    auto page = makePage(many);
    EXPECT_EQ(static_cast<QTableWidget*>(page->Control(1074))->rowCount(), 256);
    EXPECT_EQ(boxes_, std::vector<QString>{"Points: Open m_Gesture definition file failed!"})
        << "more than the table takes is a read error";
    // Nothing was added or removed, so closing must not save. A save would write the 256
    // definitions in the table and lose the other 44 of the file.
    page->DestroyWindow();
    EXPECT_EQ(fileBytes(), many) << "definitions beyond the table's 256 are not lost";
}

// A FIFO, a link to one or a folder in place of the file is never opened (opening a FIFO nobody
// writes to would freeze the page); a file with a 60 MB line is read no further than the table
// can hold and reported.
TEST_F(PointsPageDefinitions, AFileThatIsNoRegularFileOrTooLargeNeitherFreezesNorLoads) {
    const struct {
        const char* name;
        // Puts the object under test at the given path. It returns nothing because the fatal
        // ASSERT macros can be used only in functions returning void.
        std::function<void(const QString&)> make;
        int rows;
        // What is not a regular file is treated like a file that is absent: no definitions and no
        // box. The overlong line is a read error, so it is reported, and the definition before it
        // stays in the list.
        std::vector<QString> boxes;
    } cases[] = {
        {"a FIFO",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         0,
         {}},
        {"a link to a FIFO",
         [this](const QString& p) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(dir_.filePath("fifo")).constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(dir_.filePath("fifo"), p));
         },
         0,
         {}},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, 0, {}},
        {"a 60 MB line after one definition",
         [](const QString& p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("A  01\n" + QByteArray(60'000'000, 'x') + "\nB  02\n");
         },
         1,
         {"Points: Open m_Gesture definition file failed!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same names, and mkfifo, link and mkdir fail when the name is taken.
        // Removing the tree takes the folder itself too, so it is made again.
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        boxes_.clear();
        c.make(path());
        // makePage does not serve here, since it opens the path for writing before it makes the
        // page.
        auto page = std::make_unique<CPointsDlg>();
        page->SetGestureDefFile(path());
        page->Create(130, &parent_);
        EXPECT_EQ(static_cast<QTableWidget*>(page->Control(1074))->rowCount(), c.rows);
        EXPECT_EQ(boxes_, c.boxes);
        page->DestroyWindow();
        EXPECT_EQ(boxes_, c.boxes) << "an unchanged table is not written back";
    }
}

}  // namespace

// ---- The 20 ms repaint --------------------------------------------------------------------------

namespace live {

using shelltest::RepaintWatch;
using shelltest::waitUntil;

// On the simulated board's library, as every test that activates a page.
class PointsPageRepaint : public shelltest::ShellTest {};

TEST_F(PointsPageRepaint, ATickDrawsTheAreaOnlyAfterAReportAndTheListTakesTheReportsTogether) {
    QTemporaryDir dir;
    // An empty temporary folder holds no definition file, so the page starts with an empty table
    // and nothing outside the folder is touched.
    ASSERT_TRUE(dir.isValid());
    // Declared before the page and so destroyed after it: the page lives on the stack and must be
    // gone before the widget passed to its Create.
    QWidget host;
    host.resize(1000, 640);
    CPointsDlg page;
    page.SetGestureDefFile(dir.filePath("GestureDef.dat"));
    page.Create(130, &host);
    page.setGeometry(0, 0, 1000, 640);
    page.show();
    host.show();
    RepaintWatch watch(page, [&] { return page.DrawRect(); });
    page.HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 2 && watch.Paints() >= 1; }))
        << "the activation is drawn";

    // Starts the counts again after the drawing caused by the activation. Waiting for three ticks
    // gives the zero its meaning, as without ticks there would be no paints in any case.
    watch.Reset();
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 3; }));
    EXPECT_EQ(watch.Paints(), 0) << "no report, nothing drawn again";

    // The message carries the packet's address as an integer, so the packet has to stay alive
    // while the messages are handled. Both are sent without returning to the event loop, so no
    // tick can fall between them and the two rows are still waiting at the next check.
    const TouchPacket packet = packetOf(1, 0, {{0, 2, 100, 200}});
    page.HandlePageMessage(WM_TOUCH_PACKET, reinterpret_cast<std::uintptr_t>(&packet), 0);
    page.HandlePageMessage(WM_TOUCH_PACKET, reinterpret_cast<std::uintptr_t>(&packet), 0);
    EXPECT_EQ(page.GestureList().rowCount(), 0) << "the rows wait for the tick";
    // Reset comes after the reports but before events run again, so the count includes the paint
    // they cause.
    watch.Reset();
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 1 && watch.Paints() >= 1; }));
    EXPECT_EQ(page.GestureList().rowCount(), 2);
    // Lets further ticks go by after the first paint. A second paint, one for each report, would
    // show up here.
    ASSERT_TRUE(waitUntil([&] { return watch.Ticks() >= 4; }));
    EXPECT_EQ(watch.Paints(), 1) << "drawn once for both reports";

    // No events run between this report and the deactivation, so no tick can have added the third
    // row: the deactivation itself must add it.
    page.HandlePageMessage(WM_TOUCH_PACKET, reinterpret_cast<std::uintptr_t>(&packet), 0);
    page.HandlePageMessage(WM_PAGE_DEACTIVATE, 0, 0);
    EXPECT_EQ(page.GestureList().rowCount(), 3) << "a row still waiting goes in when the page stops";
    page.DestroyWindow();
}

}  // namespace live
