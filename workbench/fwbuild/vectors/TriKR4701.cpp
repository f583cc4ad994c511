#include "fwbuild/vectors/TriTable.h"

// KR4701: the mode picks only the head template; every line and counter is the same in both modes,
// and every written byte is followed by its wait.

namespace {

constexpr TriPins kPins{"10c1d111110"};
static_assert(kPins.skeleton.size() <= kTriMaxPins);

constexpr std::string_view kBar = " |";

constexpr TriLineKind kLengthBit[] = {{2, '0', kTriBit, " data_length[", TriNumbers::Bit, "]"},
                                      {10, '1', kTriBit, kBar},
                                      {10, '0', kTriBit, kBar}};
constexpr TriLineKind kChipAck[] = {{2, '0', 'L', " ack"}, {10, '1', 'L', kBar}, {10, '0', 'L', kBar}};
// The read field's last acknowledge ends its line, so the slave template starts on a line of its own.
constexpr TriLineKind kReadLastAck[] = {
    {2, '0', 'L', " ack"}, {10, '1', 'L', kBar}, {5, '0', 'L', kBar}, {5, '1', 'L', " |\r\n"}};

constexpr TriLineKind kWrittenBit[] = {
    {2, '0', kTriBit, " data", TriNumbers::ByteBit, "]"}, {10, '1', kTriBit, kBar}, {10, '0', kTriBit, kBar}};
constexpr TriLineKind kWait100us{1000, '0', 'H', " delay 100us"};

constexpr TriLineKind kReadBit[] = {
    {1, '0', kTriBit, " data", TriNumbers::ByteBit, "]"}, {11, '1', kTriBit, kBar}, {10, '0', kTriBit, kBar}};
constexpr TriLineKind kTesterAck[] = {{1, '0', 'H', kBar},
                                      {2, '0', '0', " ack"},
                                      {10, '1', '0', kBar},
                                      {1, '0', '0', kBar},
                                      {9, '0', 'H', kBar}};

constexpr TriDirectionTable kWrite{
    .headTemplate = {},  // by mode, below
    .slaveTemplate = {},
    .lengthStart = {10901, 673},
    .dataStart = {11297, 727},
    .length = {15, kLengthBit, kLengthBit, kChipAck, kLengthBit, kChipAck},
    .byte = {kWrittenBit, kWrittenBit, kChipAck, {.other = &kWait100us}},
    .one = '1',
    .zero = '0',
};

constexpr TriDirectionTable kRead{
    .headTemplate = {},
    .slaveTemplate = "bootload_read_slave.txt",  // in both modes
    .lengthStart = {6702, 202},
    .dataStart = {7524, 287},
    .length = {15, kLengthBit, kLengthBit, kChipAck, kLengthBit, kReadLastAck},
    .byte = {kReadBit, kReadBit, kTesterAck, {}},
    .one = 'H',
    .zero = 'L',
};

constexpr TriDirectionTable WithHead(TriDirectionTable table, std::string_view head) {
    table.headTemplate = head;
    return table;
}

constexpr TriChipTable kBootLoad{
    .pins = kPins,
    .write = WithHead(kWrite, "bootload_write_head.txt"),
    .read = WithHead(kRead, "bootload_read_head.txt"),
};

constexpr TriChipTable kApp{
    .pins = kPins,
    .write = WithHead(kWrite, "app_write_head.txt"),
    .read = WithHead(kRead, "app_read_head.txt"),
};

}  // namespace

const TriChipTable& TriTableKR4701(TriMode mode) {
    return mode == TriMode::BootLoad ? kBootLoad : kApp;
}
