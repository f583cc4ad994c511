// The rules by which the workbench reads a number from text, side by side: one row per text, one
// column per rule, so the rows show where the rules part.

#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace {

constexpr auto none = std::nullopt;

TEST(NumberText, EachRuleReadsTheFrontOfTheText) {
    const struct {
        std::string text;
        std::optional<std::uint32_t> hex;    // ScanHex ("%x")
        std::optional<int> decimal;          // ScanDecimal ("%d")
        double number;                       // DecimalNumberOrZero (atof)
        std::optional<std::uint64_t> entry;  // ScanUnsignedHexSaturating (a typed hex entry)
    } rows[] = {
        {"", none, none, 0.0, none},
        {" ", none, none, 0.0, none},
        {"3c", 0x3C, 3, 3.0, 0x3C},
        {"  1G", 0x1, 1, 1.0, 0x1},
        {"\t7\r\n", 0x7, 7, 7.0, 0x7},
        {"0x12", 0x12, 0, 0.0, 0x12},
        {"0X1f", 0x1F, 0, 0.0, 0x1F},
        {" 0x74 ", 0x74, 0, 0.0, 0x74},
        {"74", 0x74, 74, 74.0, 0x74},
        {"74h", 0x74, 74, 74.0, 0x74},
        // A "0x" with no digit after it: the 0 is the number for "%x", nothing is for an entry.
        {"0xg", 0x0, 0, 0.0, none},
        {"0x", 0x0, 0, 0.0, none},
        {"zz", none, none, 0.0, none},
        {"abc", 0xABC, none, 0.0, 0xABC},
        {"90%", 0x90, 90, 90.0, 0x90},
        {"12 3", 0x12, 12, 12.0, 0x12},
        {"3abc", 0x3ABC, 3, 3.0, 0x3ABC},
        // Signs: "%x" negates modulo 2^32, an entry takes none.
        {"-1", 0xFFFFFFFFu, -1, -1.0, none},
        {"+20", 0x20, 20, 20.0, none},
        {"+-5", none, none, 0.0, none},
        {"- 5", none, none, 0.0, none},
        // Too wide: "%x" keeps the low 32 bits, "%d" holds at int's ends, an entry at its limit.
        {"123456789", 0x23456789, 123456789, 123456789.0, kHexTooLarge},
        {"100000000", 0x0, 100000000, 1e8, kHexTooLarge},
        {"FFFFFFFF", 0xFFFFFFFFu, none, 0.0, 0xFFFFFFFFu},
        {"99999999999", 0x99999999, INT_MAX, 99999999999.0, kHexTooLarge},
        {"-99999999999", 0x66666667, INT_MIN, -99999999999.0, none},
        // Fractions and exponents count for the decimal number only, always with a point.
        {"-1.5e1x", 0xFFFFFFFFu, -1, -15.0, none},
        {"3.e2", 0x3, 3, 300.0, 0x3},
        {"2e", 0x2E, 2, 2.0, 0x2E},
        {".5", none, none, 0.5, none},
        {".", none, none, 0.0, none},
        {"1,5", 0x1, 1, 1.0, 0x1},
        {"1e999", 0x1E999, 1, 0.0, 0x1E999},
        {"inf", none, none, 0.0, none},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("text \"" + row.text + "\"");
        EXPECT_EQ(ScanHex(row.text), row.hex);
        EXPECT_EQ(HexOrZero(row.text), row.hex.value_or(0));
        EXPECT_EQ(ScanDecimal(row.text), row.decimal);
        EXPECT_EQ(DecimalOrZero(row.text), row.decimal.value_or(0));
        EXPECT_DOUBLE_EQ(DecimalNumberOrZero(row.text), row.number);
        EXPECT_EQ(ScanUnsignedHexSaturating(row.text), row.entry);
    }
}

TEST(NumberText, AHexDigitInEitherCase) {
    const std::pair<char, int> rows[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'A', 10}, {'f', 15},
                                         {'F', 15}, {'g', -1}, {'x', -1}, {' ', -1}, {'\xB2', -1}};
    for (const auto& [c, value] : rows) {
        EXPECT_EQ(HexDigitValue(c), value) << "character " << static_cast<int>(static_cast<unsigned char>(c));
    }
}

}  // namespace
