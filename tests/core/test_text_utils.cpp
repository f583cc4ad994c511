#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
        Pieces pieces{"left over"};
        EXPECT_EQ(SplitByBlank(c.text, pieces), static_cast<int>(c.pieces.size()));
        EXPECT_EQ(pieces, c.pieces);
    }
}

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

}  // namespace
