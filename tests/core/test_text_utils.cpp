/*
 * Checks the text helpers by tables of input and expected output: cutting text at blanks, reading
 * a hexadecimal number out of text, and cutting text into lines that keep their line ends. Each
 * row runs under a trace that names it, so a failure points at its input. The PrintTo overload
 * makes a failed comparison of lines show which line end was found.
 */
#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Failures show the lines as text.
void PrintTo(const TextLine& line, std::ostream* out) {
    *out << "{\"" << line.content << "\", "
         << (line.ending == "\r\n" ? "CR LF"
             : line.ending == "\n" ? "LF"
             : line.ending == "\r" ? "CR"
                                   : "none")
         << "}";
}

namespace {

// A leading blank turns the splitting off, so " a b" stays whole. Otherwise each blank cuts: "a
// b" gives an empty piece in the middle and "a " an empty last one. A tab does not cut, and empty
// text still gives one empty piece.
TEST(SplitByBlank, SplitsAtEveryBlankOnlyWhenTheTextDoesNotBeginWithOne) {
    using Pieces = std::vector<std::string>;
    const struct {
        std::string text;
        Pieces pieces;
    } cases[] = {
        {"a b", {"a", "b"}},      {"0x1F 0x20 12", {"0x1F", "0x20", "12"}},
        {"a  b", {"a", "", "b"}}, {"a b ", {"a", "b", ""}},
        {"a ", {"a", ""}},        {"a b  ", {"a", "b", "", ""}},
        {" a b", {" a b"}},       {" ", {" "}},
        {"word", {"word"}},       {"", {""}},
        {"a\tb", {"a\tb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        // Starts filled, so the comparison also shows that old content is replaced and not added
        // to.
        Pieces pieces{"left over"};
        EXPECT_EQ(SplitByBlank(c.text, pieces), static_cast<int>(c.pieces.size()));
        EXPECT_EQ(pieces, c.pieces);
    }
}

// Reading stops at the first character that cannot belong to the number, so "0x12x34" gives 0x12.
// Eight digits fill all 32 bits, which is why "0xFFFFFFFF" is -1.
TEST(HexTextToInt, ReadsTheNumberAfterTheFirstLowerCaseX) {
    const struct {
        std::string text;
        int value;
    } cases[] = {
        {"0x1F", 31},
        {"x1f", 31},
        {"1F", 0},
        {"0X1F", 0},
        {"0x", 0},
        {"", 0},
        {"0xzz", 0},
        {"id=0x7fff,", 0x7fff},
        {"0x12x34", 0x12},
        {"x 2a", 42},
        {"x-1", -1},
        {"x0x10", 16},
        {"x0xg", 0},
        {"0xFFFFFFFF", -1},
        {"0x80000000", static_cast<int>(0x80000000u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(HexTextToInt(c.text), c.value);
    }
}

TEST(SplitTextLines, EndsALineAtLineFeedCarriageReturnOrBoth) {
    using Lines = std::vector<TextLine>;
    const struct {
        const char* name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"empty", "", {}},
        {"no line end", "a=1", {{"a=1", ""}}},
        {"CR LF", "a=1\r\nb=2\r\n", {{"a=1", "\r\n"}, {"b=2", "\r\n"}}},
        {"LF", "a=1\nb=2\n", {{"a=1", "\n"}, {"b=2", "\n"}}},
        {"CR alone", "a=1\rb=2\r", {{"a=1", "\r"}, {"b=2", "\r"}}},
        {"mixed, last line open", "a\r\nb\nc\rd", {{"a", "\r\n"}, {"b", "\n"}, {"c", "\r"}, {"d", ""}}},
        // LF CR is two line ends, not one.
        {"LF then CR", "a\n\rb", {{"a", "\n"}, {"", "\r"}, {"b", ""}}},
        {"empty lines", "\r\r\n\n", {{"", "\r"}, {"", "\r\n"}, {"", "\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines lines = SplitTextLines(c.text);
        EXPECT_EQ(lines, c.lines);
        std::string joined;
        for (const TextLine& line : lines) {
            joined.append(line.content).append(line.ending);
        }
        EXPECT_EQ(joined, c.text) << "every byte is in a line or its end";
    }
}

}  // namespace
