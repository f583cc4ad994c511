// Chip type and operation selection: the code Start posts for every choice, whether it loads the
// file, and how each choice sets the four option boxes (with the cells that keep a box as it was).

#include "tools/ChipSelection.h"
#include "tools/OptionBoxes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tables of expected values drive most of these tests. Loops walk the code rows and the box rows,
// call the lookup or an Apply function for each row and compare the outcome exactly. The boxes
// make a round trip: a short text is parsed into an OptionBoxes, changed in place and printed
// back, so a mismatch shows all four boxes at once. The last two tests apply several changes in
// sequence, because a kept box makes the outcome depend on what came before.
struct CodeRow {
    int ic;
    int op;
    const char* text;
    unsigned code;
    bool loadsFile;
};

// Every row of the chip-type and operation table.
const CodeRow kCodeRows[] = {
    {0, 0, "Download", 51025, true},    {0, 1, "Update", 51026, true},
    {1, 0, "Download", 51027, true},    {1, 1, "Upgrade", 51028, true},
    {1, 2, "OTP_Write", 51045, true},   {1, 3, "OTP_Read", 51046, false},
    {2, 0, "Download", 51029, true},    {2, 1, "Read flash", 51031, false},
    {2, 2, "Upgrade", 51042, true},     {3, 0, "Write flash", 51052, true},
    {3, 1, "Read flash", 51036, false}, {3, 2, "Upgrade", 51053, true},
    {4, 0, "Write flash", 51054, true}, {4, 1, "Read Flash", 51036, false},
    {4, 2, "Write PRAM", 51033, true},  {4, 3, "Upgrade", 51058, true},
    {5, 0, "DownLoad", 51039, true},    {5, 1, "OTPWrite", 51040, true},
    {5, 2, "OTPRead", 51041, false},    {5, 3, "Upgrade", 51043, true},
    {6, 0, "Upgrade", 51044, true},     {7, 0, "Write PRAM", 51033, true},
    {7, 1, "Read PRAM", 51034, false},  {7, 2, "Write flash", 51047, true},
    {7, 3, "Read flash", 51036, false}, {7, 4, "Upgrade", 51051, true},
    {8, 0, "Download", 51048, true},    {8, 1, "Upgrade", 51049, true},
    {8, 2, "ReadFlash", 51050, false},  {8, 3, "Write PRAM", 51033, true},
    {8, 4, "Read PRAM", 51034, false},  {9, 0, "Write flash", 51055, true},
    {9, 1, "Read flash", 51056, false},
};

TEST(ChipSelection, EveryChoiceGivesItsCodeAndSaysWhetherTheFileIsLoaded) {
    for (const CodeRow& row : kCodeRows) {
        SCOPED_TRACE(std::to_string(row.ic) + "/" + std::to_string(row.op));
        const auto choice = LookUpOperation(row.ic, row.op);
        // An ASSERT, since the lines below dereference the optional; a missing pair ends the test
        // here and the remaining rows are not tried.
        ASSERT_TRUE(choice.has_value());
        // The comparison is case-sensitive: 3/1 reads "Read flash" but 4/1 reads "Read Flash".
        // Codes are not unique, as 51036 serves 3/1, 4/1 and 7/3.
        EXPECT_STREQ(choice->text, row.text);
        EXPECT_EQ(static_cast<unsigned>(choice->code), row.code);
        EXPECT_EQ(choice->loadsFile, row.loadsFile);
    }
    // The lists hold exactly the table's rows, in its order.
    std::size_t rows = 0;
    for (int ic = 0; ic < kChipTypeCount; ++ic) {
        rows += ChipOperations(ic).size();
    }
    // The loop over the rows only proves that none is missing; the equal total rules out extra
    // entries in the lists.
    EXPECT_EQ(rows, std::size(kCodeRows));
    EXPECT_EQ(ChipOperations(8).size(), 5u) << "the KR4x01 list has five entries";
}

TEST(ChipSelection, APairOutsideTheTablePostsNothing) {
    // {0, 2}, {6, 1} and {9, 2} lie one past the end of their chip type's list, and {10, 0} one
    // past the last chip type. The -1 pairs cover negative indexes.
    const std::pair<int, int> pairs[] = {{-1, 0}, {0, -1}, {0, 2}, {6, 1}, {9, 2}, {10, 0}, {-1, -1}};
    for (const auto& [ic, op] : pairs) {
        EXPECT_FALSE(LookUpOperation(ic, op).has_value()) << ic << "/" << op;
    }
    EXPECT_TRUE(ChipOperations(10).empty());
}

TEST(ChipSelection, TheChipTypeListInItsOrder) {
    const std::vector<std::string> expected{"KR3x05", "KR3x07",  "KR3x04 (x < 5)",       "KR3x54", "KR4x04",
                                            "KR3x57", "NUC_MCU", "KR3404 | 3304 | 3154", "KR4x01", "KR3674"};
    std::vector<std::string> texts;
    for (const char* t : ChipTypeTexts()) {
        // Copied into std::string so that the vectors compare characters, not pointers. The
        // position in this list is the ic number of the tables: "KR4x01" stands at index 8.
        texts.emplace_back(t);
    }
    EXPECT_EQ(texts, expected);
}

// ---- Option boxes ------------------------------------------------------------------------------
// Four boxes written "Encryption Main Old PowerOn", each as enabled '+' or disabled '-', then
// checked 'x' or clear '.'.

OptionBoxes boxesOf(const std::string& text) {
    // Each cell takes two characters plus a space, hence the starts 0, 3, 6 and 9. A character
    // other than '+' or 'x' reads as disabled or clear.
    const auto box = [&](std::size_t at) { return OptionBox{text[at] == '+', text[at + 1] == 'x'}; };
    return {box(0), box(3), box(6), box(9)};
}

std::string textOf(const OptionBoxes& b) {
    std::string out;
    for (const OptionBox& box : {b.encryption, b.mainMemory, b.oldProtocol, b.powerOnBoot}) {
        if (!out.empty()) {
            out += ' ';
        }
        out += box.enabled ? '+' : '-';
        out += box.checked ? 'x' : '.';
    }
    return out;
}

const std::string kAllOn = "+x +x +x +x";
const std::string kAllOff = "-. -. -. -.";

// The same change is applied from both starts, which are opposite in every flag. A flag equal in
// both columns was therefore set by the change, and one that differs was kept: "-x" against "-."
// means the box was disabled and its check mark left alone.
struct BoxRow {
    int ic;
    int op;  // -1: the chip-type change
    const char* fromAllOn;
    const char* fromAllOff;
};

// IC 10 is past the last chip type, and its row expects no change at all.
const BoxRow kChipTypeRows[] = {
    {0, -1, "-. -. +x -.", "-. -. -. -."},  {1, -1, "+x -. -. -x", "+x -. -. -."},
    {2, -1, "-. +x -. -x", "-. +x -. -."},  {3, -1, "-x +x +. -x", "-. +x +. -."},
    {4, -1, "-x +x +. -x", "-. +x +. -."},  {5, -1, "+. -. -x -x", "+. -. -x -x"},
    {6, -1, "-. -x -. -.", "-. -x -. -."},  {7, -1, "+. -. +. -.", "+. -. +. -."},
    {8, -1, "+x +x +. -x", "-. +x +. -."},  {9, -1, "-x +x +. -x", "-. +x +. -."},
    {10, -1, "+x +x +x +x", "-. -. -. -."},
};

TEST(OptionBoxesTable, AChipTypeChangeSetsWhatItsRowNamesAndKeepsTheRest) {
    for (const BoxRow& row : kChipTypeRows) {
        SCOPED_TRACE("IC " + std::to_string(row.ic));
        OptionBoxes on = boxesOf(kAllOn);
        ApplyChipTypeChange(row.ic, on);
        EXPECT_EQ(textOf(on), row.fromAllOn);
        OptionBoxes off = boxesOf(kAllOff);
        ApplyChipTypeChange(row.ic, off);
        EXPECT_EQ(textOf(off), row.fromAllOff);
    }
}

// The two flags of one box can be treated differently: for 2/0, Encryption goes from "+x" to "+."
// and stays at "-.", so its enabled state is kept while its check mark is cleared.
const BoxRow kOperationRows[] = {
    {0, 0, "-. -. +x -x", "-. -. -. -."}, {0, 1, "-. -. +x +.", "-. -. +x +."},
    {1, 0, "+x -. -. -x", "+x -. -. -."}, {1, 1, "-. -. +. +.", "-. -. +. +."},
    {1, 2, "-. -. -. -x", "-. -. -. -."}, {1, 3, "-. -. -. -x", "-. -. -. -."},
    {2, 0, "+. +x -. -x", "-. +x -. -."}, {2, 1, "-. +x -. -x", "-. +x -. -."},
    {2, 2, "-. -x -. -.", "-. -x -. -."}, {3, 0, "-x +x +. +x", "-. +x +. -."},
    {3, 1, "-x +x +. +x", "-. +x +. -."}, {3, 2, "-x -. +x +x", "-. -. -. -."},
    {4, 0, "-x +x +x +x", "-. +x -. -."}, {4, 1, "-x +x +x +x", "-. +x -. -."},
    {4, 2, "+. -. +x +x", "+. -. -. -."}, {4, 3, "-x -. +x +x", "-. -. -. -."},
    {5, 0, "+. -. -x -x", "+. -. -x -x"}, {5, 1, "+. -. -x -x", "+. -. -x -x"},
    {5, 2, "-. -. -x -x", "-. -. -x -x"}, {5, 3, "+. -. -x -.", "+. -. -x -."},
    {6, 0, "+x +x +x +x", "-. -. -. -."}, {7, 0, "+. -. -. -x", "+. -. -. -."},
    {7, 1, "-. -. -. -x", "-. -. -. -."}, {7, 2, "+. +x +. -x", "+. +x +. -."},
    {7, 3, "-. +x +. -x", "-. +x +. -."}, {7, 4, "-. -. -. -x", "-. -. -. -."},
    {8, 0, "-x +x +. +x", "-. +x +. -."}, {8, 1, "-x -. +x +x", "-. -. -. -."},
    {8, 2, "-x +x +. +x", "-. +x +. -."}, {8, 3, "+. -. +x +x", "+. -. -. -."},
    {8, 4, "-x -. +x +x", "-. -. -. -."}, {9, 0, "+x +x +x +x", "-. -. -. -."},
    {9, 1, "+x +x +x +x", "-. -. -. -."},
};

TEST(OptionBoxesTable, AnOperationChangeSetsWhatItsRowNamesAndKeepsTheRest) {
    for (const BoxRow& row : kOperationRows) {
        SCOPED_TRACE("IC " + std::to_string(row.ic) + " operation " + std::to_string(row.op));
        OptionBoxes on = boxesOf(kAllOn);
        ApplyOperationChange(row.ic, row.op, on);
        EXPECT_EQ(textOf(on), row.fromAllOn);
        OptionBoxes off = boxesOf(kAllOff);
        ApplyOperationChange(row.ic, row.op, off);
        EXPECT_EQ(textOf(off), row.fromAllOff);
    }
}

// Starting from all off, the chip-type row leaves Old at "-.", operation 1 sets it to "+x", and
// operation 0 keeps what it finds. Operation 0 applied straight to the cleared boxes would give
// "-." instead.
TEST(OptionBoxesTable, UpdateThenDownloadKeepsOldProtocolEnabledAndChecked) {
    OptionBoxes boxes = boxesOf(kAllOff);
    ApplyChipTypeChange(0, boxes);
    ApplyOperationChange(0, 1, boxes);
    ApplyOperationChange(0, 0, boxes);
    EXPECT_EQ(boxes.oldProtocol, (OptionBox{true, true}));
}

// Selecting chip type 7 enables Old ("+."), while its operation 0 disables it ("-."). A chip-type
// change therefore cannot be replaced by applying the first operation's row.
TEST(OptionBoxesTable, TheChipTypesRowCanDifferFromItsFirstOperationsRow) {
    OptionBoxes boxes = boxesOf(kAllOff);
    ApplyChipTypeChange(7, boxes);
    EXPECT_TRUE(boxes.oldProtocol.enabled) << "after the chip-type change";
    ApplyOperationChange(7, 0, boxes);
    EXPECT_FALSE(boxes.oldProtocol.enabled) << "after choosing Write PRAM again";
}

}  // namespace
