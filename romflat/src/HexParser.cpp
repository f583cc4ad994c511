#include "romflat/HexParser.h"

#include <cstring>

namespace romflat {

namespace {

constexpr std::uint8_t kEndOfFileRecord = 1;
constexpr std::uint8_t kDataRecord = 0;

// Anything that is not a hex digit reads as 0: only the shape of a line is checked, not its
// digits.
constexpr std::array<std::uint8_t, 256> makeDigitTable() {
    std::array<std::uint8_t, 256> table{};
    for (int c = '0'; c <= '9'; ++c) {
        table[c] = static_cast<std::uint8_t>(c - '0');
    }
    for (int c = 'a'; c <= 'f'; ++c) {
        table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
        table[c - 'a' + 'A'] = static_cast<std::uint8_t>(c - 'a' + 10);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDigit = makeDigitTable();

std::uint8_t byteAt(const char* line, std::size_t pos) {
    return static_cast<std::uint8_t>(kDigit[static_cast<unsigned char>(line[pos])] << 4 |
                                     kDigit[static_cast<unsigned char>(line[pos + 1])]);
}

}  // namespace

HexParser::HexParser() : image_(std::make_unique<std::array<std::uint8_t, kImageSize>>()) {
    image_->fill(0xFF);
}

void HexParser::feed(std::span<const char> text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && !ended_) {
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        // Look no further than one character past what the line can still take.
        const std::size_t room = line_.size() - lineLength_;
        const char* const scanEnd = static_cast<std::size_t>(end - p) > room ? p + room + 1 : end;
        const char* q = p;
        while (q < scanEnd && *q != '\n' && *q != '\r') {
            ++q;
        }
        const auto n = static_cast<std::size_t>(q - p);
        if (n > room) {
            ++lineNumber_;
            fail(ParseStatus::BadLine, ParseFailure::LongLine);
            return;
        }
        std::memcpy(line_.data() + lineLength_, p, n);
        lineLength_ += n;
        p = q;
        if (p < end) {
            afterCarriageReturn_ = *p == '\r';
            ++p;
            endLine();
        }
    }
}

ParseStatus HexParser::finish() {
    if (!ended_ && lineLength_ > 0) {
        endLine();
    }
    ended_ = true;
    return status_;
}

void HexParser::endLine() {
    ++lineNumber_;
    const std::size_t length = lineLength_;
    lineLength_ = 0;
    parseRecord(line_.data(), length);
}

void HexParser::parseRecord(const char* line, std::size_t length) {
    constexpr std::size_t kHeaderLength = 9;  // ":", count, address, type
    if (length == 0 || line[0] != ':') {
        fail(ParseStatus::BadLine, ParseFailure::NoColon);
        return;
    }
    if (length < kHeaderLength) {
        fail(ParseStatus::BadLine, ParseFailure::ShortHeader);
        return;
    }
    const std::uint8_t count = byteAt(line, 1);
    const std::uint8_t addressHigh = byteAt(line, 3);
    const std::uint8_t addressLow = byteAt(line, 5);
    const std::uint8_t type = byteAt(line, 7);

    if (type == kEndOfFileRecord) {
        // Neither the end record's checksum nor anything after it is looked at.
        ended_ = true;
        return;
    }
    // Every digit the count announces, and the checksum, must lie on the line itself.
    if (length < kHeaderLength + 2 * std::size_t{count} + 2) {
        fail(ParseStatus::BadLine, ParseFailure::ShortRecord);
        return;
    }
    // Address records would move data out of the flat 64 KiB image: such files are refused
    // before any of their bytes could land in it.
    if (type != kDataRecord) {
        refusedType_ = type;
        fail(ParseStatus::Checksum, ParseFailure::UnsupportedType);
        return;
    }

    std::array<std::uint8_t, 256> data;
    unsigned sum = count + addressHigh + addressLow;
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = byteAt(line, kHeaderLength + 2 * i);
        sum += data[i];
    }
    sum += byteAt(line, kHeaderLength + 2 * std::size_t{count});
    if ((sum & 0xFF) != 0) {
        fail(ParseStatus::Checksum, ParseFailure::BadChecksum);
        return;
    }

    const std::size_t address = std::size_t{addressHigh} << 8 | addressLow;
    const std::size_t recordEnd = address + count;
    if (recordEnd > kImageSize) {
        fail(ParseStatus::Overflow, ParseFailure::BeyondImage);
        return;
    }
    if (recordEnd > imageLength_) {
        imageLength_ = recordEnd;
    }
    std::memcpy(image_->data() + address, data.data(), count);
}

void HexParser::fail(ParseStatus status, ParseFailure failure) {
    ended_ = true;
    status_ = status;
    failure_ = failure;
}

}  // namespace romflat
