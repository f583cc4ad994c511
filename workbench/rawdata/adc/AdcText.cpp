/*
 * Formats headers and pages as strings that the caller joins into the data files. Every header and
 * page opens with its own line break, so a header needs none at its end and the next piece still
 * starts on a new line. Numbers of both page kinds go through the same fixed-width cell.
 */
#include "rawdata/adc/AdcText.h"

#include <array>
#include <charconv>

namespace rawdata {

namespace {

constexpr std::string_view kEol = "\r\n";
constexpr std::string_view kStarLine = "//*********************************************************";
constexpr std::string_view kSegmentRule = "//========================================";

std::string Decimal(long long value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion fits.
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

// A number right-aligned in three characters, then five blanks.
void AppendCell(std::string& out, long long value) {
    const std::string digits = Decimal(value);
    // Three is a minimum width, not a limit: 7 becomes "  7", while -1234 is written whole and
    // shifts the rest of its row.
    if (digits.size() < 3) {
        out.append(3 - digits.size(), ' ');
    }
    out += digits;
    out += "     ";
}

}  // namespace

std::string AdcFrameHeader(int frame) {
    std::string out;
    out += kEol;
    out += kStarLine;
    out += kEol;
    out += "//";
    out += kEol;
    out += "//  Frame: ";
    out += Decimal(frame);
    out += kEol;
    out += "//";
    out += kEol;
    out += kStarLine;
    return out;
}

std::string AdcSegmentHeader(int frame, int segment) {
    std::string out;
    out += kEol;
    out += kEol;
    out += kSegmentRule;
    out += " Frame: ";
    out += Decimal(frame);
    out += ",  Segment: ";
    out += Decimal(segment);
    return out;
}

std::string AdcDecodedPage(std::span<const std::int32_t, kAdcSamples> samples) {
    std::string out;
    // Eight characters a cell, two for each of the 64 row breaks (256 / 2 = 128), and four for the
    // two extra line ends.
    out.reserve(kAdcSamples * 8 + kAdcSamples / 2 + 4);
    for (std::size_t i = 0; i < kAdcSamples; ++i) {
        if (i % 4 == 0) {
            out += kEol;
        }
        AppendCell(out, samples[i]);
        // After sample 127 this ends the row, and the break that sample 128 opens with then leaves
        // the empty line between the halves.
        if (i == kAdcSamples / 2 - 1 || i == kAdcSamples - 1) {
            out += kEol;
        }
    }
    return out;
}

std::string AdcRawPage(std::span<const std::uint32_t, kAdcBytes> bytes) {
    std::string out;
    out.reserve(kAdcBytes * 8 + kAdcBytes + 2);
    for (std::size_t i = 0; i < kAdcBytes; ++i) {
        if (i % 2 == 0) {
            out += kEol;
        }
        AppendCell(out, bytes[i]);
    }
    out += kEol;
    return out;
}

std::string AdcPageText(int frame, int segment, int page) {
    return " Frame: " + Decimal(frame) + ", Segment: " + Decimal(segment) + ", Page: " + Decimal(page);
}

}  // namespace rawdata
