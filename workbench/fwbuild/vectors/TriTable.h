#pragma once

#include "fwbuild/vectors/TriTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The vocabulary of a tester vector file, and one table per chip (and mode) written in it.
//
// A generated line is "\r\nSET FC", the cycle count right-aligned in 12 characters, a blank, the
// pin vector, "; REM ", the two counters as "cycle, line", then the comment. The pin vector is the
// chip's skeleton with its clock and data columns filled in by the line kind.

// The data column of a line kind that carries the bit being clocked ('1'/'0' written, 'H'/'L'
// compared); any other value is the pin character itself.
inline constexpr char kTriBit = '%';

// The numbers a comment carries: none; the bit number (text, bit, tail); or the byte's index and
// the bit number (text, index, "[", bit, tail), as in " data12[7]".
enum class TriNumbers : std::uint8_t { None, Bit, ByteBit };

struct TriLineKind {
    std::int32_t cycles;
    char clock;  // '0' or '1'
    char data;   // pin character, or kTriBit
    std::string_view comment;
    TriNumbers numbers = TriNumbers::None;
    std::string_view tail = {};
};

using TriLines = std::span<const TriLineKind>;

// A chip's pin vector: fixed pin characters, with 'c' at the clock column and 'd' at the data
// column. None is wider than kTriMaxPins.
inline constexpr std::size_t kTriMaxPins = 64;

struct TriPins {
    std::string_view skeleton;

    constexpr std::size_t ClockColumn() const { return skeleton.find('c'); }
    constexpr std::size_t DataColumn() const { return skeleton.find('d'); }
};

// The length field clocks (image length - 1) from topBit down to bit 0, with an acknowledge after
// bit 8 and after bit 0. The groups after bit 8 see bit 8 as their bit.
struct TriLengthField {
    int topBit;
    TriLines bit;  // every bit but 8 and 0
    TriLines bit8;
    TriLines ack8;
    TriLines bit0;
    TriLines ack0;
};

// Which wait line follows written byte k of n: after every 128th byte (and, where the flag says
// so, after the last byte), else after the first byte, else after any other; a rule without a line
// for the case adds none.
struct TriWaitRule {
    const TriLineKind* every128 = nullptr;
    bool alsoAfterLast = false;
    const TriLineKind* first = nullptr;
    const TriLineKind* other = nullptr;
};

// A byte group clocks bits 7 to 0, then the acknowledge, then the wait line where one is due.
struct TriByteGroup {
    TriLines bit;  // bits 7 to 1
    TriLines bit0;
    TriLines ack;
    TriWaitRule wait;
};

// Everything one direction of a chip needs.
struct TriDirectionTable {
    std::string_view headTemplate;
    std::string_view slaveTemplate;  // empty: no slave template (write direction)
    TriCounters lengthStart;         // counters before the length field's first line
    TriCounters dataStart;           // counters before the data part's first line
    TriLengthField length;
    TriByteGroup byte;
    char one;                  // data column of a set image bit in a byte group
    char zero;                 // and of a clear one
    bool padOddImage = false;  // an odd image gains a byte 0xFF at its end
};

struct TriChipTable {
    TriPins pins;
    TriDirectionTable write;
    TriDirectionTable read;

    const TriDirectionTable& Direction(TriDirection direction) const {
        return direction == TriDirection::Write ? write : read;
    }
};

// The table of a chip in a mode (KR3704 has one table for both).
const TriChipTable& TriTable(TriChip chip, TriMode mode);

// The chips' tables, one file each.
const TriChipTable& TriTableKR3704();
const TriChipTable& TriTableKR3404(TriMode mode);
const TriChipTable& TriTableKR3854(TriMode mode);
const TriChipTable& TriTableKR4701(TriMode mode);
