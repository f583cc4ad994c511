// Single lines of vector files, written out in full: the first and last lines of the length
// field, the first line of the data section, and lines whose REM numbers follow from the counters.

#include <gtest/gtest.h>

#include "TriLineText.h"
#include "TriTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Converts the one-byte image 0xA5 for chosen chips, directions and modes and compares single
// lines of the resulting vector text with lines written out beforehand. A table row names the
// conversion, says which line to pick and gives that line in full. The text first goes through a
// checker, which must find no problem before the lines it noted at the ends of the length field
// and at the start of the data are compared. Other lines are looked up in the raw text by their
// line counter. A second suite reads the data pin down the eight setup lines of a read and spells
// the byte from it.
enum class Which { LengthFirst, LengthLast, DataFirst, AtItsLine };

struct AnchorRow {
    const char* name;
    TriCase tri;
    Which which;
    // The whole line as compared, line ends included. Rows checked through the checker may end in
    // CR LF where the comment carries one, but an AtItsLine row must not, because GeneratedLines
    // cuts the line before it.
    std::string line;
};

constexpr TriChip KR3704 = TriChip::KR3704;
constexpr TriChip KR3404 = TriChip::KR3404;
constexpr TriChip KR3854 = TriChip::KR3854;
constexpr TriChip KR4701 = TriChip::KR4701;
constexpr TriDirection W = TriDirection::Write;
constexpr TriDirection R = TriDirection::Read;
constexpr TriMode Boot = TriMode::BootLoad;
constexpr TriMode App = TriMode::App;

// Every row converts the image {0xA5} (a KR3854 write pads it to {0xA5, 0xFF}).
const std::vector<AnchorRow> kAnchors = {
    {"KR3704_write_first",
     {KR3704, W, App},
     Which::LengthFirst,
     TriLineOf(KR3704, 2, '0', '0', 256139, 256, "   flash_end_address[14] ")},
    {"KR3704_write_length_end",
     {KR3704, W, App},
     Which::LengthLast,
     TriLineOf(KR3704, 10, '0', 'L', 256511, 306, "   |")},
    {"KR3704_write_data_first",
     {KR3704, W, App},
     Which::DataFirst,
     TriLineOf(KR3704, 2, '0', '1', 256491, 304, " data0[7]")},
    {
        "KR3704_write_wait",
        {KR3704, W, App},
        Which::AtItsLine,
        TriLineOf(KR3704, 58, '0', 'H', 256489 + 256, 303 + 28, " delay 5.8us "),
    },
    {"KR3704_read_first",
     {KR3704, R, App},
     Which::LengthFirst,
     TriLineOf(KR3704, 2, '0', '0', 1282, 120, "   flash_end_address[14] ")},
    {"KR3704_read_length_end",
     {KR3704, R, App},
     Which::LengthLast,
     TriLineOf(KR3704, 10, '0', 'L', 1654, 170, "   | \r\n")},
    {
        "KR3704_read_bit0_clock_low",
        {KR3704, R, App},
        Which::AtItsLine,
        TriLineOf(KR3704, 10, '0', '0', 1632, 167, "   |"),
    },
    {"KR3704_read_data_first",
     {KR3704, R, App},
     Which::DataFirst,
     TriLineOf(KR3704, 1, '0', 'H', 1913, 200, " data0[7]")},
    {
        "KR3704_read_tester_ack",
        {KR3704, R, App},
        Which::AtItsLine,
        TriLineOf(KR3704, 1, '0', 'X', 1912 + 177, 199 + 25, " ack "),
    },

    {"KR3404_app_write_first",
     {KR3404, W, App},
     Which::LengthFirst,
     TriLineOf(KR3404, 2, '0', '0', 256655, 675, " data_length[15]")},
    {"KR3404_app_write_data_first",
     {KR3404, W, App},
     Which::DataFirst,
     TriLineOf(KR3404, 2, '0', '1', 256929, 733, " data0[7]")},
    {"KR3404_app_write_length_end",
     {KR3404, W, App},
     Which::LengthLast,
     TriLineOf(KR3404, 1, '0', 'H', 256927, 732, " |")},
    {
        "KR3404_app_write_ack_marked",
        {KR3404, W, App},
        Which::AtItsLine,
        TriLineOf(KR3404, 1, '0', 'L', 256653 + 98 + 20 + 1, 674 + 21 + 4 + 1, " ack"),
    },
    {"KR3404_boot_write_first",
     {KR3404, W, Boot},
     Which::LengthFirst,
     TriLineOf(KR3404, 2, '0', '0', 259535, 1155, " data_length[15]")},
    {"KR3404_boot_write_data_first",
     {KR3404, W, Boot},
     Which::DataFirst,
     TriLineOf(KR3404, 2, '0', '1', 259809, 1213, " data0[7]")},
    {
        "KR3404_boot_write_first_wait",
        {KR3404, W, Boot},
        Which::AtItsLine,
        TriLineOf(KR3404, 126, '0', 'H', 259807 + 137 + 126, 1212 + 30, " delay 12.6us "),
    },
    {"KR3404_boot_read_first",
     {KR3404, R, Boot},
     Which::LengthFirst,
     TriLineOf(KR3404, 2, '0', '0', 3381, 210, " data_length[15]")},
    {"KR3404_boot_read_length_end",
     {KR3404, R, Boot},
     Which::LengthLast,
     TriLineOf(KR3404, 2, '0', 'H', 3654, 267, " restart\r\n")},
    {"KR3404_boot_read_data_first",
     {KR3404, R, Boot},
     Which::DataFirst,
     TriLineOf(KR3404, 1, '0', 'H', 3839, 298, " data0[7]")},
    {"KR3404_app_read_length_end",
     {KR3404, R, App},
     Which::LengthLast,
     TriLineOf(KR3404, 1, '0', 'H', 3653, 267, " |\r\n")},
    {"KR3404_app_read_data_first",
     {KR3404, R, App},
     Which::DataFirst,
     TriLineOf(KR3404, 1, '0', 'H', 3839, 302, " data0[7]")},

    {"KR3854_boot_read_first",
     {KR3854, R, Boot},
     Which::LengthFirst,
     TriLineOf(KR3854, 2, '0', '0', 3381, 203, " data_length[15]")},
    {"KR3854_boot_read_length_end",
     {KR3854, R, Boot},
     Which::LengthLast,
     TriLineOf(KR3854, 2, '0', 'H', 3652, 260, " \r\n")},
    {"KR3854_boot_read_data_first",
     {KR3854, R, Boot},
     Which::DataFirst,
     TriLineOf(KR3854, 3, '0', 'H', 3839, 292, " data0[7]")},
    {
        "KR3854_boot_read_tester_ack",
        {KR3854, R, Boot},
        Which::AtItsLine,
        TriLineOf(KR3854, 2, '0', 'H', 3836 + 138, 291 + 25, " ack "),
    },
    {"KR3854_app_read_first",
     {KR3854, R, App},
     Which::LengthFirst,
     TriLineOf(KR3854, 2, '0', '0', 4789, 203, " data_length[15]")},
    {"KR3854_app_read_length_end",
     {KR3854, R, App},
     Which::LengthLast,
     TriLineOf(KR3854, 1, '0', 'H', 5062, 259, " \r\n")},
    {
        "KR3854_app_read_tester_ack",
        {KR3854, R, App},
        Which::AtItsLine,
        TriLineOf(KR3854, 2, '0', 'X', 5236 + 138, 285 + 25, " ack "),
    },
    {"KR3854_boot_write_data_first",
     {KR3854, W, Boot},
     Which::DataFirst,
     TriLineOf(KR3854, 2, '0', '1', 258369, 946, " data0[7]")},
    {
        "KR3854_boot_write_bit8_hold",
        {KR3854, W, Boot},
        Which::AtItsLine,
        TriLineOf(KR3854, 1, '0', '0', 258093 + 7 * 14 + 18 + 1, 888 + 25, " |"),
    },
    {"KR3854_boot_write_length_end",
     {KR3854, W, Boot},
     Which::LengthLast,
     TriLineOf(KR3854, 3, '0', 'H', 258367, 945, " |")},
    {"KR3854_app_write_data_first",
     {KR3854, W, App},
     Which::DataFirst,
     TriLineOf(KR3854, 2, '0', '1', 258337, 714, " data0[7]")},
    {"KR3854_app_write_length_end",
     {KR3854, W, App},
     Which::LengthLast,
     TriLineOf(KR3854, 3, '0', 'H', 258335, 713, " |")},
    {
        "KR3854_write_pad_wait",
        {KR3854, W, App},
        Which::AtItsLine,
        TriLineOf(KR3854, 500, '0', 'H', 258335 + 2 * 137 + 500, 713 + 2 * 28 + 1, " delay 50us "),
    },

    {"KR4701_read_first",
     {KR4701, R, Boot},
     Which::LengthFirst,
     TriLineOf(KR4701, 2, '0', '0', 6704, 203, " data_length[15]")},
    {"KR4701_read_length_end",
     {KR4701, R, App},
     Which::LengthLast,
     TriLineOf(KR4701, 5, '1', 'L', 7098, 257, " |\r\n")},
    {"KR4701_read_data_first",
     {KR4701, R, App},
     Which::DataFirst,
     TriLineOf(KR4701, 1, '0', 'H', 7525, 288, " data0[7]")},
    {"KR4701_write_first",
     {KR4701, W, App},
     Which::LengthFirst,
     TriLineOf(KR4701, 2, '0', '0', 10903, 674, " data_length[15]")},
    {"KR4701_write_length_end",
     {KR4701, W, Boot},
     Which::LengthLast,
     TriLineOf(KR4701, 10, '0', 'L', 11297, 727, " |")},
    {"KR4701_write_data_first",
     {KR4701, W, Boot},
     Which::DataFirst,
     TriLineOf(KR4701, 2, '0', '1', 11299, 728, " data0[7]")},
    {
        "KR4701_write_wait",
        {KR4701, W, App},
        Which::AtItsLine,
        TriLineOf(KR4701, 1000, '0', 'H', 11297 + 1198, 727 + 28, " delay 100us"),
    },
};

// The generated lines of text, without the CR LF that may end a comment.
std::vector<std::string> GeneratedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // A line is recognised by the CR LF in front of it together with its opening words, so
    // template text of another form is passed over. That leading CR LF stays in the stored line,
    // and the expected lines must carry it too.
    while ((at = text.find("\r\nSET FC", at)) != std::string::npos) {
        // The search for the end starts two characters on, past the line's own CR LF. Starting at
        // the match itself would find that same CR LF, give an empty line and leave the loop
        // standing still.
        std::size_t end = text.find("\r\n", at + 2);
        // A last line with no CR LF after it runs to the end of the text.
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(at, end - at));
        // The next search starts on the CR LF that ended this line, not after it, since the same
        // two characters may open the following line.
        at = end;
    }
    return lines;
}

// The generated line whose line counter reads the same as in model.
std::string LineNumberedAs(const std::string& text, const std::string& model) {
    // Takes the number after the first comma and space that follow the REM mark, so a line ending
    // in "; REM 256745, 331" gives 331. If the mark is missing, the second find starts at npos and
    // fails as well, and the result is -1.
    const auto counterOf = [](const std::string& line) {
        const std::size_t rem = line.find("; REM ");
        const std::size_t comma = line.find(", ", rem);
        return rem == std::string::npos || comma == std::string::npos ? -1
                                                                      : std::atoi(line.c_str() + comma + 2);
    };
    for (const std::string& line : GeneratedLines(text)) {
        // Only the counter is matched here. A line with the right number but wrong pins or comment
        // is still returned, so the caller's comparison shows both texts side by side.
        if (counterOf(line) == counterOf(model)) {
            return line;
        }
    }
    // No line has this number. The empty result differs from every written-out line, so the test
    // fails instead of passing unnoticed.
    return {};
}

class TriAnchor : public testing::TestWithParam<AnchorRow> {};

TEST_P(TriAnchor, LineReadsAsGiven) {
    const AnchorRow& row = GetParam();
    const std::vector<std::uint8_t> image = {0xA5};
    StringSink sink;
    ASSERT_EQ(ConvertTri(MakeJob(row.tri, image), sink).outcome, TriOutcome::Completed);
    // The checker takes the whole text, is then told that it has ended, and is asked for problems
    // last. A broken stream stops the test here with its first problem, before the noted lines are
    // relied on.
    TriStreamChecker checker = MakeChecker(row.tri);
    checker.Write(sink.text);
    checker.Finish();
    ASSERT_TRUE(checker.Problems().empty()) << checker.Problems().front();

    switch (row.which) {
        case Which::LengthFirst:
            EXPECT_EQ(checker.LengthField().firstLine, row.line);
            break;
        case Which::LengthLast:
            EXPECT_EQ(checker.LengthField().lastLine, row.line);
            break;
        case Which::DataFirst:
            EXPECT_EQ(checker.DataSection().firstLine, row.line);
            break;
        case Which::AtItsLine:
            // The row's own line serves both as the key of the search and as the expected text.
            EXPECT_EQ(LineNumberedAs(sink.text, row.line), row.line);
            break;
    }
}

// GoogleTest builds test names from the row names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, TriAnchor, testing::ValuesIn(kAnchors),
                         [](const auto& p) { return std::string(p.param.name); });

// The byte 0xA5 read: the data column of its eight setup lines, bit 7 first.
class TriReadBits : public testing::TestWithParam<TriCase> {};

// 0xA5 is 1010 0101 in binary. With H for 1 and L for 0, bit 7 first, that reads HLHLLHLH.
TEST_P(TriReadBits, ByteA5ReadsHLHLLHLH) {
    const std::vector<std::uint8_t> image = {0xA5};
    StringSink sink;
    ASSERT_EQ(ConvertTri(MakeJob(GetParam(), image), sink).outcome, TriOutcome::Completed);
    // The pin string is built with the letter d as a marker in place of the data level, so its
    // position gives the data column for each chip without a table of pin orders here.
    const std::size_t dataColumn = TriPinsOf(GetParam().chip, 'c', 'd').find('d');
    std::string column;
    for (const std::string& line : GeneratedLines(sink.text)) {
        // The label picks the lines of byte 0 that name a bit, such as data0[7]; clock, ack and
        // wait lines lack it.
        if (line.find(" data0[") != std::string::npos) {
            // The pins start after the opening words and the count field. The prefix is measured
            // on a sample with a count of 1 and includes the leading CR LF that GeneratedLines
            // keeps, so it fits as long as the count field keeps its width.
            column += line[std::string("\r\nSET FC           1 ").size() + dataColumn];
        }
    }
    // Comparing the whole string also checks that there are exactly eight such lines and that they
    // come in order.
    EXPECT_EQ(column, "HLHLLHLH");
}

INSTANTIATE_TEST_SUITE_P(Chips, TriReadBits,
                         testing::Values(TriCase{KR3704, R, App}, TriCase{KR3404, R, Boot},
                                         TriCase{KR3854, R, App}, TriCase{KR4701, R, Boot}),
                         [](const auto& p) { return TriCaseName(p.param); });

}  // namespace
