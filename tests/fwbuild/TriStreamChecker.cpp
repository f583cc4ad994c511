/*
 * Checks a vector file while it arrives in pieces of arbitrary size. Write gathers the bytes and
 * lets Step take one template or line at a time until more text is needed; Finish runs the same
 * steps with the end known. Line takes a vector line apart and compares its counters with the line
 * before, then Bits follows the clocking and gathers the length value and the bytes. Problems are
 * noted and reading goes on, so one pass can report several.
 */
#include "TriStreamChecker.h"

#include <algorithm>
#include <cstring>
#include <utility>

// The line parser works on plain pointers: it reads hundreds of megabytes in the sanitizer build,
// where every addressable temporary costs.

namespace {

// The CR LF belongs to the start of a line, so where a line ends is known only from what follows
// it.
constexpr std::string_view kLineStart = "\r\nSET FC";
constexpr std::size_t kCountField = 12;
constexpr std::string_view kRem = "; REM ";
constexpr std::size_t kMaxProblems = 8;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool Same(const char* a, const char* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

bool Equal(const char* p, std::string_view text) {
    return Same(p, text.data(), text.size());
}

// The decimal number at p (no sign, no leading zero); end is null when there is none.
struct Number {
    const char* end;
    std::int64_t value;
};

// Takes at most 12 digits, which cannot overflow 64 bits. A thirteenth digit or a leading zero as
// in "07" makes the number invalid, while "0" alone is fine.
Number TakeNumber(const char* p, const char* limit) {
    const char* q = p;
    std::int64_t value = 0;
    while (q < limit && IsDigit(*q) && q - p < 12) {
        value = value * 10 + (*q - '0');
        ++q;
    }
    if (q == p || (q - p > 1 && *p == '0') || (q < limit && IsDigit(*q))) {
        return {nullptr, 0};
    }
    return {q, value};
}

// A generated line taken apart.
struct Fields {
    std::int64_t cycles;
    std::int64_t cycle;
    std::int64_t line;
    char clock;
    char data;
    // Both pointers look into the caller's text and hold only while it stays in place.
    const char* comment;
    const char* end;
};

// Splits the line [p, end) (without its line start and any closing CR LF); null when it reads as
// a vector line, else what is wrong with it.
const char* Split(const char* p, const char* end, const std::string& pins, std::size_t clockColumn,
                  std::size_t dataColumn, Fields& f) {
    const std::size_t width = pins.size();
    // The size is tested first, since the reads at fixed offsets below rely on it. With an 11
    // column pin vector the least is 12 + 1 + 11 + 6 = 30 characters.
    if (static_cast<std::size_t>(end - p) < kCountField + 1 + width + kRem.size() || p[kCountField] != ' ' ||
        !Equal(p + kCountField + 1 + width, kRem)) {
        return "bad line layout or pin vector width";
    }
    const char* digits = p;
    while (digits < p + kCountField && *digits == ' ') {
        ++digits;
    }
    const Number cycles = TakeNumber(digits, p + kCountField);
    // The count must have a blank before it and reach the last column of its field, as
    // right-aligned printing leaves it.
    if (digits == p || cycles.end != p + kCountField) {
        return "bad cycle count field";
    }
    f.cycles = cycles.value;

    // The fixed columns, as the runs around the clock and data columns.
    const char* v = p + kCountField + 1;
    const std::size_t first = std::min(clockColumn, dataColumn);
    const std::size_t second = std::max(clockColumn, dataColumn);
    // For the skeleton "10c1d111110" the runs are "10", "1" and "111110". The skeleton must hold
    // both letters, or the columns taken from it are meaningless.
    if (!Same(v, pins.data(), first) || !Same(v + first + 1, pins.data() + first + 1, second - first - 1) ||
        !Same(v + second + 1, pins.data() + second + 1, width - second - 1)) {
        return "a fixed pin column changed";
    }
    f.clock = v[clockColumn];
    f.data = v[dataColumn];
    if ((f.clock != '0' && f.clock != '1') ||
        (f.data != '0' && f.data != '1' && f.data != 'H' && f.data != 'L' && f.data != 'X')) {
        return "bad clock or data column";
    }

    const Number cycle = TakeNumber(v + width + kRem.size(), end);
    if (cycle.end == nullptr || end - cycle.end < 2 || !Equal(cycle.end, ", ")) {
        return "bad cycle counter";
    }
    const Number line = TakeNumber(cycle.end + 2, end);
    if (line.end == nullptr) {
        return "bad line counter";
    }
    f.cycle = cycle.value;
    f.line = line.value;
    f.comment = line.end;
    f.end = end;
    return nullptr;
}

// The bit number of a length field's setup comment ("...data_length[15]", "...address[14] "), or -1.
int LengthBitOf(const char* p, const char* end) {
    // One blank after the bracket is allowed, so "flash_end_address[14] " gives 14. Other field
    // names and empty brackets give -1.
    if (end > p && end[-1] == ' ') {
        --end;
    }
    if (end == p || end[-1] != ']') {
        return -1;
    }
    const char* open = end - 1;
    while (open > p && IsDigit(open[-1])) {
        --open;
    }
    const std::string_view before(p, static_cast<std::size_t>(open - p));
    if (!before.ends_with("data_length[") && !before.ends_with("flash_end_address[")) {
        return -1;
    }
    const Number bit = TakeNumber(open, end - 1);
    return bit.end == end - 1 ? static_cast<int>(bit.value) : -1;
}

// The byte index and bit number of a byte's setup comment (" data12[7]"); index -1 when it is not
// one.
struct ByteBit {
    std::int64_t index;
    int bit;
};

ByteBit ByteBitOf(const char* p, const char* end) {
    constexpr std::string_view kData = " data";
    // The shortest match is " data0[7]", nine characters: the five of the prefix and four more.
    if (static_cast<std::size_t>(end - p) < kData.size() + 4 || !Equal(p, kData) || end[-1] != ']') {
        return {-1, 0};
    }
    const Number index = TakeNumber(p + kData.size(), end);
    // The last character is known to be ']', so the digits stop before end and this read stays
    // inside the line.
    if (index.end == nullptr || *index.end != '[') {
        return {-1, 0};
    }
    const Number bit = TakeNumber(index.end + 1, end);
    if (bit.end != end - 1) {
        return {-1, 0};
    }
    return {index.value, static_cast<int>(bit.value)};
}

}  // namespace

// The columns are searched in m_expect, not in the moved-from parameter; m_expect is declared
// before them and so is filled first.
TriStreamChecker::TriStreamChecker(Expect expect)
    : m_expect(std::move(expect)),
      m_clockColumn(m_expect.pins.find('c')),
      m_dataColumn(m_expect.pins.find('d')) {}

// A piece may end anywhere, even inside a template or a CR LF. The result is true even after
// problems, so the writer is not stopped by them.
bool TriStreamChecker::Write(std::span<const char> bytes) {
    m_pending.append(bytes.data(), bytes.size());
    while (Step(false)) {
    }
    // Must come before the erase: m_lastLine is a view into m_pending, which the erase and the
    // next append may move.
    KeepLastLine();
    // Keep the unread rest only.
    if (m_pos > 0) {
        m_pending.erase(0, m_pos);
        m_pos = 0;
    }
    return true;
}

void TriStreamChecker::Finish() {
    // With nothing left unread the loop does not run, and a template cut short then shows only in
    // the phase tested below.
    while (m_pos < m_pending.size() && Step(true)) {
    }
    KeepLastLine();
    if (m_phase != Phase::DataLines) {
        Problem("the file ends before its data section");
    }
    if (m_bitLinesDue != 0 || m_nextByteBit != 7) {
        Problem("the file ends inside a byte group");
    }
    // The last byte has no following group to close it, so its lines are counted up to the last
    // line read.
    if (!m_bytes.empty()) {
        m_linesPerByte.push_back(static_cast<std::uint16_t>(m_now.line - m_byteFirstLine));
    }
}

// Returns true when it got further and may be called again, false when it needs more bytes or has
// given up on the pending text.
bool TriStreamChecker::Step(bool atEnd) {
    switch (m_phase) {
        case Phase::Head:
            if (!MatchTemplate(m_expect.head, atEnd)) {
                return false;
            }
            m_phase = Phase::LengthLines;
            m_section = &m_length;
            return true;
        case Phase::Slave:
            if (!MatchTemplate(m_expect.slave, atEnd)) {
                return false;
            }
            m_phase = Phase::DataLines;
            m_section = &m_data;
            return true;
        case Phase::LengthLines:
        case Phase::DataLines:
            break;
    }

    const char* const rest = m_pending.data() + m_pos;
    const std::size_t size = m_pending.size() - m_pos;
    // Too few bytes to recognise a line start. At the end of the stream no more will come, so the
    // rest is then treated as text that is no vector line.
    if (size < kLineStart.size()) {
        if (!atEnd) {
            return false;
        }
    } else if (Equal(rest, kLineStart)) {
        // The line runs to the next CR (generated text holds none but in CR LF); that CR LF is
        // the line's own when no vector line follows it.
        const auto* cr = static_cast<const char*>(std::memchr(rest + 2, '\r', size - 2));
        std::size_t end = cr == nullptr ? size : static_cast<std::size_t>(cr - rest);
        // Eight bytes from the CR on are needed to tell whether it starts the next line or closes
        // this one.
        if (!atEnd && (cr == nullptr || size < end + kLineStart.size())) {
            return false;
        }
        // In "\r\n\r\nSET FC" the first CR LF closes this line and the second starts the next; a
        // single one before "SET FC" is left for the next line.
        if (cr != nullptr && size >= end + 2 && rest[end + 1] == '\n' &&
            (size < end + kLineStart.size() || !Equal(rest + end, kLineStart))) {
            end += 2;
        }
        Line(rest, end);
        m_pos += end;
        return true;
    }
    // In the read direction, the first text that is no vector line must be the slave template.
    // Nothing is consumed here; the next step compares it.
    if (m_phase == Phase::LengthLines && m_expect.read) {
        m_phase = Phase::Slave;
        return true;
    }
    Problem("text other than a vector line", std::string_view(rest, std::min<std::size_t>(size, 40)));
    // Drops all that is pending, so the same text is not reported again; reading resumes with the
    // next bytes written.
    m_pos = m_pending.size();
    return false;
}

// Compares as much as has arrived and keeps the progress in m_matched: a template of 100 bytes
// coming in pieces of 60 takes 60, then 40, and leaves 20 unread. Differing bytes are reported but
// still stepped over, so the position stays right for what follows.
bool TriStreamChecker::MatchTemplate(const std::string& expected, bool atEnd) {
    const std::string_view rest = std::string_view(m_pending).substr(m_pos);
    const std::size_t n = std::min(rest.size(), expected.size() - m_matched);
    if (rest.substr(0, n) != std::string_view(expected).substr(m_matched, n)) {
        Problem("the template's bytes differ", std::string_view(expected).substr(m_matched, 40));
    }
    m_matched += n;
    m_pos += n;
    if (m_matched < expected.size()) {
        if (atEnd) {
            Problem("the file ends inside a template");
        }
        return false;
    }
    m_matched = 0;
    return true;
}

void TriStreamChecker::Line(const char* text, std::size_t size) {
    const std::string_view whole(text, size);
    const char* end = text + size;
    if (size >= 2 && end[-2] == '\r' && end[-1] == '\n') {
        NoteCrlf(whole);
        // Only the parsed range loses the CR LF; whole keeps it for the reports and for the
        // section's last line.
        end -= 2;
    }
    Fields f{};
    if (const char* wrong =
            Split(text + kLineStart.size(), end, m_expect.pins, m_clockColumn, m_dataColumn, f)) {
        // Returns before m_now is updated, so the next line is compared with the last line that
        // could be split.
        return Problem(wrong, whole);
    }

    const ByteBit byteBit = ByteBitOf(f.comment, f.end);
    if (m_phase == Phase::LengthLines && byteBit.index >= 0) {
        m_section = &m_data;  // the data section follows the length field without a template
        m_phase = Phase::DataLines;
    }
    const TriCounters now{static_cast<std::int32_t>(f.cycle), static_cast<std::int32_t>(f.line)};
    Section& section = *m_section;
    // The first line of a section has no predecessor to match, so the counters may jump between
    // sections.
    if (section.lines == 0) {
        StartSection(section, now, f.cycles, whole);
    } else if (now.cycle != m_now.cycle + f.cycles || now.line != m_now.line + 1) {
        Problem("the counters do not go on from the line before", whole);
    }
    ++section.lines;
    section.end = now;
    Remember(section, whole);
    m_now = now;

    constexpr std::string_view kDelay = " delay";
    if (f.end - f.comment >= 6 && Equal(f.comment, kDelay)) {
        if (m_bytes.empty() || f.clock != '0' || f.data != 'H') {
            return Problem("wait line outside a byte group, or not clock low and data 'H'", whole);
        }
        NoteWait(static_cast<std::int32_t>(f.cycles),
                 std::string_view(f.comment, static_cast<std::size_t>(f.end - f.comment)));
    }
    Bits(f.clock, f.data, byteBit.index, byteBit.index >= 0 ? byteBit.bit : LengthBitOf(f.comment, f.end),
         now, whole);
}

void TriStreamChecker::NoteCrlf(std::string_view line) {
    m_crlfLines.emplace_back(line);
}

void TriStreamChecker::NoteWait(std::int32_t cycles, std::string_view comment) {
    // A wait belongs to the byte begun last. Line has made sure that there is one, else the index
    // would wrap.
    m_waits.push_back({static_cast<std::uint32_t>(m_bytes.size() - 1), cycles, std::string(comment)});
}

void TriStreamChecker::StartSection(Section& section, TriCounters now, std::int64_t cycles,
                                    std::string_view line) {
    section.start = {now.cycle - static_cast<std::int32_t>(cycles), now.line - 1};
    section.firstLine = line;
}

// A section's last line is copied out only when the section ends or the text it lies in goes.
void TriStreamChecker::Remember(Section& section, std::string_view line) {
    // A change of section copies out the old section's last line before the pointer and the view
    // are overwritten.
    if (m_lastSection != &section) {
        KeepLastLine();
    }
    m_lastSection = &section;
    m_lastLine = line;
}

void TriStreamChecker::KeepLastLine() {
    // Null means nothing is waiting to be copied, so repeated calls do no harm.
    if (m_lastSection != nullptr) {
        m_lastSection->lastLine.assign(m_lastLine);
        m_lastSection = nullptr;
    }
}

// A bit takes three lines. Its setup line sets m_bitLinesDue to 2; the next two must show clock
// '1', then '0', with the same data character. While they are due, a line is judged by these alone
// and its comment is not looked at.
void TriStreamChecker::Bits(char clock, char data, std::int64_t byteIndex, int bit, TriCounters now,
                            std::string_view whole) {
    if (m_bitLinesDue > 0) {
        const char wantClock = m_bitLinesDue == 2 ? '1' : '0';
        if (clock != wantClock || data != m_bitData) {
            Problem("a bit's clock lines do not hold its data", whole);
        }
        --m_bitLinesDue;
        return;
    }
    if (bit < 0) {
        return;  // not a setup line
    }

    const bool set = data == '1' || data == 'H';
    if (m_section == &m_length && byteIndex < 0) {
        // The width of the field is not given beforehand, so the first setup line fixes the top
        // bit and each later one must be one lower.
        if (m_nextLengthBit < 0) {
            m_nextLengthBit = bit;  // the field's top bit
        }
        if (bit != m_nextLengthBit || (data != '1' && data != '0') || clock != '0') {
            Problem("length bit out of order or not written", whole);
        }
        m_lengthValue |= (set ? 1U : 0U) << bit;
        ++m_lengthBits;
        --m_nextLengthBit;
    } else if (m_section == &m_data && byteIndex >= 0) {
        const bool wantData = m_expect.read ? (data == 'H' || data == 'L') : (data == '1' || data == '0');
        // At bit 7 the byte is not yet in m_bytes, so its index equals the size; for the lower
        // bits it is the last element. After three bytes, " data3[7]" is met with size 3 and "
        // data3[6]" with size 4.
        const std::size_t wantIndex = m_nextByteBit == 7 ? m_bytes.size() : m_bytes.size() - 1;
        if (static_cast<std::size_t>(byteIndex) != wantIndex || bit != m_nextByteBit || !wantData ||
            clock != '0') {
            Problem("byte bit out of order or of the wrong kind", whole);
        }
        if (bit == 7) {
            if (!m_bytes.empty()) {
                m_linesPerByte.push_back(static_cast<std::uint16_t>(now.line - 1 - m_byteFirstLine));
            }
            m_byteFirstLine = now.line - 1;
            m_bytes.push_back(0);
            m_byteValue = 0;
        }
        // Bits come highest first, so each one shifts the earlier ones up.
        m_byteValue = (m_byteValue << 1) | (set ? 1U : 0U);
        m_bytes.back() = static_cast<std::uint8_t>(m_byteValue);
        // Back at 7 after bit 0, which Finish takes as the sign that no byte is half read.
        m_nextByteBit = bit == 0 ? 7 : bit - 1;
    } else {
        return Problem("a bit of the wrong section", whole);
    }
    m_bitData = data;
    m_bitLinesDue = 2;
}

void TriStreamChecker::Problem(std::string_view what, std::string_view line) {
    // Only the first eight problems are kept, which bounds the list however broken the file is.
    if (m_problems.size() < kMaxProblems) {
        std::string text(what);
        if (!line.empty()) {
            text += ": ";
            text += line;
        }
        m_problems.push_back(std::move(text));
    }
}

// The fixed columns use only '0', '1' and 'L', so the letters 'c' and 'd' mark the clock and data
// columns without doubt. The direction does not change the pins, only which data characters are
// expected and whether a slave template follows the length field.
TriStreamChecker::Expect TriExpect(TriChip chip, TriDirection direction, std::string head,
                                   std::string slave) {
    std::string pins;
    switch (chip) {
        case TriChip::KR3704:
            pins = "1101111111cd11" + std::string(28, 'L') + "10";
            break;
        case TriChip::KR3404:
            pins = "100001cd11111" + std::string(48, 'L') + "10";
            break;
        case TriChip::KR3854:
            pins = "100cd11111" + std::string(21, 'L') + "10";
            break;
        case TriChip::KR4701:
            pins = "10c1d111110";
            break;
    }
    TriStreamChecker::Expect expect;
    expect.pins = std::move(pins);
    expect.read = direction == TriDirection::Read;
    expect.head = std::move(head);
    expect.slave = std::move(slave);
    return expect;
}
