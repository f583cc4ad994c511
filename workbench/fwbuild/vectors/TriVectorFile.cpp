/*
 * Turns line kinds and template bytes into text, gathers it in one buffer and passes it to the
 * sink in large pieces. The fixed front of a line is built once per line kind and then copied, so
 * that adding a line costs little more than its bit, counters and comment. Text below a full piece
 * stays pending until Flush is called. A failed write is remembered: later text is dropped, though
 * lines still advance the counters.
 */
#include "fwbuild/vectors/TriVectorFile.h"

#include <cstring>

namespace {

// Text is handed to the sink once this much is pending: few calls, little memory. A line is far
// shorter than the room kept beyond it.
constexpr std::size_t kPieceBytes = 256 * 1024;
constexpr std::size_t kLineRoom = 4096;

constexpr std::size_t kPrefixSlots = 128;  // far more than a chip has line kinds

constexpr std::string_view kLineStart = "\r\nSET FC";
constexpr std::string_view kRem = "; REM ";
constexpr std::size_t kCountField = 12;
constexpr std::string_view kBlanks = "            ";

// Decimal digits of value at the end of digits; returns where they start.
char* Digits(char* end, std::uint64_t value) {
    // Runs at least once, so 0 gives the digit "0".
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

}  // namespace

// The skeleton must hold both a 'c' and a 'd', since the columns found here are used as indexes
// unchecked.
TriVectorFile::TriVectorFile(VectorSink& sink, const TriPins& pins)
    : m_sink(sink),
      m_pins(pins.skeleton),
      m_clockColumn(pins.ClockColumn()),
      m_dataColumn(pins.DataColumn()),
      m_prefixes(kPrefixSlots),
      m_text(kPieceBytes + kLineRoom) {}

// A hash table keyed by the line kind's address, with the next slot tried on a collision. The
// search ends only at a match or an empty slot, so fewer kinds than slots must be in use. A kind
// must keep its address and contents while the file lives, or a stale prefix would be found.
const TriVectorFile::Prefix& TriVectorFile::PrefixOf(const TriLineKind& kind) {
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(&kind) / sizeof(TriLineKind)) % kPrefixSlots;
    while (m_prefixes[slot].kind != &kind) {
        if (m_prefixes[slot].kind == nullptr) {
            Prefix& prefix = m_prefixes[slot];
            prefix.kind = &kind;
            char* p = prefix.text;
            std::memcpy(p, kLineStart.data(), kLineStart.size());
            p += kLineStart.size();
            std::memcpy(p, kBlanks.data(), kCountField);
            p += kCountField;
            // Written backwards from the field's end over the blanks: 530 leaves nine blanks in
            // front.
            Digits(p, static_cast<std::uint64_t>(kind.cycles));
            *p++ = ' ';
            std::memcpy(p, m_pins.data(), m_pins.size());
            p[m_clockColumn] = kind.clock;
            p[m_dataColumn] = kind.data;
            p += m_pins.size();
            std::memcpy(p, kRem.data(), kRem.size());
            p += kRem.size();
            prefix.size = static_cast<std::size_t>(p - prefix.text);
            return prefix;
        }
        slot = (slot + 1) % kPrefixSlots;
    }
    return m_prefixes[slot];
}

// Does not check for room: callers start below kPieceBytes and add at most kLineRoom.
void TriVectorFile::Append(std::string_view text) {
    std::memcpy(m_text.data() + m_used, text.data(), text.size());
    m_used += text.size();
}

void TriVectorFile::AppendNumber(std::int64_t value) {
    char* p = m_text.data() + m_used;
    if (value < 0) {
        *p++ = '-';
        value = -value;
    }
    // The width is needed first because Digits fills from the right; 1212 gives 4.
    std::size_t width = 1;
    for (std::int64_t rest = value / 10; rest != 0; rest /= 10) {
        ++width;
    }
    Digits(p + width, static_cast<std::uint64_t>(value));
    m_used = static_cast<std::size_t>(p + width - m_text.data());
}

void TriVectorFile::Copy(std::span<const char> bytes) {
    while (!bytes.empty() && !m_failed) {
        // Fills up to kPieceBytes and no further, leaving the line room free; the inner min keeps
        // the unsigned subtraction from wrapping.
        const std::size_t n = std::min(bytes.size(), kPieceBytes - std::min(m_used, kPieceBytes));
        Append(std::string_view(bytes.data(), n));
        bytes = bytes.subspan(n);
        if (m_used >= kPieceBytes) {
            Flush();
        }
    }
}

void TriVectorFile::AddLine(const TriLineKind& kind, char bit, std::uint32_t index, int bitNumber) {
    // Counted before printing, so a line shows the values at its own end: a 2-cycle line after
    // 259533, 1154 prints 259535, 1155.
    m_counters.cycle += kind.cycles;
    m_counters.line += 1;

    const Prefix& prefix = PrefixOf(kind);
    char* const line = m_text.data() + m_used;
    Append(std::string_view(prefix.text, prefix.size));
    if (kind.data == kTriBit) {
        // Replaces the placeholder in the copied text, leaving the cached prefix as it was. With
        // data column 7 the offset is 8 + 12 + 1 + 7 = 28.
        line[kLineStart.size() + kCountField + 1 + m_dataColumn] = bit;
    }
    AppendNumber(m_counters.cycle);
    Append(", ");
    AppendNumber(m_counters.line);

    Append(kind.comment);
    switch (kind.numbers) {
        case TriNumbers::None:
            break;
        case TriNumbers::Bit:
            AppendNumber(bitNumber);
            Append(kind.tail);
            break;
        case TriNumbers::ByteBit:
            AppendNumber(index);
            Append("[");
            AppendNumber(bitNumber);
            Append(kind.tail);
            break;
    }

    if (m_used >= kPieceBytes) {
        Flush();
    }
}

bool TriVectorFile::Flush() {
    if (!m_failed && m_used > 0 && !m_sink.Write(std::span<const char>(m_text.data(), m_used))) {
        m_failed = true;
    }
    // Emptied even after a failure, so that further lines cannot outgrow the buffer.
    m_used = 0;
    return !m_failed;
}
