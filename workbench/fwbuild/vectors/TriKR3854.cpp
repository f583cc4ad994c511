/*
 * Describes the KR3854's vector lines as two constant tables and picks one by mode. Bits are built
 * from shared line kinds, while the acknowledges vary by mode and by their place in the length
 * field. Variants may split the same time into a different number of lines, so cycle and line
 * counters have to be checked separately whenever a group changes.
 */
#include "fwbuild/vectors/TriTable.h"

// KR3854: the mode picks the templates, the counter start values, the length fields' acknowledges,
// the data column of the tester's acknowledge and the wait after written bytes. Written images are
// always of even length.

namespace {

// Clock and data are columns 3 and 4, counted from 0.
constexpr TriPins kPins{"100cd11111LLLLLLLLLLLLLLLLLLLLL10"};
static_assert(kPins.skeleton.size() <= kTriMaxPins);

constexpr std::string_view kBar = " |";

constexpr TriLineKind kLengthSetup{2, '0', kTriBit, " data_length[", TriNumbers::Bit, "]"};
constexpr TriLineKind kWrittenSetup{2, '0', kTriBit, " data", TriNumbers::ByteBit, "]"};
constexpr TriLineKind kClockHigh{8, '1', kTriBit, kBar};
constexpr TriLineKind kClockLow{4, '0', kTriBit, kBar};
constexpr TriLineKind kClockLowBeforeAck{8, '0', kTriBit, kBar};

// The chip's acknowledge, after it has been marked.
constexpr TriLineKind kAckHigh{7, '1', 'L', kBar};
constexpr TriLineKind kAckLow{8, '0', 'L', kBar};
constexpr TriLineKind kAckRelease{3, '0', 'H', kBar};
constexpr TriLineKind kAckMarked3{3, '0', 'L', " ack"};

constexpr TriLineKind kLengthBit[] = {kLengthSetup, kClockHigh, kClockLow};
constexpr TriLineKind kLengthBitBeforeAck[] = {kLengthSetup, kClockHigh, kClockLowBeforeAck};
// Takes 3 + 7 + 8 + 3 = 21 cycles in four lines. The BootLoad form after bit 8 also takes 21, but
// in five lines, as its first 3 cycles are split into 1 + 2.
constexpr TriLineKind kChipAck[] = {kAckMarked3, kAckHigh, kAckLow, kAckRelease};

// BootLoad mode holds bit 8 one cycle longer before its acknowledge.
constexpr TriLineKind kFirstAckBootLoad[] = {
    {1, '0', kTriBit, kBar}, {2, '0', 'L', " ack"}, kAckHigh, kAckLow, kAckRelease};
// The first cycle already expects low here instead of repeating the bit, and the release is one
// cycle shorter than usual, giving 20 cycles. Its line break keeps the slave template off this
// line.
constexpr TriLineKind kReadLastAckBootLoad[] = {
    {1, '0', 'L', kBar}, {2, '0', 'L', " ack"}, kAckHigh, kAckLow, {2, '0', 'H', " \r\n"}};
// The normal acknowledge plus one more released cycle that carries the line break: 22 cycles in
// five lines.
constexpr TriLineKind kReadLastAckApp[] = {
    kAckMarked3, kAckHigh, kAckLow, kAckRelease, {1, '0', 'H', " \r\n"}};

constexpr TriLineKind kWrittenBit[] = {kWrittenSetup, kClockHigh, kClockLow};
// The clock stays low for 8 cycles instead of 4 ahead of the acknowledge, so a written byte is 7 *
// 14 + 18 + 21 = 137 cycles in 28 lines.
constexpr TriLineKind kWrittenBit0[] = {kWrittenSetup, kClockHigh, kClockLowBeforeAck};
constexpr TriLineKind kReadBit[] = {
    {3, '0', kTriBit, " data", TriNumbers::ByteBit, "]"}, {6, '1', kTriBit, kBar}, {8, '0', kTriBit, kBar}};

// The tester's acknowledge of a read byte; a is 'H' in BootLoad mode and 'X' in App mode.
template <char a>
constexpr TriLineKind kTesterAck[] = {
    {2, '0', a, " ack "}, {2, '0', '0', kBar}, {6, '1', '0', kBar}, {1, '0', '0', kBar}, {7, '0', a, kBar}};

// Written bytes follow each other without a gap except at these waits: 300 bytes get one after the
// 128th, the 256th and the 300th.
constexpr TriLineKind kWait53_3us{533, '0', 'H', " delay 53.3us "};
constexpr TriLineKind kWait50us{500, '0', 'H', " delay 50us "};

// The written length field adds 274 cycles and 57 lines: 258093 + 274 = 258367 and 888 + 57 = 945.
// An odd image is padded when written, so 301 bytes become 302; the read table sets no padding.
constexpr TriChipTable kBootLoad{
    .pins = kPins,
    .write =
        {
            .headTemplate = "bootload_write_head.txt",
            .slaveTemplate = {},
            .lengthStart = {258093, 888},
            .dataStart = {258367, 945},
            .length = {15, kLengthBit, kLengthBitBeforeAck, kFirstAckBootLoad, kLengthBitBeforeAck, kChipAck},
            .byte = {kWrittenBit, kWrittenBit0, kChipAck, {.every128 = &kWait53_3us, .alsoAfterLast = true}},
            .one = '1',
            .zero = '0',
            .padOddImage = true,
        },
    .read =
        {
            .headTemplate = "bootload_read_head.txt",
            .slaveTemplate = "bootload_read_slave.txt",
            .lengthStart = {3379, 202},
            .dataStart = {3836, 291},
            .length = {15, kLengthBit, kLengthBitBeforeAck, kFirstAckBootLoad, kLengthBitBeforeAck,
                       kReadLastAckBootLoad},
            .byte = {kReadBit, kReadBit, kTesterAck<'H'>, {}},
            .one = 'H',
            .zero = 'L',
        },
};

// The written field again takes 274 cycles but one line fewer, 56, since the acknowledge after bit
// 8 is not split: 657 + 56 = 713.
constexpr TriChipTable kApp{
    .pins = kPins,
    .write =
        {
            .headTemplate = "firmware_write_head.txt",
            .slaveTemplate = {},
            .lengthStart = {258061, 657},
            .dataStart = {258335, 713},
            .length = {15, kLengthBit, kLengthBitBeforeAck, kChipAck, kLengthBitBeforeAck, kChipAck},
            .byte = {kWrittenBit, kWrittenBit0, kChipAck, {.every128 = &kWait50us, .alsoAfterLast = true}},
            .one = '1',
            .zero = '0',
            .padOddImage = true,
        },
    .read =
        {
            .headTemplate = "firmware_read_head.txt",
            .slaveTemplate = "firmware_read_slave.txt",
            .lengthStart = {4787, 202},
            .dataStart = {5236, 285},
            .length = {15, kLengthBit, kLengthBitBeforeAck, kChipAck, kLengthBitBeforeAck, kReadLastAckApp},
            .byte = {kReadBit, kReadBit, kTesterAck<'X'>, {}},
            .one = 'H',
            .zero = 'L',
        },
};

}  // namespace

// Both tables are constants, so the caller may keep the reference; a mode other than BootLoad gets
// the App table.
const TriChipTable& TriTableKR3854(TriMode mode) {
    return mode == TriMode::BootLoad ? kBootLoad : kApp;
}
