/*
 * Turns the engine's noise values into the text of a result file. NoiseResultOf copies the results
 * out of the shared state, so formatting needs no access to it afterwards. NoiseFileFormFor picks
 * the form from a path, and FormatNoiseResult builds the text in one string: a title in the text
 * form only, the summary line, then either the self-capacitance lines or the matrix.
 */
#include "rawdata/noise/NoiseResultFile.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace rawdata {

namespace {

// Lines end as a text file writes them.
constexpr std::string_view kEol = "\r\n";
constexpr std::string_view kTitle =
    "********************************Noise Testing Result********************************";

void Append(std::string& out, std::uint32_t n, std::string_view after) {
    out += std::to_string(n);
    out += after;
}

void Append(std::string& out, float value, std::string_view after) {
    out += FixedTwo(static_cast<double>(value));
    out += after;
}

void Summary(std::string& out, const NoiseResult& r, NoiseFileForm form) {
    const bool csv = form == NoiseFileForm::Csv;
    out += csv ? "NoiseMax:," : "NoiseMax:";
    // With 1.5, 0.75 and 0.25 the csv line reads "NoiseMax:,1.50, NoiseAvr:,0.75,
    // NoiseMin:,0.25,".
    Append(out, r.maximum, csv ? ", NoiseAvr:," : ", NoiseAvr:");
    Append(out, r.average, csv ? ", NoiseMin:," : ", NoiseMin:");
    Append(out, r.minimum, csv ? "," : "");
    out += kEol;
}

void SelfCapLines(std::string& out, const NoiseResult& r, NoiseFileForm form) {
    // Both forms keep their tabs here; only the header's start differs.
    out += form == NoiseFileForm::Csv ? "\t," : "\t";
    for (std::uint32_t i = 1; i <= r.scapCount; ++i) {
        Append(out, i, "\t");
    }
    out += kEol;
    // The leading tab stands in for a row number and keeps the values under their channel numbers.
    out += "\t";
    for (std::uint32_t i = 0; i < r.scapCount; ++i) {
        Append(out, r.scapNoise[i], "\t");
    }
    out += kEol;
}

// Channel numbers are written from 1 while the matrix is indexed from 0. With one Tx and two Rx
// channels the csv rows are a tab and ",1,2,", then "1,0.50,0.25,".
void MatrixLines(std::string& out, const NoiseResult& r, NoiseFileForm form) {
    const std::string_view sep = form == NoiseFileForm::Csv ? "," : "\t";
    out += form == NoiseFileForm::Csv ? "\t," : "\t";
    for (std::uint32_t c = 1; c <= r.rx; ++c) {
        Append(out, c, sep);
    }
    out += kEol;
    for (std::uint32_t t = 0; t < r.tx; ++t) {
        Append(out, t + 1, sep);
        for (std::uint32_t c = 0; c < r.rx; ++c) {
            Append(out, r.noise[t][c], sep);
        }
        out += kEol;
    }
}

}  // namespace

std::string FixedTwo(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    // to_chars fails when the digits do not fit the 64 characters, which no finite float can cause
    // but a very large double can.
    if (ec != std::errc{}) {
        return "0.00";
    }
    return std::string(buffer.data(), end);
}

NoiseFileForm NoiseFileFormFor(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    // The directory is cut off first, so a dot in it is not taken for an extension:
    // "run.txt/noise" gives Csv.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) {
        return NoiseFileForm::Csv;
    }
    const std::string_view ext = name.substr(dot + 1);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const bool txt = ext.size() == 3 && lower(ext[0]) == 't' && lower(ext[1]) == 'x' && lower(ext[2]) == 't';
    return txt ? NoiseFileForm::Text : NoiseFileForm::Csv;
}

NoiseResult NoiseResultOf(const RawDataState& state, bool selfCap, std::uint32_t tx, std::uint32_t rx) {
    NoiseResult r;
    r.selfCap = selfCap;
    // The counts are limited to the array sizes because the line writers index the noise arrays
    // with them unchecked.
    r.tx = std::min<std::uint32_t>(tx, kMaxChannels);
    r.rx = std::min<std::uint32_t>(rx, kMaxChannels);
    r.scapCount = std::min<std::uint32_t>(state.scap.channels + state.scap.keys, kMaxSCapValues);
    r.maximum = state.noiseMax;
    r.average = state.noiseAvg;
    r.minimum = state.noiseMin;
    r.noise = state.noise;
    r.scapNoise = state.scapNoise;
    return r;
}

std::string FormatNoiseResult(const NoiseResult& r, NoiseFileForm form) {
    std::string out;
    // An estimate of about 8 characters per cell that only saves reallocations: 15 by 10 channels
    // reserve 64 + 16 * 11 * 8 = 1472.
    out.reserve(64 + static_cast<std::size_t>(r.tx + 1) * (r.rx + 1) * 8);
    if (form == NoiseFileForm::Text) {
        out += kTitle;
        out += kEol;
    }
    Summary(out, r, form);
    if (r.selfCap) {
        SelfCapLines(out, r, form);
    } else {
        MatrixLines(out, r, form);
    }
    return out;
}

}  // namespace rawdata
