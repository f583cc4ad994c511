#include "rawdata/record/RecordFiles.h"

#include "platform/BlockFileWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace rawdata {

namespace {

constexpr std::string_view kEol = "\r\n";
constexpr std::size_t kValueWidth = 6;
constexpr std::size_t kCsvValuesPerLine = 10;
constexpr std::size_t kFrameRuleLength = 84;
// The record text goes to the file in blocks of about this size (whole frames), formatted by a few
// threads and written by another while the next are formatted.
constexpr std::size_t kWriteChunk = 1 << 20;
// The longest "%-6d" of a 32-bit value: a sign and ten digits.
constexpr std::size_t kMaxValueText = 11;
// The longest frame line after the rows: the rule, " (Frame:", the number, ")" and two line ends.
constexpr std::size_t kMaxFrameRuleText = kFrameRuleLength + 8 + kMaxValueText + 1 + 2 * 2;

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

// The texts of the numbers below 10000: a recording of the largest panel holds tens of millions
// of values, and these make each a copy or two.
struct ValueTexts {
    // "%-8d" of each: the digits, then blanks. Eight bytes copy as one.
    std::array<char, 8 * 10000> padded{};
    // The four digits of each, leading zeros included.
    std::array<char, 4 * 10000> fourDigits{};
    ValueTexts() {
        for (unsigned v = 0; v < 10000; ++v) {
            char* text = padded.data() + 8 * v;
            std::memset(text, ' ', 8);
            std::to_chars(text, text + 8, v);
            fourDigits[4 * v] = static_cast<char>('0' + v / 1000);
            fourDigits[4 * v + 1] = static_cast<char>('0' + v / 100 % 10);
            fourDigits[4 * v + 2] = static_cast<char>('0' + v / 10 % 10);
            fourDigits[4 * v + 3] = static_cast<char>('0' + v % 10);
        }
    }
};

const ValueTexts& Texts() {
    static const ValueTexts texts;
    return texts;
}

// Writes "%-6d" of value at out and returns the end. Room for kMaxValueText bytes: a short value
// writes a few blanks past its end, which whatever follows overwrites.
char* PutPadded(char* out, std::int32_t value, const ValueTexts& texts) {
    // Without a branch on the sign: differ recordings mix both at random.
    const std::uint32_t negative = static_cast<std::uint32_t>(value) >> 31;
    const std::uint32_t magnitude = (static_cast<std::uint32_t>(value) ^ (0u - negative)) + negative;
    if (magnitude < 10000) {
        out[0] = '-';
        std::memcpy(out + negative, texts.padded.data() + 8 * magnitude, 8);
        return out + kValueWidth;
    }
    if (magnitude < 100000) {
        out[0] = '-';
        char* digits = out + negative;
        digits[0] = static_cast<char>('0' + magnitude / 10000);
        std::memcpy(digits + 1, texts.fourDigits.data() + 4 * (magnitude % 10000), 4);
        digits[5] = ' ';
        return out + kValueWidth;
    }
    // Seven characters or more: no blank follows.
    return std::to_chars(out, out + kMaxValueText, value).ptr;
}

// Writes one frame of the record text at out; returns the end. Room for FrameTextBound bytes.
char* PutFrame(char* out, std::span<const std::int32_t> frame, std::uint32_t tx, std::uint32_t rx,
               int frameNumber) {
    const ValueTexts& texts = Texts();
    const std::int32_t* value = frame.data();
    for (std::uint32_t t = 0; t < tx; ++t) {
        for (std::uint32_t r = 0; r < rx; ++r) {
            out = PutPadded(out, *value++, texts);
        }
        std::memcpy(out, kEol.data(), kEol.size());
        out += kEol.size();
    }
    std::memset(out, '*', kFrameRuleLength);
    out += kFrameRuleLength;
    constexpr std::string_view kFrameLabel = " (Frame:";
    std::memcpy(out, kFrameLabel.data(), kFrameLabel.size());
    out += kFrameLabel.size();
    out = std::to_chars(out, out + kMaxValueText, frameNumber).ptr;
    constexpr std::string_view kFrameEnd = ")\r\n\r\n";
    std::memcpy(out, kFrameEnd.data(), kFrameEnd.size());
    return out + kFrameEnd.size();
}

// The most bytes PutFrame writes for a frame of tx x rx values.
std::size_t FrameTextBound(std::uint32_t tx, std::uint32_t rx) {
    return std::size_t{tx} * rx * kMaxValueText + std::size_t{tx} * kEol.size() + kMaxFrameRuleText;
}

// Threads that format a recording: a large one takes a fraction of its time on one core, and
// the formatting then keeps up with the writing.
int FormatThreads() {
    constexpr int kMost = 3;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, kMost);
}

// Formats a recording in chunks of frames on a few threads of its own and sends the chunks to the
// writer in order: whichever thread finishes the next chunk due sends it, with any after it that
// are already done, so the writer never waits on a third thread to pass them on. At most kAhead
// chunks per thread are formatted ahead of those sent.
class ChunkFormatters {
public:
    static constexpr int kAhead = 2;

    // Blocks the writer needs so that no formatting thread waits for one that only a chunk not
    // yet sent could free: the chunks ahead, and two for the writer to write one with the next
    // queued behind it.
    static std::size_t BlocksFor(int threads) { return static_cast<std::size_t>(threads * kAhead + 2); }

    ChunkFormatters(const Recording& recording, int chunkFrames, int chunks, platform::BlockFileWriter& file,
                    int threads)
        : m_recording(recording),
          m_chunkFrames(chunkFrames),
          m_chunks(chunks),
          m_file(file),
          m_window(threads * kAhead) {
        for (int i = 0; i < threads; ++i) {
            try {
                m_threads.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // fewer threads, or none: Sent then formats each chunk itself
            }
        }
    }
    ~ChunkFormatters() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        Join();
        for (auto& [chunk, block] : m_ready) {
            m_file.giveBack(block);
        }
    }
    ChunkFormatters(const ChunkFormatters&) = delete;
    ChunkFormatters& operator=(const ChunkFormatters&) = delete;

    // Waits until chunk, and every chunk before it, went to the writer; false once a write failed.
    // Chunks are waited for in order.
    bool Sent(int chunk) {
        if (m_threads.empty()) {
            std::lock_guard lock(m_mutex);
            m_ready.emplace(chunk, Format(chunk));
            SendReady();
            return !m_failed;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || m_sent > chunk; });
        return !m_failed;
    }

    void Join() {
        for (std::thread& thread : m_threads) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

private:
    void Work() {
        for (;;) {
            int chunk = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] {
                    return m_stopping || m_failed || m_next >= m_chunks || m_next < m_sent + m_window;
                });
                if (m_stopping || m_failed || m_next >= m_chunks) {
                    return;
                }
                chunk = m_next++;
            }
            platform::BlockFileWriter::Block block = Format(chunk);
            {
                std::lock_guard lock(m_mutex);
                m_ready.emplace(chunk, block);
                SendReady();
            }
            m_changed.notify_all();
        }
    }

    // Sends the chunks done that are next in the file. Under m_mutex, which orders the sends.
    void SendReady() {
        for (auto next = m_ready.find(m_sent); next != m_ready.end() && !m_failed && !m_stopping;
             next = m_ready.find(m_sent)) {
            m_failed = !m_file.send(next->second).ok();
            m_ready.erase(next);
            ++m_sent;
        }
    }

    platform::BlockFileWriter::Block Format(int chunk) {
        platform::BlockFileWriter::Block block = m_file.take();
        char* out = block.bytes;
        const int first = chunk * m_chunkFrames;
        const int end = std::min(m_recording.frames, first + m_chunkFrames);
        for (int f = first; f < end; ++f) {
            out = PutFrame(out, m_recording.Frame(f), m_recording.tx, m_recording.rx, f + 1);
        }
        block.size = static_cast<std::size_t>(out - block.bytes);
        return block;
    }

    const Recording& m_recording;
    const int m_chunkFrames;
    const int m_chunks;
    platform::BlockFileWriter& m_file;
    const int m_window;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_next = 0;  // the next chunk to format
    int m_sent = 0;  // chunks sent so far
    bool m_stopping = false;
    bool m_failed = false;  // a write failed: nothing more is sent
    std::map<int, platform::BlockFileWriter::Block> m_ready;
    std::vector<std::thread> m_threads;
};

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
    const std::size_t start = out.size();
    out.resize(start + FrameTextBound(tx, rx));
    char* end = PutFrame(out.data() + start, frame, tx, rx, frameNumber);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

RecordSaveResult SaveRecordText(const std::filesystem::path& path, const Recording& recording,
                                int chipSelection, const std::function<void(int)>& progress,
                                std::stop_token stop) {
    const std::size_t frameBound = FrameTextBound(recording.tx, recording.rx);
    const int chunkFrames = static_cast<int>(std::max<std::size_t>(1, kWriteChunk / frameBound));
    const int chunks = (recording.frames + chunkFrames - 1) / chunkFrames;
    const int threads = std::min(FormatThreads(), std::max(chunks, 1));
    const std::string header = RecordTextHeader(recording.type, chipSelection, recording.tx, recording.rx);
    platform::BlockFileWriter file(
        path, std::max(header.size(), frameBound * static_cast<std::size_t>(chunkFrames)),
        ChunkFormatters::BlocksFor(threads));
    if (!file.open().ok()) {
        return RecordSaveResult::Failed;
    }
    platform::BlockFileWriter::Block first = file.take();
    std::memcpy(first.bytes, header.data(), header.size());
    first.size = header.size();
    if (!file.send(std::move(first)).ok()) {
        return RecordSaveResult::Failed;
    }

    ChunkFormatters formatters(recording, chunkFrames, chunks, file, threads);
    int framesDone = 0;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        if (stop.stop_requested()) {
            return RecordSaveResult::Stopped;  // the writer goes with what it has
        }
        if (!formatters.Sent(chunk)) {
            return RecordSaveResult::Failed;
        }
        const int end = std::min(recording.frames, framesDone + chunkFrames);
        for (; framesDone < end; ++framesDone) {
            if (stop.stop_requested()) {
                return RecordSaveResult::Stopped;
            }
            if (progress) {
                progress(framesDone + 1);
            }
        }
    }
    formatters.Join();
    if (!file.commit().ok()) {
        return RecordSaveResult::Failed;
    }
    return RecordSaveResult::Saved;
}

}  // namespace rawdata
