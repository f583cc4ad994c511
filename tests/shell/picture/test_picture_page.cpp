/*
 * Runs a picture page through touch input and checks where the picture ends up. The tests write
 * picture files into a folder, open the page on it, then feed it touch points, chip gesture codes
 * or direct MovePicture calls, and read back offset, scale, angle and the current picture. The
 * files must exist before the page opens, and the gesture source is chosen after that, before
 * codes are sent. Table tests cover the gesture rules, wrap-around, chip pans that switch pictures
 * and files that cannot be loaded; single tests follow longer sequences in which each step builds
 * on the offset left by the last.
 */
#include "CaseName.h"
#include "PictureTestSupport.h"

#include "shell/picture/CDemoSetPage.h"
#include "shell/picture/GestureReportList.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSettings>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace picturetest {
namespace {

using Points = std::vector<QPoint>;

// Table rows print as their names.
using testsupport::PrintTo;

// ---------------------------------------------------------------------------------------------
// Gestures recognised from the points (source "PC").

struct PcCase {
    std::string name;
    // One entry per touch report, sent in order. An empty entry is a report without fingers, which
    // ends the gesture so that the next touch takes a new reference.
    std::vector<Points> frames;
    QPoint offset;
    float scale = 1.0f;
    float angle = 0.0f;
    // Goes into g_ChipClass before the first report. With 1, a pair that has turned no longer
    // zooms until a finger lifts; with 0 it may turn and then zoom in one gesture.
    std::uint32_t chipClass = 0;
};

class PcGestureTable : public PicturePageTest, public ::testing::WithParamInterface<PcCase> {};

// Three pictures make b.png the current one, with a neighbour on both sides, so the name check at
// the end also shows that no gesture in the table switched pictures by accident.
TEST_P(PcGestureTable, MovesZoomsAndTurnsByTheRules) {
    const PcCase& c = GetParam();
    MakePictures({"a.png", "b.png", "c.png"});
    OpenPage();
    g_ChipClass = c.chipClass;
    for (const Points& frame : c.frames) {
        SendPoints(frame);
    }
    EXPECT_EQ(page_->Offset(), c.offset);
    // The expected values are rounded decimals such as 1.14922, so scale and angle are compared
    // within a tolerance, while the offset is whole pixels and must match exactly.
    EXPECT_NEAR(page_->Scale(), c.scale, 1e-4);
    EXPECT_NEAR(page_->Angle(), c.angle, 1e-5);
    EXPECT_EQ(CurrentName(), "b.png");
    // The drawn bitmap follows scale and angle: scaled width, or the scaled diagonal once turned.
    const int scaledWidth = static_cast<int>(kPictureWidth * c.scale);
    const int scaledHeight = static_cast<int>(kPictureHeight * c.scale);
    // Both sides are cut to whole pixels before the diagonal is taken, and the diagonal is cut
    // again. Changing the order of these truncations can shift the expected width by a pixel.
    const int side = static_cast<int>(
        std::sqrt(static_cast<float>(scaledWidth * scaledWidth + scaledHeight * scaledHeight)));
    // The exact comparison with zero works because rows without a turn keep the default 0.0f. A
    // turned bitmap is expected to be as wide as the diagonal, which leaves room for the picture
    // at any angle.
    EXPECT_EQ(page_->ShowDib()->Width(), c.angle == 0.0f ? scaledWidth : side);
}

// The two-finger pair (100, 200)-(300, 200) is 200 pixels long and level.
const Points kPair = {{100, 200}, {300, 200}};

// Pans and turns are measured from a reference that moves only when a gesture is taken: 100 to 111
// pans 11, 121 is only 10 further and is ignored, 122 is 11 from 111 and brings the total to 22.
// Zoom is the ratio of pair lengths, 220 / 200 = 1.1. In the turn-then-zoom rows the lengths go
// from 200.56 to 230.49, a ratio of 1.14922, while the angle changes by only about 0.6 degrees and
// so stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcGestureTable,
    ::testing::Values(
        PcCase{"first_touch_only_takes_the_reference", {{{100, 100}}}, {0, 0}},
        PcCase{"ten_pixels_each_way_change_nothing", {{{100, 100}}, {{110, 110}}}, {0, 0}},
        PcCase{"eleven_pixels_in_x_move", {{{100, 100}}, {{111, 100}}}, {11, 0}},
        PcCase{"eleven_pixels_in_y_move", {{{100, 100}}, {{100, 89}}}, {0, -11}},
        PcCase{"a_move_becomes_the_new_reference",
               {{{100, 100}}, {{111, 100}}, {{121, 100}}, {{122, 100}}},
               {22, 0}},
        PcCase{"a_small_move_keeps_the_old_reference", {{{100, 100}}, {{108, 100}}, {{111, 100}}}, {11, 0}},
        PcCase{"lifting_restarts_the_reference", {{{100, 100}}, {}, {{150, 100}}}, {0, 0}},
        PcCase{"spreading_zooms_in", {kPair, {{100, 200}, {320, 200}}}, {0, 0}, 1.1f},
        PcCase{"pinching_zooms_out", {kPair, {{100, 200}, {280, 200}}}, {0, 0}, 0.9f},
        PcCase{"five_percent_is_no_zoom", {kPair, {{100, 200}, {310, 200}}}, {0, 0}, 1.0f},
        // atan(15 / 200) = 4.3 degrees; the angle turns by last minus current.
        PcCase{"turning_past_three_degrees_rotates",
               {kPair, {{100, 200}, {300, 215}}},
               {0, 0},
               1.0f,
               -0.0748596f},
        PcCase{"turning_under_three_degrees_does_not", {kPair, {{100, 200}, {300, 210}}}, {0, 0}},
        // Nearly vertical pairs on either side of the vertical are 0.6 degrees apart, not 180.
        PcCase{"a_turn_across_the_vertical_is_small",
               {{{200, 100}, {201, 300}}, {{200, 100}, {199, 300}}},
               {0, 0}},
        PcCase{"after_a_turn_mutual_capacitance_still_zooms",
               {kPair, {{100, 200}, {300, 215}}, {{100, 200}, {330, 215}}},
               {0, 0},
               1.14922f,
               -0.0748596f},
        PcCase{"after_a_turn_self_capacitance_does_not_zoom",
               {kPair, {{100, 200}, {300, 215}}, {{100, 200}, {330, 215}}},
               {0, 0},
               1.0f,
               -0.0748596f,
               1},
        PcCase{"self_capacitance_zooms_again_after_a_finger_lifts",
               {kPair, {{100, 200}, {300, 215}}, {{100, 200}}, kPair, {{100, 200}, {330, 200}}},
               {0, 0},
               1.15f,
               -0.0748596f,
               1},
        // Six times the length would pass 5.0: refused, but the pair still becomes the reference,
        // so the next 10 percent counts from it.
        PcCase{"a_zoom_past_the_bounds_moves_the_reference_only",
               {{{100, 200}, {110, 200}}, {{100, 200}, {160, 200}}, {{100, 200}, {166, 200}}},
               {0, 0},
               1.1f},
        PcCase{"three_fingers_do_nothing",
               {{{10, 10}, {50, 50}, {90, 90}}, {{60, 10}, {100, 50}, {140, 90}}},
               {0, 0}}),
    [](const auto& p) { return p.param.name; });

// The gesture runs on the failed report too, but with the stored points it sees no movement. The
// good report then pans the full 100 pixels, which shows that the reference was still at x = 100.
TEST_F(PicturePageTest, AReportThatFailedKeepsThePointsButStillRunsTheGesture) {
    MakePictures({"a.png", "b.png"});
    OpenPage();
    SendPoints({{100, 100}});
    Send(Packet({{200, 100}}), 3);  // status 3: the points stay where they were
    EXPECT_EQ(page_->Offset(), QPoint(0, 0));
    EXPECT_EQ(page_->Point(0).nRawX, 100u);
    Send(Packet({{200, 100}}));
    EXPECT_EQ(page_->Offset(), QPoint(100, 0));
}

// Covers both ways rows reach the list: directly while the page is not current, and collected
// while it is. The single row from before activation is the base for the later counts.
TEST_F(PicturePageTest, WhileThePageIsCurrentTheReportRowsGoInTogetherEvery20Ms) {
    MakePictures({"a.png"});
    OpenPage();
    const GestureReportList& list = page_->SetPage()->ReportList();
    SendPoints({{100, 100}});
    EXPECT_EQ(list.rowCount(), 1) << "a page that is not current lists at once";

    page_->HandlePageMessage(WM_PAGE_ACTIVATE, 0, 0);
    SendPoints({{100, 100}});
    SendCode(0x48);
    EXPECT_EQ(list.rowCount(), 1) << "the rows wait for the next 20 ms";
    // One row was there already and two are waiting, one for the points and one for the code, so
    // the list has to reach 3.
    ASSERT_TRUE(shelltest::waitUntil([&] { return list.rowCount() == 3; }));
    EXPECT_EQ(list.Rows().front().gesture, QStringLiteral("48")) << "newest first";

    SendPoints({{100, 100}});
    page_->HandlePageMessage(WM_PAGE_DEACTIVATE, 0, 0);
    // Checked without waiting, so deactivation itself must add the pending row instead of leaving
    // it to the next 20 ms tick.
    EXPECT_EQ(list.rowCount(), 4) << "a row still waiting goes in when the page stops";
}

// ---------------------------------------------------------------------------------------------
// The chip's gesture codes (source "TP Module").

struct CodeCase {
    std::string name;
    std::vector<std::uint8_t> codes;
    QPoint offset;
    float scale = 1.0f;
    float angle = 0.0f;
    float zoomStep = 0.1f;
    // Can be set to the code of another gesture, to see which one wins when two share a code.
    std::uint8_t zoomInCode = 0x48;
    // With the panel as wide as kArea, a pan step of 20 moves the picture exactly 20 pixels.
    // Another width brings in the scaling and its rounding.
    std::uint32_t maxX = kArea;
};

class ModuleGestureTable : public PicturePageTest, public ::testing::WithParamInterface<CodeCase> {};

// Like the table for points, this one ends by checking that b.png is still current: with the
// settings used here a chip pan shifts the picture and does not switch it.
TEST_P(ModuleGestureTable, ActsOnTheFirstMatchingCode) {
    const CodeCase& c = GetParam();
    g_PanelConf.nMaxX = c.maxX;
    MakePictures({"a.png", "b.png", "c.png"});
    OpenPage();
    page_->SetGestureSource(1);
    // The codes stand in the order left, right, up, down, zoom in, zoom out, rotate left, rotate
    // right, and that order also decides between equal codes. The 20 is the pan step and the final
    // 10 the turn in degrees.
    page_->SetGestureSettings({0x1C, 0x14, 0x10, 0x18, c.zoomInCode, 0x49, 0x81, 0x82}, 20, false, c.zoomStep,
                              10);
    for (std::uint8_t code : c.codes) {
        SendCode(code);
    }
    EXPECT_EQ(page_->Offset(), c.offset);
    EXPECT_FLOAT_EQ(page_->Scale(), c.scale);
    EXPECT_NEAR(page_->Angle(), c.angle, 1e-6);
    EXPECT_EQ(CurrentName(), "b.png");
}

// Ten degrees in radians, the unit in which the page reports its angle.
constexpr float kTenDegrees = 0.17453292f;

// Zoom steps are added, not multiplied: two steps of 0.1 give 1.2, not 1.21. The bounds themselves
// are excluded, so 1 + 4.0 = 5.0 and 1 - 0.8 = 0.2 are refused while 4.9 and 0.25 are taken. Where
// zoom in shares 0x1C with left, the pan acts and the scale stays at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleGestureTable,
    ::testing::Values(
        CodeCase{"left", {0x1C}, {-20, 0}}, CodeCase{"right", {0x14}, {20, 0}},
        CodeCase{"up", {0x10}, {0, -20}}, CodeCase{"down", {0x18}, {0, 20}},
        CodeCase{"zoom_in", {0x48}, {0, 0}, 1.1f}, CodeCase{"zoom_out", {0x49}, {0, 0}, 0.9f},
        CodeCase{"rotation_left", {0x81}, {0, 0}, 1.0f, kTenDegrees},
        CodeCase{"rotation_right", {0x82}, {0, 0}, 1.0f, -kTenDegrees},
        CodeCase{"an_unknown_code_does_nothing", {0x00, 0x55}, {0, 0}},
        CodeCase{"a_held_code_repeats", {0x48, 0x48, 0x81, 0x81}, {0, 0}, 1.2f, 2 * kTenDegrees},
        CodeCase{"of_two_equal_codes_the_earlier_acts", {0x1C}, {-20, 0}, 1.0f, 0.0f, 0.1f, 0x1C},
        CodeCase{"zoom_reaching_five_is_refused", {0x48}, {0, 0}, 1.0f, 0.0f, 4.0f},
        CodeCase{"zoom_just_under_five_is_taken", {0x48}, {0, 0}, 4.9f, 0.0f, 3.9f},
        CodeCase{"zoom_reaching_a_fifth_is_refused", {0x49}, {0, 0}, 1.0f, 0.0f, 0.8f},
        CodeCase{"zoom_just_over_a_fifth_is_taken", {0x49}, {0, 0}, 0.25f, 0.0f, 0.75f},
        CodeCase{"a_zero_step_leaves_the_scale", {0x48, 0x49}, {0, 0}, 1.0f, 0.0f, 0.0f},
        // Panel 200 wide, area 196: the step is -(196 x 20 / 200) = -19 panel pixels,
        // the pan 196 x -19 / 200 = -18.6, truncated toward zero.
        CodeCase{"pans_scale_by_the_area_and_truncate_toward_zero",
                 {0x1C},
                 {-18, 0},
                 1.0f,
                 0.0f,
                 0.1f,
                 0x48,
                 200}),
    [](const auto& p) { return p.param.name; });

// ---------------------------------------------------------------------------------------------
// MovePicture: neighbours, switching, wrap-around and pictures that will not load.

TEST_F(PicturePageTest, WithFivePicturesTheThirdShowsFirst) {
    MakePictures({"a.png", "b.png", "c.png", "d.png", "e.png"});
    OpenPage();
    EXPECT_EQ(page_->PictureCount(), 5);
    // The page opens on index count / 2 in whole numbers: 5 / 2 = 2, the third picture. Other
    // tests rely on this when they expect b.png of three or c.png of five.
    EXPECT_EQ(page_->CurrentPicture(), 2);
    ASSERT_NE(page_->ShowDib(), nullptr);
    EXPECT_EQ(page_->ShowDib()->Width(), kPictureWidth);
    EXPECT_EQ(page_->ShowDib()->Height(), kPictureHeight);
}

// The drags add up, so each step depends on the offset before it: -50, -51, 9, 69, then 269. A
// picture is 100 wide, so a neighbour appears once the offset is more than 50 either way.
TEST_F(PicturePageTest, ADragBringsInTheNeighbourAndSwitchesPastHalfTheArea) {
    MakePictures({"a.png", "b.png", "c.png", "d.png", "e.png"});
    OpenPage();
    page_->MovePicture(-50, 0);  // half the picture: not yet
    EXPECT_FALSE(page_->HasNeighbour());

    page_->MovePicture(-1, 0);
    ASSERT_TRUE(page_->HasNeighbour());
    EXPECT_EQ(page_->NeighbourPicture(), 3);
    // Half of area, picture and neighbour widths: (400 + 100 + 100) / 2 = 300.
    EXPECT_EQ(page_->SlideX(), -51 + 300);

    page_->MovePicture(60, 0);  // back under half the picture: the neighbour goes
    EXPECT_FALSE(page_->HasNeighbour());
    // The offset is now 9 + 60 = 69, past 50 to the right, so the neighbour is the previous
    // picture, index 1.
    page_->MovePicture(60, 0);
    EXPECT_EQ(page_->NeighbourPicture(), 1);

    page_->MovePicture(200, 20);  // (400 + 100) / 2 = 250 passed: the previous picture takes over
    EXPECT_EQ(CurrentName(), "b.png");
    EXPECT_FALSE(page_->HasNeighbour());
    EXPECT_EQ(page_->Offset(), QPoint(0, 0));
    EXPECT_EQ(page_->SlideX(), 0);
    EXPECT_FLOAT_EQ(page_->Scale(), 1.0f);
}

// Zoom and turn belong to the picture being shown, not to the page, so a switch must drop both.
// The bitmap width is checked as well, because the numbers alone would not show that the new
// picture is drawn at its own size.
TEST_F(PicturePageTest, ASwitchStartsTheNewPictureUnzoomedAndUnturned) {
    MakePictures({"a.png", "b.png", "c.png"});
    OpenPage();
    page_->SetGestureSource(1);
    page_->SetGestureSettings({0x1C, 0x14, 0x10, 0x18, 0x48, 0x49, 0x81, 0x82}, 20, false, 0.5f, 10);
    SendCode(0x48);
    SendCode(0x81);
    ASSERT_FLOAT_EQ(page_->Scale(), 1.5f);
    page_->SetGestureSource(0);
    page_->MovePicture(-300, 0);
    EXPECT_EQ(CurrentName(), "c.png");
    EXPECT_FLOAT_EQ(page_->Scale(), 1.0f);
    EXPECT_EQ(page_->Angle(), 0.0f);
    EXPECT_EQ(page_->ShowDib()->Width(), kPictureWidth);
}

struct WrapCase {
    std::string name;
    int pictures;
    std::string drags;  // L: drag to the left, R: to the right
    // The index expected after each drag. It needs an entry for every letter in drags, because the
    // test reads both with the same counter.
    std::vector<int> indices;
};

class DragWrapTable : public PicturePageTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(DragWrapTable, LeavesOffOneEndAndComesInAtTheOther) {
    const WrapCase& c = GetParam();
    std::vector<QString> names;
    for (int i = 0; i < c.pictures; ++i) {
        names.push_back(QStringLiteral("p%1.png").arg(i));
    }
    MakePictures(names);
    OpenPage();
    for (std::size_t i = 0; i < c.drags.size(); ++i) {
        // 260 is past the switching distance of (400 + 100) / 2 = 250, so one call is enough to
        // switch. The switch sets the offset back to zero, so the next drag starts fresh.
        page_->MovePicture(c.drags[i] == 'L' ? -260 : 260, 0);
        EXPECT_EQ(page_->CurrentPicture(), c.indices[i]) << "after drag " << i + 1;
    }
}

// With five pictures the start is index 2, and LLLR goes 3, 4, 0, 4. With three it is index 1, and
// RRL goes 0, 2, 0. A single picture has only itself to switch to and stays at 0.
INSTANTIATE_TEST_SUITE_P(Cases, DragWrapTable,
                         ::testing::Values(WrapCase{"past_the_last_comes_the_first", 5, "LLLR", {3, 4, 0, 4}},
                                           WrapCase{"before_the_first_comes_the_last", 3, "RRL", {0, 2, 0}},
                                           WrapCase{"one_picture_stays", 1, "LR", {0, 0}}),
                         [](const auto& p) { return p.param.name; });

TEST_F(PicturePageTest, VerticalPansStopAtTheEdgeOnTheSideTheyWentTo) {
    MakePictures({"a.png", "b.png"});
    OpenPage();
    // Half the area plus half the picture height: at this offset from the middle the picture has
    // just left the area. Vertical drags stop here and do not bring in a neighbour.
    const int limit = (kArea + kPictureHeight) >> 1;
    page_->MovePicture(0, 100);
    EXPECT_EQ(page_->Offset().y(), 100);
    page_->MovePicture(0, -1000);  // from below the middle, far up: stops at the top
    EXPECT_EQ(page_->Offset().y(), -limit);
    // Goes from -limit to exactly +limit, so the far edge can be reached without being cut short.
    page_->MovePicture(0, 2 * limit);
    EXPECT_EQ(page_->Offset().y(), limit);
    page_->MovePicture(0, -limit);
    page_->MovePicture(0, 1000);  // from the middle, far down: stops at the bottom
    EXPECT_EQ(page_->Offset().y(), limit);
}

struct ImmediateCase {
    std::string name;
    std::uint8_t code;
    const char* target;
};

class ImmediateSwitchTable : public PicturePageTest, public ::testing::WithParamInterface<ImmediateCase> {};

// The gesture settings are left as the page has them, and with those a chip pan switches pictures.
// The slide is finished by the time SendCode returns, so the result can be checked straight away.
TEST_P(ImmediateSwitchTable, EveryChipPanSlidesTheNeighbourIn) {
    const ImmediateCase& c = GetParam();
    MakePictures({"a.png", "b.png", "c.png", "d.png", "e.png"});
    OpenPage();
    page_->SetGestureSource(1);
    // Drops delays recorded so far, so that the count below covers the slide alone.
    clock_.clearDelays();
    SendCode(c.code);
    EXPECT_EQ(CurrentName(), c.target);
    EXPECT_FALSE(page_->HasNeighbour());
    EXPECT_EQ(page_->Offset(), QPoint(0, 0));
    // The neighbour starts 280 or 300 pixels aside and comes in by sixteenths, 18 ms a step,
    // until less than a step is left.
    const std::vector<std::int64_t> delays = clock_.delays();
    // In whole pixels a slide from 300 moves 300 / 16 = 18 at a time; sixteen steps cover 288 and
    // the 12 left are less than a step. A start at 280 also takes sixteen.
    EXPECT_EQ(delays.size(), 16u);
    for (std::int64_t d : delays) {
        EXPECT_EQ(d, 18);
    }
}

// The start is c.png, so next is d.png and previous is b.png. Only the left pan goes forward; up
// and down both go back.
INSTANTIATE_TEST_SUITE_P(Cases, ImmediateSwitchTable,
                         ::testing::Values(ImmediateCase{"left_goes_to_the_next", 0x1C, "d.png"},
                                           ImmediateCase{"right_goes_to_the_previous", 0x14, "b.png"},
                                           ImmediateCase{"up_goes_to_the_previous", 0x10, "b.png"},
                                           ImmediateCase{"down_goes_to_the_previous", 0x18, "b.png"}),
                         [](const auto& p) { return p.param.name; });

struct RemovalCase {
    std::string name;
    std::vector<QString> files;
    int dragDx;             // a drag by this much, or
    std::uint8_t chipCode;  // when dragDx is 0, this chip pan with switching
    // Taking out a picture before the current one lowers its index from 2 to 1; taking out a later
    // one leaves it at 2.
    int current;            // the index of the current picture afterwards
};

class UnloadablePictureTable : public PicturePageTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(UnloadablePictureTable, LeavesTheListAndTheCurrentPictureStays) {
    const RemovalCase& c = GetParam();
    MakePictures(c.files);
    OpenPage();
    const QString before = CurrentName();
    ASSERT_TRUE(before.startsWith(QLatin1Char('c')));
    // Kept to compare addresses afterwards: the failed neighbour must leave the very same bitmap
    // object on show.
    const PackedDib* shown = page_->ShowDib();
    if (c.dragDx != 0) {
        // The 60 pixels used in the table are past 50, so the page tries to load the neighbour,
        // but well short of the 250 that would switch to it.
        page_->MovePicture(c.dragDx, 0);
    } else {
        page_->SetGestureSource(1);
        SendCode(c.chipCode);
    }
    EXPECT_EQ(page_->PictureCount(), 4);
    EXPECT_EQ(page_->Pictures().size(), 4);
    EXPECT_EQ(page_->CurrentPicture(), c.current);
    EXPECT_EQ(CurrentName(), before);
    EXPECT_EQ(page_->ShowDib(), shown);
    EXPECT_FALSE(page_->HasNeighbour());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnloadablePictureTable,
    ::testing::Values(
        RemovalCase{
            "a_drag_towards_a_broken_next", {"a.png", "b.png", "c.png", "d-bad.png", "e.png"}, -60, 0, 2},
        RemovalCase{
            "a_drag_towards_a_broken_previous", {"a.png", "b-bad.png", "c.png", "d.png", "e.png"}, 60, 0, 1},
        RemovalCase{
            "a_drag_towards_a_huge_next", {"a.bmp", "b.bmp", "c.bmp", "d-huge.bmp", "e.bmp"}, -60, 0, 2},
        RemovalCase{"a_chip_pan_towards_a_broken_previous",
                    {"a.png", "b-bad.png", "c.png", "d.png", "e.png"},
                    0,
                    0x14,
                    1},
        RemovalCase{"a_chip_pan_towards_a_broken_next",
                    {"a.png", "b.png", "c.png", "d-bad.png", "e.png"},
                    0,
                    0x1C,
                    2}),
    [](const auto& p) { return p.param.name; });

// The neighbour was good when the drag brought it in, and its file is gone by the time the total
// of -260 asks for the switch. The page must then drop it, keep c.png and return to the middle.
// The next drag reaches e.png, which has moved up into the free place.
TEST_F(PicturePageTest, ANeighbourThatVanishesBeforeTheSwitchLeavesTheList) {
    MakePictures({"a.png", "b.png", "c.png", "d.png", "e.png"});
    OpenPage();
    page_->MovePicture(-60, 0);
    ASSERT_EQ(page_->NeighbourPicture(), 3);
    ASSERT_TRUE(QFile::remove(PathOf("d.png")));
    page_->MovePicture(-200, 0);
    EXPECT_EQ(page_->PictureCount(), 4);
    EXPECT_EQ(CurrentName(), "c.png");
    EXPECT_EQ(page_->Offset(), QPoint(0, 0));
    page_->MovePicture(-300, 0);
    EXPECT_EQ(CurrentName(), "e.png");
}

// With every file refused the list ends up empty and there is no bitmap. Zoom, pan and drag must
// then leave offset and scale at their starting values.
TEST_F(PicturePageTest, AFolderWhereNothingLoadsBehavesAsAnEmptyOne) {
    MakePictures({"a-bad.png", "b-bad.jpg", "c-huge.bmp"});
    OpenPage();
    EXPECT_EQ(page_->PictureCount(), 0);
    EXPECT_TRUE(page_->Pictures().isEmpty());
    EXPECT_EQ(page_->ShowDib(), nullptr);
    page_->SetGestureSource(1);
    SendCode(0x48);
    SendCode(0x1C);
    page_->MovePicture(-300, 0);
    EXPECT_EQ(page_->Offset(), QPoint(0, 0));
    EXPECT_FLOAT_EQ(page_->Scale(), 1.0f);
}

// Four pictures start at index 4 / 2 = 2, which is the broken one. Once it is gone three remain,
// and the middle is worked out again as 3 / 2 = 1, b.png, rather than d.png, which took over index
// 2.
TEST_F(PicturePageTest, ABrokenMiddlePictureGivesWayToTheNextMiddle) {
    MakePictures({"a.png", "b.png", "c-bad.png", "d.png"});
    OpenPage();
    EXPECT_EQ(page_->PictureCount(), 3);
    EXPECT_EQ(CurrentName(), "b.png");
    ASSERT_NE(page_->ShowDib(), nullptr);
}

}  // namespace
}  // namespace picturetest
