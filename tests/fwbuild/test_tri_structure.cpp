// Whole vector files of every chip, direction and mode, from one byte to the largest image, read
// back by the checker: counters continue line by line within each section, the sections start and end
// where the chips' numbering says, and the clocked bits decode to the length and the image.

#include <gtest/gtest.h>

#include "TriTestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace {

constexpr TriDirection W = TriDirection::Write;
constexpr TriDirection R = TriDirection::Read;
constexpr TriMode Boot = TriMode::BootLoad;
constexpr TriMode App = TriMode::App;

struct ShapeRow {
    TriCase tri;
    TriCounters lengthStart;  // counters before the length field
    TriCounters lengthEnd;    // after its last line
    TriCounters dataStart;    // before the data section
    std::int32_t groupLines;  // a byte group without its wait line
    std::int32_t groupCycles;
};

// The start values and spans of each chip's numbering. KR3704's written data section starts 22 cycles
// and 3 lines below where its length field ends; the read data sections go on from the slave template.
const std::vector<ShapeRow> kShapes = {
    {{TriChip::KR3704, W, App}, {256137, 255}, {256511, 306}, {256489, 303}, 27, 198},
    {{TriChip::KR3704, R, App}, {1280, 119}, {1654, 170}, {1912, 199}, 29, 199},
    {{TriChip::KR3404, W, Boot}, {259533, 1154}, {259807, 1212}, {259807, 1212}, 29, 137},
    {{TriChip::KR3404, W, App}, {256653, 674}, {256927, 732}, {256927, 732}, 29, 137},
    {{TriChip::KR3404, R, Boot}, {3379, 209}, {3654, 267}, {3838, 297}, 28, 154},
    {{TriChip::KR3404, R, App}, {3379, 209}, {3653, 267}, {3838, 301}, 28, 154},
    {{TriChip::KR3854, W, Boot}, {258093, 888}, {258367, 945}, {258367, 945}, 28, 137},
    {{TriChip::KR3854, W, App}, {258061, 657}, {258335, 713}, {258335, 713}, 28, 137},
    {{TriChip::KR3854, R, Boot}, {3379, 202}, {3652, 260}, {3836, 291}, 29, 154},
    {{TriChip::KR3854, R, App}, {4787, 202}, {5062, 259}, {5236, 285}, 29, 154},
    {{TriChip::KR4701, W, Boot}, {10901, 673}, {11297, 727}, {11297, 727}, 27, 198},
    {{TriChip::KR4701, W, App}, {10901, 673}, {11297, 727}, {11297, 727}, 27, 198},
    {{TriChip::KR4701, R, Boot}, {6702, 202}, {7098, 257}, {7524, 287}, 29, 199},
    {{TriChip::KR4701, R, App}, {6702, 202}, {7098, 257}, {7524, 287}, 29, 199},
};

// Every row at every size; KR3704 up to its largest image (beyond it, see the refusals).
struct StructureCase {
    ShapeRow row;
    std::size_t size;
};

std::vector<StructureCase> StructureCases() {
    std::vector<StructureCase> cases;
    for (const ShapeRow& row : kShapes) {
        for (std::size_t size : {1, 2, 127, 128, 129, 256, 32768, 65536}) {
            if (row.tri.chip != TriChip::KR3704 || size <= 32768) {
                cases.push_back({row, size});
            }
        }
    }
    return cases;
}

class TriStructure : public testing::TestWithParam<StructureCase> {};

TEST_P(TriStructure, FileReadsBackAsBuilt) {
    const auto& [row, size] = GetParam();
    const std::vector<std::uint8_t> image = TestImage(size);
    std::vector<std::uint8_t> groups = image;
    if (row.tri.chip == TriChip::KR3854 && row.tri.direction == W && size % 2 == 1) {
        groups.push_back(0xFF);
    }

    TriStreamChecker checker = MakeChecker(row.tri);
    const TriResult result = ConvertTri(MakeJob(row.tri, image), checker);
    checker.Finish();

    ASSERT_EQ(result.outcome, TriOutcome::Completed) << result.message.text;
    ASSERT_TRUE(checker.Problems().empty()) << checker.Problems().front();

    EXPECT_EQ(checker.LengthField().start, row.lengthStart);
    EXPECT_EQ(checker.LengthField().end, row.lengthEnd);
    EXPECT_EQ(checker.LengthBits(), row.tri.chip == TriChip::KR3704 ? 15 : 16);
    EXPECT_EQ(checker.LengthValue(), groups.size() - 1);
    EXPECT_EQ(checker.DataSection().start, row.dataStart);
    EXPECT_TRUE(checker.Bytes() == groups) << "the data bits do not decode to the image";

    // Each byte group has its lines, plus its wait line where one follows it.
    std::set<std::uint32_t> waitAfter;
    std::int64_t waitCycles = 0;
    for (const auto& wait : checker.Waits()) {
        waitAfter.insert(wait.afterByte);
        waitCycles += wait.cycles;
    }
    ASSERT_EQ(checker.LinesPerByte().size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ASSERT_EQ(checker.LinesPerByte()[i], row.groupLines + (waitAfter.contains(i) ? 1 : 0))
            << "byte " << i;
    }
    const auto n = static_cast<std::int64_t>(groups.size());
    const TriCounters end{static_cast<std::int32_t>(row.dataStart.cycle + n * row.groupCycles + waitCycles),
                          static_cast<std::int32_t>(row.dataStart.line + n * row.groupLines +
                                                    static_cast<std::int64_t>(checker.Waits().size()))};
    EXPECT_EQ(checker.DataSection().end, end);
    EXPECT_EQ(result.counters, end);
    EXPECT_EQ(result.byteGroups, groups.size());

    // Only the read length field ends its last line, so the slave template starts on a line of
    // its own; the written length field runs straight into the data section.
    if (row.tri.direction == R) {
        EXPECT_TRUE(checker.Waits().empty());
        ASSERT_EQ(checker.LinesEndingInCrlf().size(), 1U);
        EXPECT_EQ(checker.LinesEndingInCrlf().front(), checker.LengthField().lastLine);
    } else {
        EXPECT_TRUE(checker.LinesEndingInCrlf().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AllChips, TriStructure, testing::ValuesIn(StructureCases()), [](const auto& p) {
    return TriCaseName(p.param.row.tri) + "_" + std::to_string(p.param.size);
});

// The counters after the last line of the largest image each chip takes, from a sink that keeps
// nothing: the data section's start plus every byte group and wait.
struct FinalRow {
    TriCase tri;
    std::size_t size;
    TriCounters end;
};

const std::vector<FinalRow> kFinal = {
    // 32,768 bytes: 256 cycles a byte, 242 more after every 128th; 28 lines a byte.
    {{TriChip::KR3704, W, App}, 32768, {8707049, 917807}},
    {{TriChip::KR3704, R, App}, 32768, {6522744, 950471}},
    // 137 cycles a byte; BootLoad waits 12.6 us once then 9 us, App 53 us every 128th else 12.6 us.
    {{TriChip::KR3404, W, Boot}, 65536, {15136515, 1967292}},
    {{TriChip::KR3404, W, App}, 65536, {17699743, 1966812}},
    {{TriChip::KR3404, R, Boot}, 65536, {10096382, 1835305}},
    {{TriChip::KR3404, R, App}, 65536, {10096382, 1835309}},
    // 137 cycles and 28 lines a byte, and 512 waits.
    {{TriChip::KR3854, W, Boot}, 65536, {9509695, 1836465}},
    {{TriChip::KR3854, W, App}, 65536, {9492767, 1836233}},
    {{TriChip::KR3854, R, Boot}, 65536, {10096380, 1900835}},
    {{TriChip::KR3854, R, App}, 65536, {10097780, 1900829}},
    // 1198 cycles and 28 lines every written byte; 199 and 29 every read one.
    {{TriChip::KR4701, W, App}, 65536, {78523425, 1835735}},
    {{TriChip::KR4701, R, Boot}, 65536, {13049188, 1900831}},
};

class TriFinalCounters : public testing::TestWithParam<FinalRow> {};

TEST_P(TriFinalCounters, LargestImageEndsAtItsCounters) {
    const FinalRow& row = GetParam();
    CountingSink sink;
    const TriResult result = ConvertTri(MakeJob(row.tri, TestImage(row.size)), sink);
    ASSERT_EQ(result.outcome, TriOutcome::Completed);
    EXPECT_EQ(result.counters, row.end);
    EXPECT_EQ(result.byteGroups, row.size);
    RecordProperty("file_bytes", std::to_string(sink.Bytes()));
    std::printf("%s: %llu bytes\n", TriCaseName(row.tri).c_str(),
                static_cast<unsigned long long>(sink.Bytes()));
}

INSTANTIATE_TEST_SUITE_P(Chips, TriFinalCounters, testing::ValuesIn(kFinal),
                         [](const auto& p) { return TriCaseName(p.param.tri); });

}  // namespace
