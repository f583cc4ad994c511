// What the application page's lists and buttons and the catch dialog's entries mean: the limit and
// range boxes' tables and defaults, the data-mode write, the differ-maximum hold, and the checks of
// "Start Catching" in their order.

#include "rawdata/app/AppPageValues.h"
#include "rawdata/app/CatchEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace rawtest {
namespace {

using namespace rawdata;

// A list is three numbers, its first value, its step and its count, and SelectionValue must agree
// with them for each index. The step may be negative: RawHigh starts at 9500 and its entry 3 is
// 8000, so it goes down by 500 an entry.
TEST(AppPageValues, EveryListEntryReadsAsTheValueItsSelectionGives) {
    for (const LimitBox box :
         {LimitBox::RawHigh, LimitBox::RawLow, LimitBox::DifferHigh, LimitBox::DifferLow, LimitBox::Range}) {
        const LimitBoxList list = ListOf(box);
        for (int s = 0; s < list.count; ++s) {
            EXPECT_EQ(SelectionValue(box, s), list.first + s * list.step)
                << static_cast<int>(box) << " " << s;
        }
    }
    // The loop above checks only as many entries as the list claims, so an empty list would pass
    // it. The fixed counts close that gap.
    EXPECT_EQ(ListOf(LimitBox::RawHigh).count, 4) << "9500 to 8000";
    EXPECT_EQ(ListOf(LimitBox::RawLow).count, 3) << "7000 to 6000";
    EXPECT_EQ(ListOf(LimitBox::DifferHigh).count, 9) << "50 to 450";
    EXPECT_EQ(ListOf(LimitBox::DifferLow).count, 6) << "-200 to 50";
    EXPECT_EQ(ListOf(LimitBox::Range).count, 10) << "10% to 100%";
}

// A selection gives the list's value. Without one the text decides: an empty text gives the box's
// default, and other text is read as a leading number, so " -30x" gives -30 and "abc" gives 0. The
// Range default of 90 is not the first entry of its list, unlike the defaults of the other four
// boxes.
TEST(AppPageValues, ASelectionChangeTakesEachBoxsSelectionOrText) {
    const struct {
        LimitBox box;
        std::optional<int> selection;
        const char* text;
        std::int32_t value;
    } rows[] = {
        {LimitBox::RawHigh, 3, "8000", 8000},   {LimitBox::RawLow, 2, "6000", 6000},
        {LimitBox::RawHigh, {}, "8200", 8200},  {LimitBox::RawHigh, {}, "", 9500},
        {LimitBox::RawLow, {}, "", 7000},       {LimitBox::DifferHigh, {}, "", 50},
        {LimitBox::DifferLow, {}, "", -200},    {LimitBox::Range, {}, "", 90},
        {LimitBox::DifferLow, 0, "-200", -200}, {LimitBox::DifferLow, 5, "50", 50},
        {LimitBox::Range, 7, "80%", 80},        {LimitBox::Range, {}, "85%", 85},
        {LimitBox::RawHigh, {}, "abc", 0},      {LimitBox::DifferHigh, {}, " -30x", -30},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TakenValue(row.box, row.selection, row.text), row.value)
            << static_cast<int>(row.box) << " \"" << row.text << '"';
    }
}

// The two parsers treat bad text differently. A pair takes a non-numeric text as 0 and is dropped
// only when a side is empty, while a range without a leading number gives no value at all, so the
// caller has nothing to store.
TEST(AppPageValues, EditsStoreAPairOnlyWhenBothAreFilledAndARangeOnlyWhenItIsANumber) {
    EXPECT_EQ(EditedPair("8000", "6000")->high, 8000);
    EXPECT_EQ(EditedPair("8000", "6000")->low, 6000);
    EXPECT_EQ(EditedPair("x", "6000")->high, 0) << "a text that is no number gives 0";
    EXPECT_FALSE(EditedPair("", "6000"));
    EXPECT_FALSE(EditedPair("8000", ""));
    EXPECT_EQ(EditedRange("85"), 85);
    // A trailing percent sign is ignored, but a percent sign alone holds no digits and is refused
    // below.
    EXPECT_EQ(EditedRange("85%"), 85);
    EXPECT_EQ(EditedRange(" 100%"), 100);
    EXPECT_FALSE(EditedRange(""));
    EXPECT_FALSE(EditedRange("%"));
    EXPECT_FALSE(EditedRange("abc"));
}

// The caption is the only record of the current mode, and it is compared with case: "modified
// data" counts as not modified and writes 1. Protocol 0 uses register 9; protocols 1 and 6 use
// 0xEA.
TEST(AppPageValues, TheDataModeButtonWritesZeroFromModifiedAndOneOtherwise) {
    const struct {
        const char* caption;
        std::uint32_t protocol;
        std::uint8_t reg;
        std::uint8_t value;
        std::string next;
    } rows[] = {
        {"Modified Data", 0, 9, 0, "Unmodified Data"},    {"Unmodified Data", 0, 9, 1, "Modified Data"},
        {"modified data", 0, 9, 1, "Modified Data"},      {"Modified Data", 1, 0xEA, 0, "Unmodified Data"},
        {"Unmodified Data", 6, 0xEA, 1, "Modified Data"},
    };
    for (const auto& row : rows) {
        const DataModeWrite w = DataModeWriteFor(row.caption, row.protocol);
        EXPECT_EQ(w.reg, row.reg) << row.caption << " " << row.protocol;
        EXPECT_EQ(w.value, row.value) << row.caption;
        EXPECT_EQ(w.nextCaption, row.next) << row.caption;
    }
}

// The caption carries the state here too, so each returned nextCaption must be exactly the text
// that the next press is matched against.
TEST(AppPageValues, TheDifferMaxButtonSwitchesTheHold) {
    EXPECT_EQ(DifferMaxToggleFor("Differ Max").hold, 1u);
    EXPECT_STREQ(DifferMaxToggleFor("Differ Max").nextCaption, "Stop differ Max");
    EXPECT_EQ(DifferMaxToggleFor("Stop differ Max").hold, 0u);
    EXPECT_STREQ(DifferMaxToggleFor("Stop differ Max").nextCaption, "Differ Max");
    // The argument is an index into the list, not a number of frames: index 2 gives 300.
    EXPECT_EQ(RecordFramesOf(0), 100);
    EXPECT_EQ(RecordFramesOf(2), 300);
    EXPECT_EQ(RecordFramesOf(kRecordNumEntries - 1), 5000);
}

// The checks run in a fixed order: no option chosen, then the maximum, then the minimum. With both
// sides bad, as in (5, 0), only the maximum's message comes back. A chosen maximum must be above 0
// and a chosen minimum below 0, so text that reads as 0 is refused on either side.
TEST(CatchEntry, StartCatchingChecksInItsOrder) {
    const struct {
        const char* name;
        // Fields in order: minimum chosen, maximum chosen, minimum text, maximum text.
        CatchEntry entry;
        const char* refused;  // null: armed
        std::int32_t minimum;
        std::int32_t maximum;
    } rows[] = {
        {"nothing chosen", {false, false, "-50", "200"}, kCatchNoOption, 0, 0},
        {"minimum -50 alone", {true, false, "-50", ""}, nullptr, -50, 0},
        {"maximum 200 alone", {false, true, "", "200"}, nullptr, 0, 200},
        {"maximum \"abc\"", {false, true, "", "abc"}, kCatchMaximumRefused, 0, 0},
        {"maximum 0", {false, true, "", "0"}, kCatchMaximumRefused, 0, 0},
        {"minimum 0", {true, false, "0", ""}, kCatchMinimumRefused, 0, 0},
        {"minimum -1", {true, false, "-1", ""}, nullptr, -1, 0},
        {"minimum \"abc\"", {true, false, "abc", ""}, kCatchMinimumRefused, 0, 0},
        {"(-20, 0): the maximum message first", {true, true, "-20", "0"}, kCatchMaximumRefused, 0, 0},
        {"(5, 0): the maximum message first", {true, true, "5", "0"}, kCatchMaximumRefused, 0, 0},
        {"(5, 10): then the minimum", {true, true, "5", "10"}, kCatchMinimumRefused, 0, 0},
        {"an unchosen side passes as read", {false, true, "7", "300"}, nullptr, 7, 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto decision = DecideCatch(row.entry);
        if (row.refused != nullptr) {
            // The ASSERT has to come first, because std::get throws when the variant holds the
            // other alternative.
            ASSERT_TRUE(std::holds_alternative<CatchRefusal>(decision));
            EXPECT_STREQ(std::get<CatchRefusal>(decision).message, row.refused);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CatchRange>(decision));
        const auto& range = std::get<CatchRange>(decision);
        EXPECT_EQ(range.minimumCheck, row.entry.minimumCheck);
        EXPECT_EQ(range.maximumCheck, row.entry.maximumCheck);
        // The sign rule applies only to a chosen side. In the last row the unchosen minimum "7"
        // comes through as 7, though it would be refused if chosen, so users of the range must
        // look at the check flags first.
        EXPECT_EQ(range.minimum, row.minimum);
        EXPECT_EQ(range.maximum, row.maximum);
    }
}

}  // namespace
}  // namespace rawtest
