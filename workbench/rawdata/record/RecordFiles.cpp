#include "rawdata/record/RecordFiles.h"

#include <array>
#include <charconv>
#include <limits>
#include <vector>

namespace rawdata {

namespace {

constexpr std::string_view kEol = "\r\n";
constexpr std::size_t kValueWidth = 6;
constexpr std::size_t kCsvValuesPerLine = 10;
constexpr std::size_t kFrameRuleLength = 84;
// The writer hands the file its text in pieces of about this size.
constexpr std::size_t kWriteChunk = 1 << 20;

constexpr std::array<std::string_view, 5> kChipLines{
    "Chip Ver: KR3705", "Chip Ver: KR3707", "Chip Ver: KR3805", "Chip Ver: KR3807", "Chip Ver: KR3x04",
};

void AppendInt(std::string& out, std::int64_t value) {
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ec;  // 24 characters hold every 64-bit value
    out.append(digits.data(), end);
}

// "%-6d": the number, then blanks up to six characters.
void AppendPadded(std::string& out, std::int32_t value) {
    const std::size_t start = out.size();
    AppendInt(out, value);
    const std::size_t length = out.size() - start;
    if (length < kValueWidth) {
        out.append(kValueWidth - length, ' ');
    }
}

}  // namespace

std::optional<std::size_t> RecordValueCount(int frames, std::uint32_t tx, std::uint32_t rx) {
    if (frames < 1 || frames > kMaxRecordFrames || !IsValidChannelCount(tx) || !IsValidChannelCount(rx)) {
        return std::nullopt;
    }
    constexpr std::size_t kMaxValues = std::numeric_limits<std::size_t>::max() / sizeof(std::int32_t);
    const std::size_t perFrame = std::size_t{tx} * rx;
    if (static_cast<std::size_t>(frames) > kMaxValues / perFrame) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(frames) * perFrame;
}

std::string FormatRecordCsv(std::span<const std::int32_t> values) {
    std::string out;
    out.reserve(values.size() * (kValueWidth + 1) + values.size() / kCsvValuesPerLine * kEol.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        AppendPadded(out, values[i]);
        out += ',';
        if ((i + 1) % kCsvValuesPerLine == 0) {
            out += kEol;
        }
    }
    return out;
}

std::string FormatRecordCsv(const Recording& recording) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(recording.frames));
    for (int f = 0; f < recording.frames; ++f) {
        values[static_cast<std::size_t>(f)] = recording.NodeValue(f);
    }
    return FormatRecordCsv(values);
}

std::string RecordTextHeader(std::int32_t recordType, int chipSelection, std::uint32_t tx, std::uint32_t rx) {
    const std::string rule(34, '=');
    std::string out = rule;
    out += recordType == 1 ? "   Record Differ Data " : "   Record Raw Data ";
    out += rule;
    out += kEol;
    out += kEol;
    if (chipSelection >= 0 && static_cast<std::size_t>(chipSelection) < kChipLines.size()) {
        out += kChipLines[static_cast<std::size_t>(chipSelection)];
        out += kEol;
    }
    out += "Used Tx: ";
    AppendInt(out, tx);
    out += ' ';
    out += kEol;
    out += "Used Rx: ";
    AppendInt(out, rx);
    out += ' ';
    out += kEol;
    out += kEol;
    return out;
}

void AppendRecordTextFrame(std::string& out, std::span<const std::int32_t> frame, std::uint32_t tx,
                           std::uint32_t rx, int frameNumber) {
    for (std::uint32_t t = 0; t < tx; ++t) {
        for (std::uint32_t r = 0; r < rx; ++r) {
            AppendPadded(out, frame[std::size_t{t} * rx + r]);
        }
        out += kEol;
    }
    out.append(kFrameRuleLength, '*');
    out += " (Frame:";
    AppendInt(out, frameNumber);
    out += ')';
    out += kEol;
    out += kEol;
}

RecordSaveResult SaveRecordText(const std::filesystem::path& path, const Recording& recording,
                                int chipSelection, const std::function<void(int)>& progress,
                                std::stop_token stop) {
    platform::AtomicFile file(path);
    if (!file.open().ok()) {
        return RecordSaveResult::Failed;
    }
    std::string text = RecordTextHeader(recording.type, chipSelection, recording.tx, recording.rx);
    text.reserve(kWriteChunk + std::size_t{recording.tx} * recording.rx * 8 + 256);
    for (int f = 0; f < recording.frames; ++f) {
        if (stop.stop_requested()) {
            file.discard();
            return RecordSaveResult::Stopped;
        }
        AppendRecordTextFrame(text, recording.Frame(f), recording.tx, recording.rx, f + 1);
        if (text.size() >= kWriteChunk) {
            if (!file.write(text).ok()) {
                return RecordSaveResult::Failed;
            }
            text.clear();
        }
        if (progress) {
            progress(f + 1);
        }
    }
    if (!file.write(text).ok() || !file.commit().ok()) {
        return RecordSaveResult::Failed;
    }
    return RecordSaveResult::Saved;
}

}  // namespace rawdata
