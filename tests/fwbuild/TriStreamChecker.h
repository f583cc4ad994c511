#pragma once

#include "fwbuild/vectors/TriTypes.h"
#include "fwbuild/vectors/VectorSink.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A sink that reads a vector file as it streams past and checks its build, keeping only what a
// test asks about afterwards (so a file of hundreds of megabytes costs a few megabytes):
// - the head template, then generated lines, then (read direction) the slave template, then the
//   data section's lines, and nothing else;
// - every generated line has the line format and the chip's pin vector, with fixed columns as the
//   skeleton says ('c' clock, 'd' data);
// - within each section the cycle counter grows by each line's count and the line counter by one;
// - every bit is clocked by a setup line (clock low) and two lines with the clock high then low,
//   all holding the same data character; the bits decode to the length value and the bytes.
// A section starts with its first line; the data section with the line of " data0[7]".
class TriStreamChecker final : public VectorSink {
public:
    struct Expect {
        std::string pins;   // skeleton with 'c' and 'd'
        bool read = false;  // data bits 'H'/'L', and a slave template after the length field
        std::string head;
        std::string slave;
    };

    struct Section {
        TriCounters start;  // the counters before its first line
        TriCounters end;    // after its last line
        std::uint32_t lines = 0;
        std::string firstLine;
        std::string lastLine;
    };

    struct Wait {
        std::uint32_t afterByte;
        std::int32_t cycles;
        std::string comment;
    };

    explicit TriStreamChecker(Expect expect);

    bool Write(std::span<const char> bytes) override;
    // The end of the stream: checks what is left.
    void Finish();

    // Up to a few problems found, each with the line counter where it was met; empty when the
    // file is sound.
    const std::vector<std::string>& Problems() const { return m_problems; }

    const Section& LengthField() const { return m_length; }
    const Section& DataSection() const { return m_data; }
    int LengthBits() const { return m_lengthBits; }  // bits clocked in the length field
    std::uint32_t LengthValue() const { return m_lengthValue; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // Lines of each byte group, in order.
    const std::vector<std::uint16_t>& LinesPerByte() const { return m_linesPerByte; }
    const std::vector<Wait>& Waits() const { return m_waits; }
    // Generated lines whose comment ends with CR LF.
    const std::vector<std::string>& LinesEndingInCrlf() const { return m_crlfLines; }

private:
    enum class Phase { Head, LengthLines, Slave, DataLines };

    bool Step(bool atEnd);
    bool MatchTemplate(const std::string& expected, bool atEnd);
    void Line(const char* text, std::size_t size);
    void NoteCrlf(std::string_view line);
    void NoteWait(std::int32_t cycles, std::string_view comment);
    void StartSection(Section& section, TriCounters now, std::int64_t cycles, std::string_view line);
    void Remember(Section& section, std::string_view line);
    void KeepLastLine();
    // bit: the bit number of a setup line, or -1; byteIndex: the byte of a byte's setup line, or -1.
    void Bits(char clock, char data, std::int64_t byteIndex, int bit, TriCounters now,
              std::string_view whole);
    void Problem(std::string_view what, std::string_view line = {});

    Expect m_expect;
    std::size_t m_clockColumn;
    std::size_t m_dataColumn;

    std::string m_pending;
    std::size_t m_pos = 0;
    Phase m_phase = Phase::Head;
    std::size_t m_matched = 0;  // template bytes matched so far

    Section m_length;
    Section m_data;
    Section* m_section = nullptr;
    Section* m_lastSection = nullptr;  // whose last line is m_lastLine, not yet copied out
    std::string_view m_lastLine;
    TriCounters m_now;

    // The bit being clocked: lines still due after its setup line, and its data character.
    int m_bitLinesDue = 0;
    char m_bitData = 0;
    int m_lengthBits = 0;
    int m_nextLengthBit = -1;
    std::uint32_t m_lengthValue = 0;
    int m_nextByteBit = 7;
    std::uint32_t m_byteValue = 0;
    std::int32_t m_byteFirstLine = 0;

    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint16_t> m_linesPerByte;
    std::vector<Wait> m_waits;
    std::vector<std::string> m_crlfLines;
    std::vector<std::string> m_problems;
};

// The expectations of a chip's file from the templates in folder.
TriStreamChecker::Expect TriExpect(TriChip chip, TriDirection direction, std::string head, std::string slave);
