/*
 * Expands the length value and the image bytes into vector lines, most significant bit first,
 * using the line patterns of the direction's table. Failures are not returned here; the caller
 * asks the file after the calls.
 */
#include "fwbuild/vectors/TriGenerators.h"

void AddLengthField(TriVectorFile& file, const TriDirectionTable& table, std::uint32_t value) {
    const TriLengthField& field = table.length;
    file.SetCounters(table.lengthStart);
    // With topBit 15, the value 299 goes out as 0000 0001, the ack8 lines, 0010 1011, then the
    // ack0 lines.
    for (int b = field.topBit; b >= 0; --b) {
        const char bit = (value >> b) & 1U ? '1' : '0';
        if (b == 8) {
            file.AddLines(field.bit8, bit, 0, b);
            file.AddLines(field.ack8, bit, 0, b);
        } else if (b == 0) {
            file.AddLines(field.bit0, bit, 0, b);
            file.AddLines(field.ack0, bit, 0, b);
        } else {
            file.AddLines(field.bit, bit, 0, b);
        }
    }
}

void AddByteGroup(TriVectorFile& file, const TriDirectionTable& table, std::uint8_t byte, std::uint32_t index,
                  std::uint32_t count) {
    const TriByteGroup& group = table.byte;
    for (int b = 7; b >= 0; --b) {
        const char bit = (byte >> b) & 1U ? table.one : table.zero;
        file.AddLines(b == 0 ? group.bit0 : group.bit, bit, index, b);
    }
    file.AddLines(group.ack, 0, index, 0);
    if (const TriLineKind* wait = WaitAfter(group.wait, index, count)) {
        file.AddLine(*wait, 0, index, 0);
    }
}

// Returns a pointer into the rule, or null for no wait line. The 128 rule wins over first: index
// 127 matches since 128 % 128 is 0, and with alsoAfterLast so does index 199 of 200, or index 0 of
// a single group.
const TriLineKind* WaitAfter(const TriWaitRule& rule, std::uint32_t index, std::uint32_t count) {
    const bool at128 = (index + 1) % 128 == 0 || (rule.alsoAfterLast && index + 1 == count);
    if (rule.every128 != nullptr && at128) {
        return rule.every128;
    }
    if (rule.first != nullptr && index == 0) {
        return rule.first;
    }
    return rule.other;
}
