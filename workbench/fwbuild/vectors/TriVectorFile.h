#pragma once

#include "fwbuild/vectors/TriTable.h"
#include "fwbuild/vectors/TriTypes.h"
#include "fwbuild/vectors/VectorSink.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// A tester vector file being written: formats the generated lines of one chip, keeps the two
// counters, and hands the text to the sink in pieces of some kilobytes. Once the sink refuses a
// piece, nothing more is handed over and Failed() says so.
class TriVectorFile {
public:
    TriVectorFile(VectorSink& sink, const TriPins& pins);

    // Bytes copied as they are (template text).
    void Copy(std::span<const char> bytes);

    // One generated line: the counters grow by the line's cycles and by one, then the line shows
    // them. bit is the data column's character where the kind carries the bit; index and bitNumber
    // are the numbers its comment may carry.
    void AddLine(const TriLineKind& kind, char bit, std::uint32_t index, int bitNumber);
    void AddLines(TriLines kinds, char bit, std::uint32_t index, int bitNumber) {
        for (const TriLineKind& kind : kinds) {
            AddLine(kind, bit, index, bitNumber);
        }
    }

    void SetCounters(TriCounters counters) { m_counters = counters; }
    TriCounters Counters() const { return m_counters; }

    // Hands what is pending to the sink. False once the sink has refused anything.
    bool Flush();
    bool Failed() const { return m_failed; }

    // Forgets what is pending without handing it over.
    void Drop() { m_used = 0; }

private:
    // A line kind's text up to "; REM ": count, pin vector with the clock column (and a fixed
    // data column) filled in. Made once per kind and conversion.
    struct Prefix {
        const TriLineKind* kind = nullptr;
        std::size_t size = 0;
        char text[8 + 12 + 1 + kTriMaxPins + 6];
    };
    const Prefix& PrefixOf(const TriLineKind& kind);

    void Append(std::string_view text);
    void AppendNumber(std::int64_t value);

    VectorSink& m_sink;
    std::string_view m_pins;
    std::size_t m_clockColumn;
    std::size_t m_dataColumn;
    TriCounters m_counters;
    std::vector<Prefix> m_prefixes;  // by the kind's address, open addressing
    // The pending text: m_used bytes of m_text, whose size leaves room for one more line.
    std::vector<char> m_text;
    std::size_t m_used = 0;
    bool m_failed = false;
};
