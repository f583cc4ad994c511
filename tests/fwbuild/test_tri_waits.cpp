// The wait lines after written bytes: which bytes get one, how long, and what it says.

#include <gtest/gtest.h>

#include "TriTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr TriDirection W = TriDirection::Write;
constexpr TriDirection R = TriDirection::Read;
constexpr TriMode Boot = TriMode::BootLoad;
constexpr TriMode App = TriMode::App;

// A row gives the full set of waits for one conversion, so a byte that neither field covers must
// have no wait at all.
struct WaitRow {
    const char* name;
    TriCase tri;
    std::size_t size;
    // Indexes start at 0 and count the bytes in the file, padding included: the 129-byte KR3854
    // App image is padded to 130, so its last wait follows byte 129.
    std::map<std::uint32_t, std::string> special;  // byte index -> the wait after it
    std::string other;                             // the wait after every other byte; empty: none
};

// The texts are compared exactly, spaces included, and each must also be a key of kWaitCycles.
// Note that the KR4701 text has no space at its end.
const std::vector<WaitRow> kWaits = {
    {"KR3704_256",
     {TriChip::KR3704, W, App},
     256,
     {{127, " delay 30us "}, {255, " delay 30us "}},
     " delay 5.8us "},
    {"KR3704_read_256", {TriChip::KR3704, R, App}, 256, {}, ""},
    {"KR3404_boot_3", {TriChip::KR3404, W, Boot}, 3, {{0, " delay 12.6us "}}, " delay 9us "},
    {"KR3404_boot_256", {TriChip::KR3404, W, Boot}, 256, {{0, " delay 12.6us "}}, " delay 9us "},
    {"KR3404_app_256",
     {TriChip::KR3404, W, App},
     256,
     {{127, " delay 53us "}, {255, " delay 53us "}},
     " delay 12.6us "},
    {"KR3404_app_read_256", {TriChip::KR3404, R, App}, 256, {}, ""},
    {"KR3854_boot_128", {TriChip::KR3854, W, Boot}, 128, {{127, " delay 53.3us "}}, ""},
    {"KR3854_app_128", {TriChip::KR3854, W, App}, 128, {{127, " delay 50us "}}, ""},
    {"KR3854_app_129_padded_to_130",
     {TriChip::KR3854, W, App},
     129,
     {{127, " delay 50us "}, {129, " delay 50us "}},
     ""},
    {"KR3854_boot_256",
     {TriChip::KR3854, W, Boot},
     256,
     {{127, " delay 53.3us "}, {255, " delay 53.3us "}},
     ""},
    {"KR3854_boot_1_padded_to_2", {TriChip::KR3854, W, Boot}, 1, {{1, " delay 53.3us "}}, ""},
    {"KR3854_read_129", {TriChip::KR3854, R, Boot}, 129, {}, ""},
    {"KR4701_app_5", {TriChip::KR4701, W, App}, 5, {}, " delay 100us"},
    {"KR4701_boot_129", {TriChip::KR4701, W, Boot}, 129, {}, " delay 100us"},
    {"KR4701_read_5", {TriChip::KR4701, R, App}, 5, {}, ""},
};

// A wait's cycles (100 ns each) as its comment states them.
const std::map<std::string, std::int32_t> kWaitCycles = {
    {" delay 5.8us ", 58}, {" delay 9us ", 90},   {" delay 12.6us ", 126}, {" delay 30us ", 300},
    {" delay 50us ", 500}, {" delay 53us ", 530}, {" delay 53.3us ", 533}, {" delay 100us", 1000},
};

class TriWaits : public testing::TestWithParam<WaitRow> {};

// Builds the expected waits from the row and the found ones from the checker, both keyed by byte
// index, then compares the two maps whole.
TEST_P(TriWaits, WaitFollowsTheBytesItShould) {
    const WaitRow& row = GetParam();
    TriStreamChecker checker = MakeChecker(row.tri);
    ASSERT_EQ(ConvertTri(MakeJob(row.tri, TestImage(row.size)), checker).outcome, TriOutcome::Completed);
    checker.Finish();
    ASSERT_TRUE(checker.Problems().empty()) << checker.Problems().front();

    std::map<std::uint32_t, std::string> expected;
    // Runs over the decoded bytes, not row.size, so that a padding byte can have a wait too.
    for (std::uint32_t i = 0; i < checker.Bytes().size(); ++i) {
        // A special entry takes precedence over the general wait: KR3404_boot_3 expects 12.6 us
        // after byte 0, then 9 us after bytes 1 and 2.
        if (const auto special = row.special.find(i); special != row.special.end()) {
            expected[i] = special->second;
        } else if (!row.other.empty()) {
            expected[i] = row.other;
        }
    }
    std::map<std::uint32_t, std::string> found;
    for (const auto& wait : checker.Waits()) {
        // emplace keeps the first entry and reports a second one for the same byte, which the map
        // comparison alone would not show.
        EXPECT_TRUE(found.emplace(wait.afterByte, wait.comment).second)
            << "two waits after byte " << wait.afterByte;
        // Stops here on an unlisted text, because at() below would throw.
        ASSERT_TRUE(kWaitCycles.contains(wait.comment)) << wait.comment;
        EXPECT_EQ(wait.cycles, kWaitCycles.at(wait.comment)) << wait.comment;
    }
    // Fails on a missing wait, an extra one or a wrong text.
    EXPECT_EQ(found, expected);
}

// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, TriWaits, testing::ValuesIn(kWaits),
                         [](const auto& p) { return std::string(p.param.name); });

// The 28 lines are the 27 of a written KR3704 byte group plus one wait line. 256 bytes cover both
// wait lengths, since bytes 127 and 255 take the longer one.
TEST(TriWaits, Kr3704WrittenByteTakes28Lines) {
    const TriCase tri{TriChip::KR3704, W, App};
    TriStreamChecker checker = MakeChecker(tri);
    ASSERT_EQ(ConvertTri(MakeJob(tri, TestImage(256)), checker).outcome, TriOutcome::Completed);
    checker.Finish();
    // Without this check an empty list would pass the loop below.
    ASSERT_EQ(checker.LinesPerByte().size(), 256U);
    for (std::uint16_t lines : checker.LinesPerByte()) {
        EXPECT_EQ(lines, 28);
    }
}

// Nothing carries over from one conversion to the next: a second conversion of the same image
// gives the same bytes (the KR3404 boot loader's first byte keeps its longer wait).
class TriRepeat : public testing::TestWithParam<TriCase> {};

TEST_P(TriRepeat, SecondConversionIsByteIdentical) {
    // Three bytes are enough to have a first byte and later ones, whose waits differ in the KR3404
    // boot loader.
    const std::vector<std::uint8_t> image = TestImage(3);
    StringSink first;
    StringSink second;
    // Both outcomes are checked first, as two failed conversions could also leave equal texts.
    ASSERT_EQ(ConvertTri(MakeJob(GetParam(), image), first).outcome, TriOutcome::Completed);
    ASSERT_EQ(ConvertTri(MakeJob(GetParam(), image), second).outcome, TriOutcome::Completed);
    EXPECT_EQ(first.text, second.text);
}

INSTANTIATE_TEST_SUITE_P(AllChips, TriRepeat, testing::ValuesIn(AllTriCases()),
                         [](const auto& p) { return TriCaseName(p.param); });

}  // namespace
