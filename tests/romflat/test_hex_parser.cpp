// The parser library on its own: input pushed in pieces must parse exactly as input pushed whole,
// since the program reads files in chunks and lines straddle them.

#include "romflat/HexParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexTestSupport.h"

using namespace romflat_test;
using romflat::HexParser;
using romflat::ParseStatus;

namespace {

// What one parse leaves behind. The defaulted comparison covers all three fields, so two runs
// match only if status, line and image bytes agree, for failed parses too.
struct Outcome {
    ParseStatus status;
    std::size_t line;
    Bytes image;
    bool operator==(const Outcome&) const = default;
};

// Feeds the text in order, cuts the last piece to what is left, and calls finish once after the
// last piece. pieceSize must be above 0, or the loop would not advance.
Outcome parseInPieces(const std::string& text, std::size_t pieceSize) {
    HexParser parser;
    for (std::size_t at = 0; at < text.size(); at += pieceSize) {
        parser.feed({text.data() + at, std::min(pieceSize, text.size() - at)});
    }
    const ParseStatus status = parser.finish();
    return {status, parser.lineNumber(), Bytes(parser.image().begin(), parser.image().end())};
}

TEST(HexParser, PiecesOfAnySizeParseAsTheWhole) {
    std::string longLine = dataRecord(0x20, {9});
    // The record's 13 characters and the padding make 1,113, more than the 1,022 a line may hold,
    // so this text ends at its second line.
    longLine.append(1100, 'Z');
    const std::vector<std::string> texts{
        lines({dataRecord(0, {1, 2, 3}), dataRecord(0x10, {4, 5}), kEndRecord, "junk"}, "\r\n"),
        lines({dataRecord(0, {1, 2, 3}), dataRecord(0x10, {4, 5})}) + dataRecord(0x12, {6}),
        lines({dataRecord(0, {1}), longLine, kEndRecord}),
        lines({dataRecord(0, {1}), recordWithChecksum(0, 2, {1, 2}, 0), kEndRecord}, "\r\n"),
        std::string("\r\n"),
        lines({dataRecord(0, {1, 2, 3}), dataRecord(0x10, {4, 5}), kEndRecord}, "\r"),
        dataRecord(0, {1}) + "\r\n" + dataRecord(1, {2}) + "\r" + dataRecord(2, {3}) + "\n\r" + kEndRecord,
        std::string(3000, 'Z'),
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        // A piece larger than the text hands it over in a single feed, which is the reference for
        // the smaller pieces.
        const Outcome whole = parseInPieces(texts[i], texts[i].size() + 1);
        for (std::size_t piece = 1; piece <= 17; ++piece) {
            EXPECT_EQ(parseInPieces(texts[i], piece), whole) << "pieces of " << piece;
        }
    }
}

TEST(HexParser, ReportsTheLineThatEndedParsing) {
    const struct {
        const char* name;
        std::string text;
        ParseStatus status;
        std::size_t line;
    } cases[] = {
        {"end record", lines({dataRecord(0, {1}), dataRecord(1, {2}), kEndRecord, "junk"}), ParseStatus::Ok,
         3},
        {"checksum on line 2", lines({dataRecord(0, {1}), recordWithChecksum(0, 1, {2}, 0), kEndRecord}),
         ParseStatus::Checksum, 2},
        {"bad last line without line feed", lines({dataRecord(0, {1})}) + "oops", ParseStatus::BadLine, 2},
        {"overflow on line 1", lines({dataRecord(0xFFFF, {1, 2})}), ParseStatus::Overflow, 1},
        {"CR LF is one line end, CR alone is one too",
         dataRecord(0, {1}) + "\r\n" + dataRecord(1, {2}) + "\r" + recordWithChecksum(0, 1, {2}, 0),
         ParseStatus::Checksum, 3},
        {"an over-long line ends parsing before its end",
         lines({dataRecord(0, {1})}) + std::string(1023, 'Z'), ParseStatus::BadLine, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HexParser parser;
        parser.feed(c.text);
        // A last line without a line end is judged only here, so the status and line are read
        // after finish.
        EXPECT_EQ(parser.finish(), c.status);
        EXPECT_EQ(parser.lineNumber(), c.line);
    }
}

}  // namespace

namespace {

// An input that never brings a line end must not be read to its end: parsing ends as soon as the
// line outgrows what a line may hold.
TEST(HexParser, ALineOutgrowingItsBufferEndsParsingAtOnce) {
    const struct {
        std::size_t length;
        bool endedWithoutLineEnd;
    } cases[] = {{1022, false}, {1023, true}, {100000, true}};
    // finish is never called, so feed alone must notice the long line. 1,022 characters may still
    // become a line; the next one ends parsing, in the eleventh piece of 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        HexParser parser;
        const std::string text(c.length, '0');
        for (std::size_t at = 0; at < text.size(); at += 100) {
            // Feeding goes on after parsing has ended, so the 100,000 row also needs later pieces
            // to leave status, failure and line number as they were.
            parser.feed({text.data() + at, std::min<std::size_t>(100, text.size() - at)});
        }
        EXPECT_EQ(parser.ended(), c.endedWithoutLineEnd);
        if (c.endedWithoutLineEnd) {
            EXPECT_EQ(parser.status(), ParseStatus::BadLine);
            EXPECT_EQ(parser.failure(), romflat::ParseFailure::LongLine);
            EXPECT_EQ(parser.lineNumber(), 1U);
        }
    }
}

}  // namespace
