/*
 * Reads a HEX text line by line and stops at the first line that breaks a rule or at the first end
 * record. CheckHexText walks the lines and counts them, while checkRecord judges each line alone,
 * so no state passes from one record to the next. Within a line the tests run from shape to
 * meaning: colon, digits, length, checksum, type, byte count. A line with several faults therefore
 * reports the earliest in that order.
 */
#include "romflat/HexCheck.h"

#include "romflat/TextLines.h"

#include <array>
#include <cstdint>
#include <optional>

namespace romflat {

namespace {

enum RecordType : std::uint8_t {
    kData = 0,
    kEndOfFile = 1,
    kExtendedSegmentAddress = 2,
    kStartSegmentAddress = 3,
    kExtendedLinearAddress = 4,
    kStartLinearAddress = 5,
};

std::optional<std::uint8_t> digit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

// The byte count an end, address or start record must have; data records may have any.
std::optional<std::uint8_t> requiredCount(std::uint8_t type) {
    switch (type) {
        case kEndOfFile:
            return 0;
        case kExtendedSegmentAddress:
        case kExtendedLinearAddress:
            return 2;
        case kStartSegmentAddress:
        case kStartLinearAddress:
            return 4;
        default:
            return std::nullopt;
    }
}

// type stays 0 when the line fails before its type is judged, so it means something only once
// problem is None or concerns the type.
struct Record {
    HexProblem problem = HexProblem::None;
    std::uint8_t type = 0;
};

Record checkRecord(std::span<const char> line) {
    if (line.empty() || line[0] != ':') {
        return {HexProblem::NoColon};
    }
    const std::span<const char> digits = line.subspan(1);
    for (const char c : digits) {
        if (!digit(c)) {
            return {HexProblem::BadDigit};
        }
    }
    // Count, address (two bytes), type and checksum, then as many data bytes as the count says.
    constexpr std::size_t kFixedBytes = 5;
    // This also guarantees that bytes[0] to bytes[4] are filled from the line before the count and
    // type are read.
    if (digits.size() % 2 != 0 || digits.size() / 2 < kFixedBytes) {
        return {HexProblem::WrongLength};
    }
    std::array<std::uint8_t, kFixedBytes + 255> bytes{};
    const std::size_t length = digits.size() / 2;
    unsigned sum = 0;
    // The bound on bytes.size() keeps an overlong line inside the array. Its sum is then partial
    // but never used, since no count reaches beyond 260 bytes and the length test below refuses
    // the line.
    for (std::size_t i = 0; i < length && i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(*digit(digits[2 * i]) << 4 | *digit(digits[2 * i + 1]));
        sum += bytes[i];
    }
    const std::uint8_t count = bytes[0];
    if (length != kFixedBytes + count) {
        return {HexProblem::WrongLength};
    }
    // For ":00000001FF" the sum is 01 + FF = 0x100, whose low byte is 0, so the record holds.
    if ((sum & 0xFF) != 0) {
        return {HexProblem::BadChecksum};
    }
    const std::uint8_t type = bytes[3];
    if (type > kStartLinearAddress) {
        return {HexProblem::UnknownType, type};
    }
    // The dereference relies on the tests before it: data is excluded here and types above 5 have
    // already returned, so requiredCount has a value.
    if (type != kData && count != *requiredCount(type)) {
        return {HexProblem::BadAddressRecord, type};
    }
    return {HexProblem::None, type};
}

}  // namespace

HexCheckResult CheckHexText(std::span<const char> text) {
    HexCheckResult result{HexProblem::NoEndRecord, 0};
    ForEachLine(text, [&](std::span<const char> line) {
        ++result.line;
        const Record record = checkRecord(line);
        if (record.problem != HexProblem::None) {
            result.problem = record.problem;
            return false;
        }
        if (record.type == kEndOfFile) {
            result.problem = HexProblem::None;
            return false;
        }
        return true;
    });
    return result;
}

const char* HexProblemText(HexProblem problem) {
    switch (problem) {
        case HexProblem::None:
            return "no problem";
        case HexProblem::NoColon:
            return "the line does not begin with ':'";
        case HexProblem::BadDigit:
            return "a character that is not a hex digit";
        case HexProblem::WrongLength:
            return "the line's length does not match its byte count";
        case HexProblem::BadChecksum:
            return "checksum error";
        case HexProblem::UnknownType:
            return "unknown record type";
        case HexProblem::BadAddressRecord:
            return "an end, address or start record with the wrong byte count";
        case HexProblem::NoEndRecord:
            return "no end-of-file record";
    }
    // Reached only by a value outside the enumerators.
    return "unknown problem";
}

}  // namespace romflat
