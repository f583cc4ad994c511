/*
 * Describes the KR3704's vector lines as one constant table, whatever the mode. Nearly all steps
 * share a rhythm of 22 cycles in three lines (2 + 10 + 10), for length bits, written bits and the
 * chip's acknowledge alike, which makes the counters easy to check. Reading differs in the split
 * of a bit and in the tester's longer acknowledge.
 */
#include "fwbuild/vectors/TriTable.h"

// KR3704: a 15-bit length field, and the same table in both modes (only the "firmware_" templates).

namespace {

// Clock and data are columns 10 and 11, counted from 0.
constexpr TriPins kPins{"1101111111cd11LLLLLLLLLLLLLLLLLLLLLLLLLLLL10"};
static_assert(kPins.skeleton.size() <= kTriMaxPins);

// Length field.
constexpr TriLineKind kLengthSetup{2, '0', kTriBit, "   flash_end_address[", TriNumbers::Bit, "] "};
constexpr TriLineKind kClockHigh{10, '1', kTriBit, "   | "};
constexpr TriLineKind kClockLow{10, '0', kTriBit, "   | "};
constexpr TriLineKind kAck{2, '0', 'L', "   ack"};
constexpr TriLineKind kAckHigh{10, '1', 'L', "   |"};
constexpr TriLineKind kAckLow{10, '0', 'L', "   |"};
// The read field's last lines, so that the slave template starts on a line of its own.
constexpr TriLineKind kClockLowBit0Read{10, '0', kTriBit, "   |"};
// The line break at the end is needed because a generated line starts with one but does not close
// itself.
constexpr TriLineKind kAckLowLastRead{10, '0', 'L', "   | \r\n"};

// With top bit 14 the field has 15 bits and two acknowledges: 17 groups, so 17 * 22 = 374 cycles
// and 51 lines.
constexpr TriLineKind kLengthBit[] = {kLengthSetup, kClockHigh, kClockLow};
constexpr TriLineKind kLengthBit0Read[] = {kLengthSetup, kClockHigh, kClockLowBit0Read};
constexpr TriLineKind kLengthAck[] = {kAck, kAckHigh, kAckLow};
constexpr TriLineKind kLengthAckLastRead[] = {kAck, kAckHigh, kAckLowLastRead};

// Written byte.
constexpr TriLineKind kWrittenBit[] = {
    {2, '0', kTriBit, " data", TriNumbers::ByteBit, "]"}, kClockHigh, kClockLow};
// Eight bits and this acknowledge make 198 cycles in 27 lines; the short wait brings a byte to 256
// cycles, the long one to 498.
constexpr TriLineKind kChipAck[] = {{2, '0', 'L', " ack"}, {10, '1', 'L', "   | "}, {10, '0', 'L', "   | "}};
constexpr TriLineKind kWait30us{300, '0', 'H', " delay 30us "};
constexpr TriLineKind kWait5_8us{58, '0', 'H', " delay 5.8us "};

// Read byte.
constexpr TriLineKind kReadBit[] = {{1, '0', kTriBit, " data", TriNumbers::ByteBit, "]"},
                                    {11, '1', kTriBit, "   | "},
                                    {10, '0', kTriBit, "   | "}};
// The tester's acknowledge takes 23 cycles in five lines. With eight bits of 1 + 11 + 10 cycles, a
// read byte is 199 cycles in 29 lines.
constexpr TriLineKind kTesterAck[] = {{1, '0', 'X', " ack "},
                                      {2, '0', '0', "   | "},
                                      {10, '1', '0', "   | "},
                                      {1, '0', '0', "   | "},
                                      {9, '0', 'H', "   "}};

constexpr TriChipTable kTable{
    .pins = kPins,
    .write =
        {
            .headTemplate = "firmware_write_head.txt",
            .slaveTemplate = {},
            .lengthStart = {256137, 255},
            // 22 cycles and 3 lines below where the length field ends.
            .dataStart = {256489, 303},
            .length = {14, kLengthBit, kLengthBit, kLengthAck, kLengthBit, kLengthAck},
            .byte = {kWrittenBit, kWrittenBit, kChipAck, {.every128 = &kWait30us, .other = &kWait5_8us}},
            .one = '1',
            .zero = '0',
        },
    .read =
        {
            .headTemplate = "firmware_read_head.txt",
            .slaveTemplate = "firmware_read_slave.txt",
            .lengthStart = {1280, 119},
            .dataStart = {1912, 199},
            .length = {14, kLengthBit, kLengthBit, kLengthAck, kLengthBit0Read, kLengthAckLastRead},
            .byte = {kReadBit, kReadBit, kTesterAck, {}},
            .one = 'H',
            .zero = 'L',
        },
};

}  // namespace

const TriChipTable& TriTableKR3704() {
    return kTable;
}
