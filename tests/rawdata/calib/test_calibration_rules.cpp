// The rules of the PC-driven calibration without a chip: out-of-range cells and their channel
// groups, categories and the groups a step picks, how far a trim may move, the pole search's and
// the fine step's voltages, windows and texts, and the entries of "Set All".

#include "rawdata/calib/CalibrationRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rawdata::calib {
namespace {

// A 2 x 3 corner of a matrix (the rest 8000, inside the window).
RawMatrix Corner(std::initializer_list<std::initializer_list<std::int32_t>> rows) {
    RawMatrix m{};
    // Cells a test does not list must not show up as out of range, hence a filler inside the
    // window instead of zeros.
    for (auto& row : m) {
        row.fill(8000);
    }
    int t = 0;
    for (const auto& row : rows) {
        int r = 0;
        for (std::int32_t v : row) {
            m[static_cast<std::size_t>(t)][static_cast<std::size_t>(r++)] = v;
        }
        ++t;
    }
    return m;
}

// 7000 and 10000 count as inside, 6999 and 10001 as outside. Cells are expected in row order, each
// with its Tx, its Rx, its value and whether it lies above the window.
TEST(CalibrationRules, CellsOutsideTheWindowRowByRowAndGroupedByChannel) {
    const RawMatrix m = Corner({{7000, 6999, 10001}, {10000, 12000, 100}});
    const auto cells = CollectOutOfRangeCells(m, kRawWindowMin, kRawWindowMax, 2, 3);
    EXPECT_EQ(cells, (std::vector<OutOfRangeCell>{
                         {0, 1, 6999, false}, {0, 2, 10001, true}, {1, 1, 12000, true}, {1, 2, 100, false}}))
        << "the bounds are inside";
    // With one Rx column in use only 7000 and 10000 are looked at, and both are inside.
    EXPECT_TRUE(CollectOutOfRangeCells(m, kRawWindowMin, kRawWindowMax, 2, 1).empty()) << "only used columns";

    // A group holds the channel, its number of cells, a direction and how many cells lie above.
    // The direction matches the channel's first cell: Tx 0 has 6999 and then 10001, so it is false
    // with 1 above; Tx 1 has 12000 and then 100, so it is true with 1 above.
    EXPECT_EQ(GroupCellsByChannel(cells, Side::Tx),
              (std::vector<ChannelGroup>{{0, 2, false, 1}, {1, 2, true, 1}}));
    EXPECT_EQ(GroupCellsByChannel(cells, Side::Rx),
              (std::vector<ChannelGroup>{{1, 2, false, 1}, {2, 2, true, 1}}));
}

// The limits behave like whole-number divisions of the cell count. Of 3 cells, half is 3 / 2 = 1,
// so a single cell is already Half; of 15, a quarter is 15 / 4 = 3, so 3 cells are Quarter and 2
// are Few. Rounding the limits up would change these rows.
TEST(CalibrationRules, CategoriesAgainstTheCellsOfAChannel) {
    const struct {
        int count;
        int cells;
        Category category;
    } rows[] = {
        {10, 10, Category::All},    {9, 10, Category::Half},    {5, 10, Category::Half},
        {4, 10, Category::Quarter}, {2, 10, Category::Quarter}, {1, 10, Category::Few},
        {1, 1, Category::All},      {1, 3, Category::Half},     {3, 15, Category::Quarter},
        {2, 15, Category::Few},     {40, 80, Category::Half},   {19, 80, Category::Few},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(CategoryOf(row.count, row.cells), row.category) << row.count << " of " << row.cells;
    }
}

// The category is compared first and the side only settles a tie, so All on Tx goes before Half on
// Rx, while All on both sides picks Rx.
TEST(CalibrationRules, AStepAdjustsTheFirstCategoryPresentRxBeforeTx) {
    // Panel used 8 Tx x 8 Rx: every group has 8 cells.
    const std::vector<ChannelGroup> txAll{{0, 8, true, 8}};
    // 1 cell of 8 is below the quarter limit of 2, which makes it Few.
    const std::vector<ChannelGroup> txFew{{2, 1, true, 1}};
    const std::vector<ChannelGroup> rxAll{{1, 8, false, 0}, {2, 8, true, 8}};
    // Rx 0 has 4 of 8 cells (Half) and Rx 1 all 8, so a pick of All must leave Rx 0 out.
    const std::vector<ChannelGroup> rxHalf{{0, 4, true, 4}, {1, 8, true, 8}};
    const struct {
        const char* name;
        std::vector<ChannelGroup> tx, rx;
        Side side;
        Category category;
        std::vector<std::uint8_t> channels;
    } rows[] = {
        {"Rx wins on a tie", txAll, rxAll, Side::Rx, Category::All, {1, 2}},
        {"a Tx 'all' beats an Rx 'half'", txAll, {{0, 4, true, 4}}, Side::Tx, Category::All, {0}},
        {"only the groups of the category", {}, rxHalf, Side::Rx, Category::All, {1}},
        {"down to few", txFew, {}, Side::Tx, Category::Few, {2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pick = PickGroups(row.tx, row.rx, 8, 8);
        // Stops the test here, since the lines below dereference pick.
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->side, row.side);
        EXPECT_EQ(pick->category, row.category);
        std::vector<std::uint8_t> channels;
        for (const auto& g : pick->groups) {
            channels.push_back(g.channel);
        }
        EXPECT_EQ(channels, row.channels);
    }
    // Without any group there is nothing to adjust, and the result is empty instead of a pick with
    // no channels.
    EXPECT_FALSE(PickGroups({}, {}, 8, 8));
}

// The fewer cells of a channel are out of range, the smaller the step. Both tables shrink from All
// to Few, and the fine step is smaller than the capacitance step in each category.
TEST(CalibrationRules, StepSizesAndTheEndsOfEachTrim) {
    EXPECT_EQ(CapStep(Category::All), 10);
    EXPECT_EQ(CapStep(Category::Half), 8);
    EXPECT_EQ(CapStep(Category::Quarter), 5);
    EXPECT_EQ(CapStep(Category::Few), 3);
    EXPECT_EQ(FineStep(Category::All), 5);
    EXPECT_EQ(FineStep(Category::Half), 3);
    EXPECT_EQ(FineStep(Category::Quarter), 2);
    EXPECT_EQ(FineStep(Category::Few), 1);

    // Lowering is judged by the value it starts from, raising by the value it would reach.
    // Capacitance 10 is refused although 10 - 3 = 7 would fit, while 11 may drop by the largest
    // step of 10 to 1, so a lowered capacitance stays above 0. Raising 250 by 5 gives exactly 255
    // and passes; by 8 it gives 258, which a byte would wrap to 2.
    const struct {
        const char* name;
        std::optional<int> got, expected;
    } rows[] = {
        {"offset lowered", LowerTrim(8, 1, 0), 7},
        {"offset 0 cannot go lower", LowerTrim(0, 1, 0), std::nullopt},
        {"offset raised", RaiseTrim(14, 1, kOffsetTop), 15},
        {"offset 15 cannot go higher (no wrap to 0)", RaiseTrim(15, 1, kOffsetTop), std::nullopt},
        {"cap 11 lowered by 10", LowerTrim(11, 10, kCapLowerFloor), 1},
        {"cap 10 cannot go lower", LowerTrim(10, 3, kCapLowerFloor), std::nullopt},
        {"cap 250 raised by 5", RaiseTrim(250, 5, kCapTop), 255},
        {"cap 250 + 8 would wrap", RaiseTrim(250, 8, kCapTop), std::nullopt},
        {"voltage raised", NextVoltage(3, true), 4},
        {"voltage 4 cannot go higher", NextVoltage(4, true), std::nullopt},
        {"voltage lowered", NextVoltage(1, false), 0},
        {"voltage 0 cannot go lower", NextVoltage(0, false), std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.got, row.expected) << row.name;
    }
}

// Both probes move two steps up from 0 and 1 and two down from 2 and 3. They part above that: the
// pole search goes to 1 from 4 and from 7, while the fine step still goes two down, from 5 to 3.
TEST(CalibrationRules, VoltageStepsOfThePoleSearchAndTheFineStep) {
    const int pole[][2] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}, {4, 1}, {7, 1}};
    for (const auto& [v, probe] : pole) {
        EXPECT_EQ(PoleProbeVoltage(v), probe) << v;
    }
    const int fine[][2] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}, {5, 3}};
    for (const auto& [v, probe] : fine) {
        EXPECT_EQ(FineProbeVoltage(v), probe) << v;
    }
}

TEST(CalibrationRules, PoleSearchPointsProgressAndChipVersions) {
    EXPECT_EQ(PoleSearchLength(ChipVersion::KR3x05), 10);
    EXPECT_EQ(PoleSearchLength(ChipVersion::KR3x07), 20);
    EXPECT_EQ(PoleSearchLength(ChipVersion::KR3x04), 40);
    // Points lie 4 apart and start at 4, not 0: index 39 gives 4 x 40 = 160.
    EXPECT_EQ(PoleCapacitance(0), 4);
    EXPECT_EQ(PoleCapacitance(39), 160);
    // The search covers the bar from 30 to 60 in whole numbers, counting the point as done: index
    // 0 of 40 adds 30 x 1 / 40 = 0, index 1 adds 60 / 40 = 1, and index 0 of 10 adds 3.
    EXPECT_EQ(PoleProgress(0, 40), 30);
    EXPECT_EQ(PoleProgress(1, 40), 31);
    EXPECT_EQ(PoleProgress(39, 40), 60);
    EXPECT_EQ(PoleProgress(0, 10), 33);
    // Ten rounds of 3 carry on from 60, so index 9 ends at 90.
    EXPECT_EQ(FineProgress(0), 63);
    EXPECT_EQ(FineProgress(9), 90);
}

TEST(CalibrationRules, ThePoleIsTheLargestDifferAndTheEarliestOnATie) {
    EXPECT_EQ(PoleIndex({{4, 50}, {8, 50}, {12, 50}}), 0) << "equal differs: capacitance 4";
    EXPECT_EQ(PoleIndex({{4, 10}, {8, 70}, {12, 70}, {16, 20}}), 1);
    // -1 cannot be mistaken for a position, so a caller can tell an empty search from a pole at
    // index 0.
    EXPECT_EQ(PoleIndex({}), -1);
    EXPECT_EQ(PoleInformationText({{4, 10}, {8, 70}}),
              "Pole Information:\r\nCap: 4, Differ: 10\r\nCap: 8, Differ: 70");
}

// The window reaches a tenth of the mean to either side: 10.5 gives 9.45 and 11.55, cut to 9 and
// 11. For a negative mean the ends must swap to keep the lower one first, so -100 gives -110 to
// -90.
TEST(CalibrationRules, TheFineStepsWindowAroundTheMean) {
    const struct {
        float mean;
        Window window;
    } rows[] = {
        {0.0F, {0, 0}},                                                  // every nonzero differ lies outside
        {800.0F, {720, 880}}, {10.5F, {9, 11}}, {-100.0F, {-110, -90}},  // truncated towards zero
        {-10.5F, {-11, -9}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DifferWindow(row.mean), row.window) << row.mean;
    }
    RawMatrix m{};
    m[0][0] = 3;
    m[1][1] = 4;
    m[5][5] = 1000;  // outside the used area
    // (3 + 4 + 0 + 0) / 4 = 1.75: zero cells inside the used area count towards the mean.
    EXPECT_FLOAT_EQ(UsedAreaMean(m, 2, 2), 1.75F);
}

// The order of the checks matters. In the first row 2 lies under both the step and the pole, and
// the step decides: the channel fails instead of being left alone. The second row sets the pole to
// 0, so only equality with the step can explain the unchanged 3.
TEST(CalibrationRules, WhatTheFineStepDoesToOneRxChannel) {
    const ChannelGroup mostlyAbove{1, 3, true, 2};
    // 2 of 4 cells above is exactly half, which is not enough to raise, so 30 goes down to 27; 2
    // of 3 in the other group raises it to 33.
    const ChannelGroup halfAbove{1, 4, true, 2};
    const struct {
        const char* name;
        int c, step, pole;
        ChannelGroup group;
        std::optional<int> next;
    } rows[] = {
        {"under the step: failed", 2, 3, 24, mostlyAbove, std::nullopt},
        {"equal to the step: left alone", 3, 3, 0, mostlyAbove, 3},
        {"under the pole: left alone", 20, 3, 24, mostlyAbove, 20},
        {"more than half above: raised", 30, 3, 24, mostlyAbove, 33},
        {"half above: lowered", 30, 3, 24, halfAbove, 27},
        {"raised past 255: failed", 253, 5, 24, mostlyAbove, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FineTuneCap(row.c, row.step, row.pole, row.group), row.next) << row.name;
    }
}

TEST(CalibrationRules, UsedCountsTypedOrThePanels) {
    // Turns a refusal and a pair of counts into text alike, so one comparison covers both. The
    // panel has 15 Tx and 10 Rx.
    const auto used = [](bool limited, const char* tx, const char* rx) {
        const auto u = UsedCountsOf(limited, tx, rx, 15, 10);
        return u ? std::to_string(u->tx) + "x" + std::to_string(u->rx) : std::string("refused");
    };
    // Without the limit the typed counts are ignored, even valid ones.
    EXPECT_EQ(used(false, "3", "4"), "15x10");
    EXPECT_EQ(used(true, "3", "4"), "3x4");
    EXPECT_EQ(used(true, "40", "10"), "15x10") << "a count larger than the panel's is cut to it";
    EXPECT_EQ(used(true, "0", "4"), "refused");
    EXPECT_EQ(used(true, "5", "abc"), "refused");
}

// The capacitance sums sit right at each chip version's limit: 33 + 30 = 63 passes for KR3x05, 100
// + 26 = 126 is one too many for KR3x07, and for KR3x04 255 passes where 256 does not.
TEST(CalibrationRules, SetAllEntries) {
    const auto cap = [](const char* tx, const char* rx, ChipVersion v) {
        const SetAllEntry e = CheckSetAllCap(tx, rx, v);
        return e.values ? std::to_string(e.values->tx) + "+" + std::to_string(e.values->rx) : e.refusal;
    };
    EXPECT_EQ(cap("40", "30", ChipVersion::KR3x05), "Chip Ver: KR3x05, Cap_Tx + Cap_Rx <= 63 !!!");
    EXPECT_EQ(cap("33", "30", ChipVersion::KR3x05), "33+30");
    EXPECT_EQ(cap("100", "26", ChipVersion::KR3x07), "Chip Ver: KR3x07, Cap_Tx + Cap_Rx <= 125 !!!");
    EXPECT_EQ(cap("200", "56", ChipVersion::KR3x04), "Chip Ver: KR3x04, Cap_Tx + Cap_Rx <= 255 !!!");
    EXPECT_EQ(cap("200", "55", ChipVersion::KR3x04), "200+55");
    // A capacitance of 0 is refused with the same text as an empty entry, unlike an offset of 0
    // below.
    EXPECT_EQ(cap("0", "30", ChipVersion::KR3x04), "Cap_Tx or Cap_Rx can not be empty !!!");
    EXPECT_EQ(cap("30", "", ChipVersion::KR3x04), "Cap_Tx or Cap_Rx can not be empty !!!");

    const auto offset = [](const char* tx, const char* rx) {
        const SetAllEntry e = CheckSetAllOffset(tx, rx);
        return e.values ? std::to_string(e.values->tx) + "+" + std::to_string(e.values->rx) : e.refusal;
    };
    // 8 + 8 = 16 goes over the limit by one; 8 + 7 = 15 is the largest sum accepted.
    EXPECT_EQ(offset("8", "8"), "Offset_Tx + Offset_Rx > 15 is not allowed!!!");
    EXPECT_EQ(offset("8", "7"), "8+7");
    EXPECT_EQ(offset("0", "0"), "0+0") << "only an empty entry is refused";
    EXPECT_EQ(offset("", "7"), "Offset_Tx can not be empty !!!");
    EXPECT_EQ(offset("7", ""), "Offset_Rx can not be empty !!!");
}

}  // namespace
}  // namespace rawdata::calib
