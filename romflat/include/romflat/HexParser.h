#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace romflat {

// The flat image covers chip addresses 0 to 65,535.
inline constexpr std::size_t kImageSize = 65536;

// A line holds at most this many characters before its line end, so that the line, its line feed
// and a terminating zero fit a 1024-byte line buffer.
inline constexpr std::size_t kMaxLineLength = 1022;

// How parsing ended. The values are the converter's exit codes.
enum class ParseStatus : int {
    Ok = 0,
    BadLine = -1,   // a line that is not a complete record: no ":", too short, too long
    Checksum = -2,  // a failed checksum, or a record of a type that does not convert
    Overflow = -3,  // a data record ending beyond the image
};

// Why parsing ended with an error; several reasons share one status.
enum class ParseFailure {
    None,
    NoColon,          // BadLine: the line does not begin with ":" (an empty line included)
    ShortHeader,      // BadLine: fewer than the 9 characters of ":", count, address and type
    ShortRecord,      // BadLine: the line ends before the data and checksum its count announces
    LongLine,         // BadLine: more than kMaxLineLength characters before the line end
    BadChecksum,      // Checksum
    UnsupportedType,  // Checksum: a record other than data (0) and end (1)
    BeyondImage,      // Overflow
};

// Turns Intel HEX text into a flat image. Only data records (type 0) write bytes and the end
// record (type 1) ends the input; every other record type is refused. A line ends at a line
// feed, a carriage return, or a carriage return and line feed together. Input is pushed in pieces
// of any size, so a file is read in one pass with no buffer beyond one line and the image.
class HexParser {
public:
    HexParser();

    // Feeds the next piece of the HEX text. Once parsing has ended (end record or error) further
    // input is ignored. A line that grows past kMaxLineLength ends parsing at once, so an endless
    // input without line ends is never read further.
    void feed(std::span<const char> text);

    // Marks the end of the input (a last line without a line end still counts) and gives the
    // outcome.
    ParseStatus finish();

    // True once the end record or an error was met: no more input is needed.
    bool ended() const { return ended_; }
    ParseStatus status() const { return status_; }
    ParseFailure failure() const { return failure_; }
    // The type field of the record that was refused as UnsupportedType.
    std::uint8_t refusedType() const { return refusedType_; }

    // The 1-based number of the line that ended parsing (or of the last line read).
    std::size_t lineNumber() const { return lineNumber_; }

    // Image bytes 0 up to the highest end address written so far; untouched bytes read 0xFF.
    std::span<const std::uint8_t> image() const { return {image_->data(), imageLength_}; }

private:
    void endLine();
    void parseRecord(const char* line, std::size_t length);
    void fail(ParseStatus status, ParseFailure failure);

    std::unique_ptr<std::array<std::uint8_t, kImageSize>> image_;
    std::size_t imageLength_ = 0;

    std::array<char, kMaxLineLength> line_{};
    std::size_t lineLength_ = 0;
    // The last line ended at a carriage return: a line feed right after it belongs to that end.
    bool afterCarriageReturn_ = false;
    std::size_t lineNumber_ = 0;

    bool ended_ = false;
    ParseStatus status_ = ParseStatus::Ok;
    ParseFailure failure_ = ParseFailure::None;
    std::uint8_t refusedType_ = 0;
};

}  // namespace romflat
