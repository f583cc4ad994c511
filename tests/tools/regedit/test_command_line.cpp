// The command line's grammar, without widgets (core/NumberText reads the numbers in the boxes).

#include "tools/regedit/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Numbers are hexadecimal without a prefix, so "R: 10" asks for 16 bytes and "R: 12C" for 300.
// Before any W a blank does not end a token: "01 02" is the one number 0x0102, a read of 258
// bytes. In "R: 2 W 01" the pending 2 turns into the first write byte once W arrives, which leaves
// nothing to read.
TEST(CommandLine, ParsesTheGrammarIntoOneTransferOrRefusesTheCommand) {
    // "W" and 300 times " 5a" is the longest write that is accepted; the row that appends " 01"
    // makes the 301st byte.
    const std::string maxWrites = "W" + [] {
        std::string s;
        for (int i = 0; i < 300; ++i) {
            s += " 5a";
        }
        return s;
    }();
    const struct {
        const char* name;
        std::string command;
        CommandError error;
        Bytes write;
        std::uint16_t read;
    } rows[] = {
        {"write one byte", "W: 00", CommandError::None, {0x00}, 0},
        {"read two bytes", "R: 2", CommandError::None, {}, 2},
        {"write then read", "W: 00 R: 2", CommandError::None, {0x00}, 2},
        {"the same on two lines", "W: 00\r\nR: 2\r\n", CommandError::None, {0x00}, 2},
        {"lower case", "w: 5a r: 3", CommandError::None, {0x5A}, 3},
        {"no W: the blank does not end the token", "01 02", CommandError::None, {}, 0x102},
        {"read count without a length rule", "R: 10", CommandError::None, {}, 16},
        {"a pending read token becomes a write byte once W comes",
         "R: 2 W 01",
         CommandError::None,
         {0x02, 0x01},
         0},
        {"several write bytes", "W: 01 2 ab FF", CommandError::None, {0x01, 0x02, 0xAB, 0xFF}, 0},
        {"colons and line ends do not end a token", "W: 1:2", CommandError::None, {0x12}, 0},
        {"W alone sends nothing", "W:", CommandError::None, {}, 0},
        {"a read count of 0", "R: 0", CommandError::None, {}, 0},
        {"leading zeros of a read count", "R: 000012C", CommandError::None, {}, 300},
        {"three hex digits", "W: 123", CommandError::LongWriteByte, {}, 0},
        {"a tab", "W:\t00", CommandError::BadCharacter, {}, 0},
        {"a comma", "W: 00, 01", CommandError::BadCharacter, {}, 0},
        {"a byte beyond ASCII", "W: 0\xC3\xA9", CommandError::BadCharacter, {}, 0},
        {"a write token that is no hex", "W: zz", CommandError::NotHex, {}, 0},
        {"a read count that is no hex", "R: 1g", CommandError::NotHex, {}, 0},
        {"300 write bytes fit the buffer", maxWrites, CommandError::None, Bytes(300, 0x5A), 0},
        {"301 write bytes do not", maxWrites + " 01", CommandError::TooManyWriteBytes, {}, 0},
        {"a read count of 300 fits", "R: 12C", CommandError::None, {}, 300},
        {"301 does not", "R: 12D", CommandError::ReadCountTooLarge, {}, 0},
        {"nor a huge one", "R: FFFFFFFFFFFF", CommandError::ReadCountTooLarge, {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ParsedCommand parsed = ParseCommandLine(row.command);
        EXPECT_EQ(parsed.error, row.error);
        // The refused rows expect an empty write list and a count of 0, so no half-parsed transfer
        // comes back with an error.
        EXPECT_EQ(parsed.write, row.write);
        EXPECT_EQ(parsed.readCount, row.read);
        // A refused command also has no bytes and no count, yet it must not pass for an empty one:
        // "W: 123" gives false here, "W:" gives true.
        EXPECT_EQ(parsed.sendsNothing(),
                  row.error == CommandError::None && row.write.empty() && row.read == 0);
    }
}

// The blank follows the last byte too, and an empty read still gives a line end.
TEST(CommandLine, FormatsReadBytesAsTwoLowercaseDigitsAndABlankEach) {
    EXPECT_EQ(FormatReadBytes(Bytes{0x01, 0xAB, 0x10}), "01 ab 10 \r\n");
    EXPECT_EQ(FormatReadBytes(Bytes{0x00}), "00 \r\n");
    EXPECT_EQ(FormatReadBytes(Bytes{}), "\r\n");
}

TEST(CommandLine, EachRunTakesOnlyTheTextBeyondTheLastRunByLength) {
    // One history serves all the steps, so their order matters. After "W: 5a\n" six characters are
    // seen, and the next box is cut at six, which leaves "R: 3\n". "W:\n" has three characters
    // against the five of "R: 1\n" and gives nothing.
    CommandBoxHistory history;
    const struct {
        const char* box;
        const char* command;
    } steps[] = {
        {"W: 5a\n", "W: 5a\n"},
        {"W: 5a\nR: 3\n", "R: 3\n"},
        {"W: 5a\nR: 3\n", ""},              // Enter with nothing new
        {"", ""},                           // the box cleared
        {"R: 1\n", "R: 1\n"},               // longer than the cleared box: all of it
        {"W:\n", ""},                       // cleared and a shorter text typed: skipped
        {"W:\nR: 22\n", "R: 22\n"},         // the shorter text became the reference
        {"X:\nR: 22\nW: 01\n", "W: 01\n"},  // the cut is by length alone
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.box);
        EXPECT_EQ(history.TakeNewText(QString::fromLatin1(step.box)), QString::fromLatin1(step.command));
        // The box becomes the new reference even when nothing was returned; without that, the
        // command after a skipped shorter text would be cut in the wrong place.
        EXPECT_EQ(history.SeenText(), QString::fromLatin1(step.box));
    }
}

}  // namespace
