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

// Turns Intel HEX text into a flat image. Only data records (type 0) write bytes and the end
// record (type 1) ends the input; every other record type is refused. Input is pushed in pieces
// of any size, so a file is read in one pass with no buffer beyond one line and the image.
class HexParser {
public:
    HexParser();

    // Feeds the next piece of the HEX text. Once parsing has ended (end record or error) further
    // input is ignored.
    void feed(std::span<const char> text);

    // Marks the end of the input (a last line without a line feed still counts) and gives the
    // outcome.
    ParseStatus finish();

    // True once the end record or an error was met: no more input is needed.
    bool ended() const { return ended_; }
    ParseStatus status() const { return status_; }

    // The 1-based number of the line that ended parsing (or of the last line read).
    std::size_t lineNumber() const { return lineNumber_; }

    // Image bytes 0 up to the highest end address written so far; untouched bytes read 0xFF.
    std::span<const std::uint8_t> image() const { return {image_->data(), imageLength_}; }

private:
    void endLine(bool atLineFeed);
    void parseRecord(const char* line, std::size_t length);
    void stop(ParseStatus status);

    std::unique_ptr<std::array<std::uint8_t, kImageSize>> image_;
    std::size_t imageLength_ = 0;

    // One line plus a carriage return that may precede its line feed.
    std::array<char, kMaxLineLength + 1> line_{};
    std::size_t lineLength_ = 0;
    bool lineTooLong_ = false;
    std::size_t lineNumber_ = 0;

    bool ended_ = false;
    ParseStatus status_ = ParseStatus::Ok;
};

}  // namespace romflat
