// The self-capacitance views without a window: the channel layouts, the grids' shapes and cells,
// the Ci entry, the S-Cap register map of both chip variants and the record file's lines.

#include "rawdata/scap/SCapCells.h"
#include "rawdata/scap/SCapLayout.h"
#include "rawdata/scap/SCapRecordFile.h"
#include "rawdata/scap/SCapRegisters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace rawdata;

// The slots of one display row, columns 1 .. L (-1 where the layout shows none).
std::vector<int> RowSlots(const SCapLayout& l, int q) {
    // Display rows count from 0 but columns from 1, so the loop runs to Columns() inclusive. The
    // -1 stands in for an empty optional, which lets a whole row be compared as a plain vector of
    // int.
    std::vector<int> out;
    for (int c = 1; c <= l.Columns(); ++c) {
        out.push_back(SCapSlotAt(l, q, c).value_or(-1));
    }
    return out;
}

// The expected values are slots, not channels: with n = 10 in four rows, slots 10 and 11 appear
// although the last channel is 9. In four rows the even slots fill rows 0 and 1 and the odd ones
// rows 2 and 3. In three rows the order runs down the columns, alternating between the two halves:
// 0, 5, 1, then 6, 2, 7, then 3, 8, 4.
TEST(SCapLayoutTest, DisplayRowsShowTheirSlotsInTheInterleavedOrder) {
    const struct {
        const char* name;
        SCapLayout layout;
        std::vector<std::vector<int>> rows;
    } cases[] = {
        {"four rows, n = 10: n' = 12, L = 3",
         {4, 10, 0, false},
         {{0, 2, 4}, {6, 8, 10}, {1, 3, 5}, {7, 9, 11}}},
        // The second half starts at ceil(9/2) = 5: channel 4 once, channel 8 shown.
        {"three rows, n = 9", {3, 9, 0, false}, {{0, 6, 3}, {5, 2, 8}, {1, 7, 4}}},
        {"two rows, n = 7, reversed: Right runs 7, 6, 5, 4", {2, 7, 0, true}, {{0, 1, 2, 3}, {7, 6, 5, 4}}},
        {"two rows, n = 7", {2, 7, 0, false}, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // L is checked before the rows because RowSlots takes its length from Columns(). A
        // mismatch ends the test here, so the cases after it do not run.
        ASSERT_EQ(k.layout.Columns(), static_cast<int>(k.rows[0].size()));
        for (std::size_t q = 0; q < k.rows.size(); ++q) {
            EXPECT_EQ(RowSlots(k.layout, static_cast<int>(q)), k.rows[q]) << "row " << q;
        }
    }
}

// The cases sit at the upper edge or need padding. For n = 64 in three rows, L is 22 and the grid
// has 66 places, so slots 64 and 65 must come back as empty. For n = 63 with one key in two rows,
// L is 32 and the last place, slot 63, belongs to the key.
TEST(SCapLayoutTest, EveryChannelIsShownOnceAndNoSlotReaches64) {
    const struct {
        const char* name;
        SCapLayout layout;
    } cases[] = {
        {"three rows, n = 9", {3, 9, 0, false}},
        {"three rows, n = 64 (n' = 66)", {3, 64, 0, false}},
        {"four rows, n = 64", {4, 64, 0, false}},
        {"three rows, n = 10", {3, 10, 0, false}},
        {"two rows, n = 63, k = 1", {2, 63, 1, false}},
        {"two rows reversed, n = 63, k = 1", {2, 63, 1, true}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A multiset keeps duplicates, so a channel shown in two cells counts 2 and fails; a plain
        // set would hide it.
        std::multiset<int> shown;
        for (int q = 0; q < k.layout.ChannelRows(); ++q) {
            for (int c = 1; c <= k.layout.Columns(); ++c) {
                if (const auto slot = SCapSlotAt(k.layout, q, c)) {
                    EXPECT_LT(*slot, 64);
                }
                // The slot and the channel are asked for separately because a cell can have a slot
                // without a channel, as padding and key slots do. Only real channels enter the
                // count.
                if (const auto ch = SCapChannelAt(k.layout, q, c)) {
                    shown.insert(*ch);
                }
            }
        }
        for (int ch = 0; ch < k.layout.channels; ++ch) {
            EXPECT_EQ(shown.count(ch), 1u) << "channel " << ch;
        }
        // The loop above looks only at channels 0 to n - 1. The total also catches a number
        // outside that range, which would make the multiset larger than n.
        EXPECT_EQ(shown.size(), static_cast<std::size_t>(k.layout.channels));
    }
    // The key sits where the tick stores it: right after the channels.
    EXPECT_EQ(SCapKeyAt({2, 63, 1, false}, 1), 63);
    // Keys count from 1, so key 2 behind 7 channels is at slot 7 + 2 - 1 = 8. A key number above
    // the layout's key count gives no slot.
    EXPECT_EQ(SCapKeyAt({2, 7, 2, false}, 2), 8);
    EXPECT_EQ(SCapKeyAt({2, 7, 2, false}, 3), std::nullopt);
    EXPECT_EQ(SCapKeyAt({3, 7, 2, false}, 1), std::nullopt) << "keys have rows of their own only in two rows";
}

TEST(SCapLayoutTest, GridShapesFollowTheLayout) {
    SCapChannelNumbers numbers{};
    numbers.fill(kDefaultChannelNumber);
    // Two rows give four differ lines (Left, Right, KeyNO, Key) and seven raw lines, since Left,
    // Right and Key each bring a Ci line. This holds with no keys at all. L is 4 for 7 channels,
    // so the last caption is 4/8 although there is no eighth channel, and the reversed flag leaves
    // these default captions in ascending order.
    const SCapGridShape two = SCapGridShapeOf({2, 7, 0, true}, numbers);
    EXPECT_EQ(two.differRows, 4);
    EXPECT_EQ(two.rawRows, 7);
    EXPECT_EQ(two.noiseRows, 4);
    const std::vector<SCapColumn> captions{{"1/5", 50}, {"2/6", 50}, {"3/7", 50}, {"4/8", 50}};
    EXPECT_EQ(two.differColumns, captions);
    EXPECT_EQ(two.noiseColumns.front(), (SCapColumn{"1/5", 55}));
    EXPECT_EQ(two.noiseColumns.back(), (SCapColumn{"Total avr", 70}));

    // The table is indexed from 0, with the Right half starting at L = 4. Column 2 therefore takes
    // entries 1 and 5, giving 9/6, and column 3 takes entries 2 and 6, giving 3/12. An entry left
    // at the default shows its own position plus one.
    numbers[1] = 9;   // the Left number of column 2
    numbers[6] = 12;  // the Right number of column 3
    const SCapGridShape named = SCapGridShapeOf({2, 7, 0, false}, numbers);
    EXPECT_EQ(named.rawColumns[1].caption, "9/6");
    EXPECT_EQ(named.rawColumns[2].caption, "3/12");

    // The table still holds the 9 and the 12 set above, yet the captions stay 1, 2, 3: named
    // channel numbers apply to the two-row view only. The raw grid has two lines per display row,
    // the value and its Ci.
    const SCapGridShape three = SCapGridShapeOf({3, 9, 0, false}, numbers);
    EXPECT_EQ(three.differRows, 3);
    EXPECT_EQ(three.rawRows, 6);
    EXPECT_EQ(three.noiseRows, 3);
    EXPECT_EQ(three.differColumns, (std::vector<SCapColumn>{{"1", 50}, {"2", 50}, {"3", 50}}));
    EXPECT_EQ(three.noiseColumns,
              (std::vector<SCapColumn>{{"1", 45}, {"2", 45}, {"3", 45}, {"Total avr", 70}}));
}

// A two-row view of 3 channels and 2 keys, values 100 + slot, differs d[slot].
class SCapCellsTest : public ::testing::Test {
protected:
    // Each array gets its own offset or scale, so the text of a cell reveals both the array and
    // the slot it was read from: slot 2 reads 102 as raw, 42 as Ci and 1.00 as noise.
    void SetUp() override {
        for (int i = 0; i < kMaxSCapValues; ++i) {
            raw[static_cast<std::size_t>(i)] = 100 + i;
            ci[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(40 + i);
            noise[static_cast<std::size_t>(i)] = 0.5f * static_cast<float>(i);
        }
        differ[0] = 63;
        differ[1] = -16128;
        settings.numbers.fill(kDefaultChannelNumber);
    }
    // The view borrows the fixture's arrays and settings by address; only the layout is passed by
    // value. A test can therefore change a setting between two calls, but the view must not
    // outlive the fixture.
    SCapViewData Data(SCapLayout layout) const {
        return {layout, &raw, &differ, &noise, &ci, 1.25f, false, &settings};
    }
    SCapValues raw{};
    SCapValues differ{};
    SCapNoise noise{};
    std::array<std::uint8_t, 128> ci{};
    SCapViewSettings settings;
};

// The cell functions take the column first and the row second, and column 0 holds the titles. Raw
// cell (2, 6) is thus column 2 of the keys' Ci line: key 2, slot 3 + 2 - 1 = 4, Ci 44.
TEST_F(SCapCellsTest, CellsShowTheirSlotsTitlesAndShades) {
    const SCapViewData two = Data({2, 3, 2, false});  // n' = 4: Left 0, 1; Right 2, (3 = key slot)
    // An empty differ cell still carries explicit colours, white behind and black for the text.
    // Title cells carry neither, which is what the empty braces in the table mean.
    const SCapCell white{"", {kWhite, kBlack}};
    // The differ -16128 is 256 times 63 on the negative side, far enough for the blue to darken
    // and the text to turn white. In the raw grid the trim colour follows the odd rows rather than
    // the Ci lines: row 5 holds the key values and is coloured, while row 6 holds the keys' Ci and
    // is not.
    const struct {
        const char* name;
        SCapCell cell;
        SCapCell expected;
    } cases[] = {
        {"differ title Left", SCapDifferCell(two, 0, 0), {"Left", {}}},
        {"differ title KeyNO", SCapDifferCell(two, 0, 2), {"KeyNO", {}}},
        {"differ 63: one step of red", SCapDifferCell(two, 1, 0), {"63", {Rgb{255, 254, 254}, kBlack}}},
        {"differ -16128: dark blue, white text",
         SCapDifferCell(two, 2, 0),
         {"-16128", {Rgb{0, 0, 127}, kWhite}}},
        {"Right's second column is the key's slot: empty", SCapDifferCell(two, 2, 1), white},
        {"KeyNO: the default number, white", SCapDifferCell(two, 2, 2), {"2", {kWhite, kBlack}}},
        {"Key: the key's differ at slot n + 1", SCapDifferCell(two, 2, 3), {"0", {kWhite, kBlack}}},
        {"raw title of the keys' numbers", SCapRawCell(two, 0, 4), {"KeyNO", {}}},
        {"raw title of the keys' values", SCapRawCell(two, 0, 5), {"Key", {}}},
        {"raw title of the keys' Ci", SCapRawCell(two, 0, 6), {"Ci", {}}},
        {"raw Right value", SCapRawCell(two, 1, 2), {"102", {}}},
        {"raw Right Ci in the trim colour", SCapRawCell(two, 1, 3), {"42", {std::nullopt, kTrimColour}}},
        {"raw key value (row 5, odd)", SCapRawCell(two, 1, 5), {"103", {std::nullopt, kTrimColour}}},
        {"raw key Ci", SCapRawCell(two, 2, 6), {"44", {}}},
        {"noise cell", SCapNoiseCell(two, 1, 1), {"1.00", {kWhite, kBlack}}},
        {"noise Total avr", SCapNoiseCell(two, 3, 0), {"1.25", {kWhite, kBlack}}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.cell, k.expected) << k.name;
    }
    const SCapViewData four = Data({4, 10, 0, false});
    EXPECT_EQ(SCapRawCell(four, 0, 2).text, "Rd2");
    EXPECT_EQ(SCapRawCell(four, 0, 3).text, "Ci");
    EXPECT_EQ(SCapRawCell(four, 2, 2).text, "108") << "row 1, column 2: channel 8";
    EXPECT_EQ(SCapRawCell(four, 3, 2).text, "") << "channel 10 does not exist";
    EXPECT_EQ(SCapDifferCell(four, 0, 3).text, "4");
}

// The edit lookup takes the same column and row order as the cell functions and returns the index
// of the Ci entry. Column 2, row 3 of the four-row view is the Ci line of display row 1, so it
// yields slot 8.
TEST_F(SCapCellsTest, OnlyCiCellsThatShowAValueTakeAnEdit) {
    const SCapLayout four{4, 10, 0, false};  // L = 3
    EXPECT_EQ(SCapCiEntryAt(four, 1, 1, 1), 0);
    EXPECT_EQ(SCapCiEntryAt(four, 1, 2, 3), 8);
    EXPECT_EQ(SCapCiEntryAt(four, 1, 2, 2), std::nullopt) << "a raw value cell";
    EXPECT_EQ(SCapCiEntryAt(four, 1, 3, 3), std::nullopt) << "channel 10 does not exist";
    EXPECT_EQ(SCapCiEntryAt(four, 2, 3, 1), std::nullopt) << "Ci mode 2: the last column shows no Ci";
    EXPECT_EQ(SCapRawCell(Data(four), 3, 1).text, "44");
    // The drawing code reads the Ci mode from the settings, while SCapCiEntryAt gets it as an
    // argument. Both must blank the same last column, otherwise an edit could land on a cell that
    // shows nothing.
    settings.ciMode = 2;
    EXPECT_EQ(SCapRawCell(Data(four), 3, 1).text, "");
    EXPECT_EQ(SCapCiEntryAt({2, 3, 2, false}, 1, 2, 6), 4) << "the second key's Ci";

    // The text is read up to the first character that is not a digit, after leading blanks, and
    // the result is clamped to 0 to 255. Text without a leading number counts as 0 and is not
    // refused.
    const struct {
        const char* text;
        std::uint8_t value;
    } typed[] = {{"300", 255}, {"255", 255}, {"17", 17}, {"-1", 0}, {"", 0}, {"abc", 0}, {" 12x", 12}};
    for (const auto& t : typed) {
        EXPECT_EQ(SCapCiFromText(t.text), t.value) << '"' << t.text << '"';
    }
}

TEST(SCapRegistersTest, ChoicesWriteTheVariantsRegisters) {
    using W = std::vector<SCapRegWrite>;
    // On KR4x01 one Cf choice spreads over a register for every two channels: 18 channels need
    // nine, 0x11 to 0x19, each getting the same value. KR4x04 needs a single write.
    W cf0;
    for (std::uint8_t r = 0x11; r <= 0x19; ++r) {
        cf0.push_back({r, false, 5});
    }
    // Some settings write the entry's index and others the number it displays: entry 5 of the scan
    // times writes 5 for "256", but entry 0 of K1 writes 21. An entry outside the list gives an
    // empty vector, so nothing reaches the chip.
    const struct {
        const char* name;
        W writes;
        W expected;
    } cases[] = {
        {"Cf entry 5, KR4x01, 18 channels", SCapSettingWrites(0, SCapSetting::Cf, 5, 18), cf0},
        {"Cf entry 5, KR4x04", SCapSettingWrites(1, SCapSetting::Cf, 5, 18), {{0x5A, true, 5}}},
        {"K1 \"21\" writes the number", SCapSettingWrites(0, SCapSetting::K1, 0, 18), {{0xAB, false, 21}}},
        {"K2 \"9\" on KR4x04", SCapSettingWrites(1, SCapSetting::K2, 0, 18), {{0x10, true, 9}}},
        {"Cs for keys: second pair always",
         SCapSettingWrites(0, SCapSetting::CsKeys, 30, 18),
         {{0x0E, true, 30}}},
        {"scan times \"256\"", SCapSettingWrites(1, SCapSetting::ScanTimes, 5, 18), {{0x0C, true, 5}}},
        {"VDD5 of KR4x01", SCapSettingWrites(0, SCapSetting::Vdd5, 7, 18), {{0x0D, false, 7}}},
        {"no entry 8 in KR4x01's VDD5", SCapSettingWrites(0, SCapSetting::Vdd5, 8, 18), {}},
        {"the hidden lists have no entries", SCapSettingWrites(0, SCapSetting::GlobalOffset, 0, 18), {}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.writes, k.expected) << k.name;
    }
    // An edited Ci of a KR4x04 goes where its trims are read, never into the channel-number table.
    EXPECT_EQ(SCapCiWrite(1, 2, 9), (SCapRegWrite{0x13, true, 9}));
    EXPECT_EQ(SCapCiWrite(0, 2, 9), (SCapRegWrite{0x37, false, 9}));
    EXPECT_NE(SCapCiWrite(1, 2, 9).reg, SCapChannelNumberRegister(1, 2));
}

// Reading back has to invert the writes. K2 of KR4x01 lists 21 to 32, so a read of 32 selects
// index 32 - 21 = 11, and 33 selects nothing.
TEST(SCapRegistersTest, ListsAndReadsFollowTheVariant) {
    EXPECT_EQ(SCapListEntries(0, SCapSetting::ScanTimes), (std::vector<std::string>{"8", "16", "32", "64"}));
    EXPECT_EQ(SCapListEntries(1, SCapSetting::ScanTimes).back(), "256");
    EXPECT_EQ(SCapListEntries(0, SCapSetting::K2).front(), "21");
    EXPECT_EQ(SCapListEntries(0, SCapSetting::K2).back(), "32");
    EXPECT_EQ(SCapListEntries(0, SCapSetting::K2)[SCapListStart(0, SCapSetting::K2)], "22");
    EXPECT_EQ(SCapListEntries(1, SCapSetting::K1).front(), "7");
    EXPECT_EQ(SCapListEntries(1, SCapSetting::Vdd5).size(), 16u);
    EXPECT_EQ(SCapListEntries(0, SCapSetting::Cf)[SCapListStart(0, SCapSetting::Cf)], "11");

    // The pairs probe both sides of a list's end. VDD5 value 8 has an entry in the 16 of variant 1
    // but none in variant 0, whose last index is 7. No index means that the value read has no
    // matching entry.
    const struct {
        int variant;
        SCapField field;
        std::uint8_t value;
        std::optional<int> index;
    } reads[] = {
        {0, SCapField::K1, 21, 0},
        {0, SCapField::K1, 20, std::nullopt},
        {1, SCapField::K1, 7, 0},
        {0, SCapField::K2, 32, 11},
        {0, SCapField::K2, 33, std::nullopt},
        {0, SCapField::Cf, 15, 15},
        {0, SCapField::Cf, 16, std::nullopt},
        {0, SCapField::Vdd5, 8, std::nullopt},
        {1, SCapField::Vdd5, 8, 8},
        {0, SCapField::Channels, 64, 64},
        {0, SCapField::Channels, 65, std::nullopt},
    };
    for (const auto& r : reads) {
        // The value is widened to int for the message because a std::uint8_t would be streamed as
        // a character.
        EXPECT_EQ(SCapListIndexOfRead(r.variant, r.field, r.value), r.index)
            << "variant " << r.variant << " field " << static_cast<int>(r.field) << " value " << int{r.value};
    }
    EXPECT_EQ(SCapFwConfigReads(0).size(), 7u);
    EXPECT_EQ(SCapFwConfigReads(1)[1].reg, 0x0B);
}

TEST(SCapRecordFileTest, ALineIsEachValueAndABlankThenCrLf) {
    // The values cover a negative number, zero and 65535, which would come out as -1 if it were
    // narrowed to 16 signed bits.
    const std::vector<std::int32_t> values{8012, -3, 0, 65535};
    EXPECT_EQ(SCapRecordLine(values), "8012 -3 0 65535 \r\n");
    // With no values there is no blank either, only the line end.
    EXPECT_EQ(SCapRecordLine({}), "\r\n");
}

}  // namespace
