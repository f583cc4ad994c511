/*
 * Builds the KR3404's vector lines as constant data and hands out one of two finished tables by
 * mode. Single line kinds are copied into arrays for one bit or one acknowledge, and the tables
 * refer to those arrays through spans and to the wait lines through pointers, so all of them must
 * last as long as the program. The start counters are absolute: changing the cycles or the number
 * of lines in a length field also moves the data part's start values.
 */
#include "fwbuild/vectors/TriTable.h"

// KR3404: the mode picks the templates, the counter start values, the read length field's end line
// and the waits after written bytes.

namespace {

// Counted from 0, the clock is column 6 and the data column 7; both letters are placeholders that
// each line kind overwrites.
constexpr TriPins kPins{"100001cd11111LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL10"};
static_assert(kPins.skeleton.size() <= kTriMaxPins);

// The line kinds.
constexpr TriLineKind kLengthSetup{2, '0', kTriBit, " data_length[", TriNumbers::Bit, "]"};
constexpr TriLineKind kWrittenSetup{2, '0', kTriBit, " data", TriNumbers::ByteBit, "]"};
constexpr TriLineKind kReadSetup{1, '0', kTriBit, " data", TriNumbers::ByteBit, "]"};
constexpr TriLineKind kClockHighWritten{8, '1', kTriBit, " |"};
constexpr TriLineKind kClockHighRead{6, '1', kTriBit, " |"};
constexpr TriLineKind kClockLowWritten{4, '0', kTriBit, " |"};
constexpr TriLineKind kClockLowRead{10, '0', kTriBit, " |"};
constexpr TriLineKind kClockLowLastBit{9, '0', kTriBit, " |"};
constexpr TriLineKind kHoldLastBit{1, '0', kTriBit, " |"};
constexpr TriLineKind kChipAckExpectHigh{1, '0', 'H', " ack"};
constexpr TriLineKind kChipAckExpectLow{1, '0', 'L', " |"};
constexpr TriLineKind kChipAckExpectLowMarked{1, '0', 'L', " ack"};
constexpr TriLineKind kChipAckClockHigh{7, '1', 'L', " |"};
constexpr TriLineKind kChipAckClockLow{10, '0', 'L', " |"};
constexpr TriLineKind kRelease{1, '0', 'H', " |"};
// Generated lines begin with a line break and do not end with one, so the read field's last line
// must bring its own, or the slave template's text would run on behind it.
constexpr TriLineKind kReadEndBootLoad{2, '0', 'H', " restart\r\n"};
constexpr TriLineKind kReadEndApp{1, '0', 'H', " |\r\n"};
constexpr TriLineKind kTesterAck{2, '0', '0', " ack "};
constexpr TriLineKind kTesterAckClockHigh{6, '1', '0', " |"};
constexpr TriLineKind kTesterAckHold{1, '0', '0', " |"};
constexpr TriLineKind kTesterRelease{9, '0', 'H', " |"};
constexpr TriLineKind kWait9us{90, '0', 'H', " delay 9us "};
constexpr TriLineKind kWait12_6us{126, '0', 'H', " delay 12.6us "};
constexpr TriLineKind kWait53us{530, '0', 'H', " delay 53us "};

// Length fields.
constexpr TriLineKind kLengthBit[] = {kLengthSetup, kClockHighWritten, kClockLowWritten};
constexpr TriLineKind kReadLengthLastBit[] = {kLengthSetup, kClockHighWritten, kClockLowLastBit};
// The read field compares one cycle high before the low acknowledge, where the written field holds
// the bit for that cycle. Both forms of bit 8 with its acknowledge come to 39 cycles and 8 lines:
// 19 + 20 here, 20 + 19 when writing.
constexpr TriLineKind kReadLengthAck8[] = {kChipAckExpectHigh, kChipAckExpectLow, kChipAckClockHigh,
                                           kChipAckClockLow, kRelease};
constexpr TriLineKind kReadLengthAck0BootLoad[] = {kChipAckExpectHigh, kChipAckExpectLow, kChipAckClockHigh,
                                                   kChipAckClockLow, kReadEndBootLoad};
constexpr TriLineKind kReadLengthAck0App[] = {kChipAckExpectHigh, kChipAckExpectLow, kChipAckClockHigh,
                                              kChipAckClockLow, kReadEndApp};
constexpr TriLineKind kWriteLastBit[] = {kLengthSetup, kClockHighWritten, kClockLowLastBit, kHoldLastBit};
constexpr TriLineKind kChipAck[] = {kChipAckExpectLowMarked, kChipAckClockHigh, kChipAckClockLow, kRelease};

// Byte groups.
constexpr TriLineKind kWrittenBit[] = {kWrittenSetup, kClockHighWritten, kClockLowWritten};
// Bit 0 keeps the clock low for 9 + 1 cycles instead of 4 before the chip answers.
constexpr TriLineKind kWrittenBit0[] = {kWrittenSetup, kClockHighWritten, kClockLowLastBit, kHoldLastBit};
// A read bit takes 1 + 6 + 10 = 17 cycles, so a read byte is 8 * 17 + 18 = 154 cycles in 28 lines.
constexpr TriLineKind kReadBit[] = {kReadSetup, kClockHighRead, kClockLowRead};
constexpr TriLineKind kReadAck[] = {kTesterAck, kTesterAckClockHigh, kTesterAckHold, kTesterRelease};

// Adds 274 cycles and 58 lines: twice seven plain bits of 14 cycles, a last bit of 20 and an
// acknowledge of 19.
constexpr TriLengthField kWriteLength{15, kLengthBit, kWriteLastBit, kChipAck, kWriteLastBit, kChipAck};

// The written data part follows its length field directly: 259533 + 274 = 259807 and 1154 + 58 =
// 1212. When reading, the slave template lies between the two, so dataStart also covers its cycles
// and lines.
constexpr TriChipTable kBootLoad{
    .pins = kPins,
    .write =
        {
            .headTemplate = "bootload_write_head.txt",
            .slaveTemplate = {},
            .lengthStart = {259533, 1154},
            .dataStart = {259807, 1212},
            .length = kWriteLength,
            .byte = {kWrittenBit, kWrittenBit0, kChipAck, {.first = &kWait12_6us, .other = &kWait9us}},
            .one = '1',
            .zero = '0',
        },
    .read =
        {
            .headTemplate = "bootload_read_head.txt",
            .slaveTemplate = "bootload_read_slave.txt",
            .lengthStart = {3379, 209},
            .dataStart = {3838, 297},
            .length = {15, kLengthBit, kReadLengthLastBit, kReadLengthAck8, kReadLengthLastBit,
                       kReadLengthAck0BootLoad},
            .byte = {kReadBit, kReadBit, kReadAck, {}},
            .one = 'H',
            .zero = 'L',
        },
};

// The longer wait follows each 128th byte. The read field ends one cycle earlier than in BootLoad
// mode, yet the data part starts at the same cycle, 3838.
constexpr TriChipTable kApp{
    .pins = kPins,
    .write =
        {
            .headTemplate = "firmware_write_head.txt",
            .slaveTemplate = {},
            .lengthStart = {256653, 674},
            .dataStart = {256927, 732},
            .length = kWriteLength,
            .byte = {kWrittenBit, kWrittenBit0, kChipAck, {.every128 = &kWait53us, .other = &kWait12_6us}},
            .one = '1',
            .zero = '0',
        },
    .read =
        {
            .headTemplate = "firmware_read_head.txt",
            .slaveTemplate = "firmware_read_slave.txt",
            .lengthStart = {3379, 209},
            .dataStart = {3838, 301},
            .length = {15, kLengthBit, kReadLengthLastBit, kReadLengthAck8, kReadLengthLastBit,
                       kReadLengthAck0App},
            .byte = {kReadBit, kReadBit, kReadAck, {}},
            .one = 'H',
            .zero = 'L',
        },
};

}  // namespace

// The reference is to constant data and stays valid; a mode other than BootLoad gets the App
// table.
const TriChipTable& TriTableKR3404(TriMode mode) {
    return mode == TriMode::BootLoad ? kBootLoad : kApp;
}
