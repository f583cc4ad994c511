// How a text falls into lines for the converter's strict check and the tools' HEX merge: a line
// ends at LF, CR or CR LF, whichever the file uses.

#include "romflat/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each line is copied out of its span into a string, so the result stays valid after the walk.
// Returning true asks for the next line, which takes the walk to the end of the text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    romflat::ForEachLine(text, [&](std::span<const char> line) {
        out.emplace_back(line.begin(), line.end());
        return true;
    });
    return out;
}

// CR LF counts as one line end, LF CR as two. In "a\r\r\nb" the first CR ends "a", the CR LF after
// it ends an empty line, and "b" follows. A line end at the very end of the text adds no empty
// last line.
TEST(TextLines, ALineEndsAtLfCrOrCrLf) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"CR only", "a\rb\r", {"a", "b"}},
        {"mixed in one text", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a last line without a line end", "a\nb", {"a", "b"}},
        {"CR CR LF: an empty line between", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR: two line ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines kept", "\n\na\n", {"", "", "a"}},
        {"empty text", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(linesOf(row.text), row.lines);
    }
}

// The visitor returns false once it has two lines, so "three" must not be seen.
TEST(TextLines, TheVisitEndsTheWalkAndLineAtSaysWhereTheNextLineBegins) {
    const std::string text = "one\r\ntwo\rthree";
    std::vector<std::string> seen;
    romflat::ForEachLine(text, [&](std::span<const char> line) {
        seen.emplace_back(line.begin(), line.end());
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));

    const romflat::TextLine first = romflat::LineAt(text, 0);
    EXPECT_EQ(std::string(first.text.begin(), first.text.end()), "one");
    // "one" takes offsets 0 to 2 and CR LF offsets 3 and 4, so the next line begins at 5.
    EXPECT_EQ(first.next, 5u);
    const romflat::TextLine last = romflat::LineAt(text, 9);
    EXPECT_EQ(std::string(last.text.begin(), last.text.end()), "three");
    // "three" begins at 9 and has no line end, so next is the text's size, 14.
    EXPECT_EQ(last.next, text.size());
}

}  // namespace
