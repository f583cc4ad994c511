// The four bus transfer exports against the simulated board and a register-file chip: the reports
// they send, what the chip receives, the replies and what lands in the caller's buffer.

#include "TransferTest.h"

namespace bridgetest {
namespace {

using Bus = sim::RegisterFileChip::Bus;

// One row of the table: a call, the state it needs, and what must be seen on the wire, at the chip
// and in the caller's buffer. Members left out of a row stay at zero or false, which is how the
// rows for calls that send nothing say that no reply, chip transfer or read data is expected.
struct TransferCase {
    std::string name;
    Call call;
    // The export's return value: 0 for success, 3 in the rows where nothing is sent, and other
    // codes once a request has gone out.
    int expected;
    std::vector<int> requestLs;        // L of each output report, in order (none: nothing sent)
    // Starts with byte 5, which is 0 in a first report and 1 in a continuation, then the write
    // length and the read length, high byte first. {0, 2, 0, 1, 0x68} is a write of 512 and a read
    // of 360. The stream has no read length, so its header is two bytes shorter.
    std::vector<uint8_t> firstHeader;  // bytes 5 onwards of the first report, up to its data
    std::size_t replies = 0;           // replies the board sends
    bool reachesChip = false;
    // Can be larger than bytesRead: a fixed-format read of 68 takes two replies of 60, so the chip
    // is asked for 120 bytes and the caller gets 68.
    std::size_t chipRead = 0;   // bytes the board asks the chip for
    std::size_t bytesRead = 0;  // bytes placed in the caller's buffer
    // Runs after the fixture has opened the board and attached the chip, and before the log is
    // cleared.
    std::function<void()> setup = {};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << c.name;
}

// fullReportsThen(9, 9) gives nine times 63 and then 9, ten reports in all.
std::vector<int> fullReportsThen(std::size_t full, int last) {
    std::vector<int> ls(full, 63);
    ls.push_back(last);
    return ls;
}

class EdgeCases : public TransferTest, public ::testing::WithParamInterface<TransferCase> {};

// Runs one row from call to result: the reports sent are taken apart and their data joined again,
// then the replies, the chip's own record and the read buffer are compared with the row.
TEST_P(EdgeCases, ThroughTheExports) {
    const auto& c = GetParam();
    if (c.setup) {
        c.setup();
    }
    // The setup step and the fixture's open talk to the board too; without clearing, their reports
    // would be counted with those of the call under test.
    board->clearLog();
    const int result = invoke(c.call, wr.data(), rd.data());
    EXPECT_EQ(result, c.expected);

    // The requests, byte for byte where the framing says.
    const uint8_t command = commandOf(c.call.which);
    const auto sent = requests(board);
    // Has to stop the test on a mismatch, because the loop below uses i as an index into
    // requestLs.
    ASSERT_EQ(sent.size(), c.requestLs.size());
    std::vector<uint8_t> data;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        const auto& r = sent[i];
        // Byte 3 is L, the index where the data ends. The filler starts at L + 1, so the byte at L
        // belongs to neither and is left to the checksum test.
        const std::size_t l = r[3];
        EXPECT_EQ(static_cast<int>(l), c.requestLs[i]);
        EXPECT_EQ(r[0], 0x01);
        EXPECT_EQ(r[4], command);
        EXPECT_TRUE(sim::checksumValid(r));
        for (std::size_t k = l + 1; k < r.size(); ++k) {
            ASSERT_EQ(r[k], 0xFF) << "filler byte " << k;
        }
        // In a continuation the data starts right after the flag in byte 5, so a full one carries
        // 63 - 6 = 57 bytes. A first report has its lengths in front: with a five-byte header the
        // data starts at 10 and 53 bytes fit.
        std::size_t dataAt = 6;
        if (i == 0) {
            EXPECT_EQ(std::vector<uint8_t>(r.begin() + 5,
                                           r.begin() + 5 + static_cast<std::ptrdiff_t>(c.firstHeader.size())),
                      c.firstHeader);
            dataAt = 5 + c.firstHeader.size();
        } else {
            EXPECT_EQ(r[5], 1) << "continuation";
        }
        data.insert(data.end(), r.begin() + static_cast<std::ptrdiff_t>(dataAt),
                    r.begin() + static_cast<std::ptrdiff_t>(l));
    }
    // A refused call sends nothing although its wlen may be 513, so there is no data to compare.
    if (!sent.empty()) {
        EXPECT_EQ(data, written(c.call.wlen))
            << "the write data, in order, from the data bytes of the reports";
    }

    // The host may read a reply after the export has returned, hence the wait. The exact
    // comparison that follows catches surplus replies seen by then, and with 0 expected the wait
    // ends at once.
    EXPECT_TRUE(waitFor([&] { return transferRepliesRead() >= c.replies; }, 2s));
    EXPECT_EQ(transferRepliesRead(), c.replies);

    // What the chip got, and what came back of it.
    std::vector<uint8_t> returned;
    // The chip keeps firmware streams apart from ordinary transfers, so the two kinds are checked
    // through different records.
    if (c.call.which == Export::Stream) {
        const auto streams = chip->firmwareStreams();
        if (c.reachesChip) {
            // One entry is expected however many reports carried it: the 512 bytes of ten reports
            // must arrive as a single stream.
            EXPECT_EQ(streams, std::vector<std::vector<uint8_t>>{written(c.call.wlen)});
        } else {
            EXPECT_TRUE(streams.empty());
        }
    } else {
        const auto got = chip->transfers();
        // A request split over several reports must still be one bus transfer, and a failed one
        // must leave no trace at the chip.
        ASSERT_EQ(got.size(), c.reachesChip ? 1u : 0u);
        if (c.reachesChip) {
            EXPECT_EQ(got[0].bus, c.call.which == Export::Spi ? Bus::Spi : Bus::I2c);
            EXPECT_EQ(got[0].written, written(c.call.wlen));
            EXPECT_EQ(got[0].readLength, c.chipRead);
            returned = got[0].returned;
        }
    }
    // Guards the index into returned below. Stream rows leave returned empty, which fits because
    // they place no bytes in the buffer.
    ASSERT_LE(c.bytesRead, returned.size());
    // Goes over the whole 400-byte buffer and not just the part that was read. In the fixed-format
    // touch read the chip delivers 60 bytes but 6 were asked for, so bytes 6 to 399 must still
    // hold the sentinel.
    for (std::size_t i = 0; i < rd.size(); ++i) {
        ASSERT_EQ(rd[i], i < c.bytesRead ? returned[i] : kSentinel) << "read byte " << i;
    }
}

// Stream rows that are to succeed need this first. The row that expects kWrongMode has no setup
// and relies on the board not being in mode 0 after a reset.
const auto kSetCsMode0 = [] { ASSERT_EQ(KV_SPI_CS_ModeConf(0, 0), 0); };
// The fixture puts the chip at 0x70, so transfers sent to 0x72 find nobody to acknowledge them.
const auto kNoChipAtAddress = [] { ASSERT_EQ(KV_SetSlaveAddr(0, 0x72), 0); };

// The row sizes sit on both sides of a report boundary. Writing 54 bytes puts 53 in the first
// report and 1 in the next, whose L is 6 + 1 = 7. Writing 512 takes 53 + 8 * 57 = 509 bytes in
// nine full reports and leaves 3, so the last L is 9. An ordinary reply carries up to 57 bytes, so
// reading 360 takes seven replies, while the fixed format needs 360 / 60 = 6. The row names become
// test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    BusTransfers, EdgeCases,
    ::testing::Values(
        // Limits: nothing is sent.
        TransferCase{"NothingToWriteOrRead", {Export::Iic, 0, 0}, 3, {}},
        TransferCase{"Write513", {Export::Iic, 513, 0}, 3, {}},
        TransferCase{"Read361", {Export::Iic, 1, 361}, 3, {}},
        TransferCase{"SpiWrite513", {Export::Spi, 513, 4}, 3, {}},
        TransferCase{"FixedFormatNothingAtAll", {Export::Orvex, 0, 0, 9}, 3, {}},
        TransferCase{"NoWriteDataGiven", {Export::Iic, 4, 0, 0, false, true}, 3, {}},
        TransferCase{"NullReadBufferAndNothingToWrite", {Export::Iic, 0, 10, 0, true}, 3, {}},
        TransferCase{"Stream0", {Export::Stream, 0}, 3, {}},
        TransferCase{"Stream513", {Export::Stream, 513}, 3, {}},
        // Request framing.
        TransferCase{"Write53FillsTheFirstReport",
                     {Export::Iic, 53, 0, 0, true},
                     0,
                     {63},
                     {0, 0, 53, 0, 0},
                     1,
                     true,
                     0,
                     0},
        TransferCase{"Write54SpillsOneByteIntoASecondReport",
                     {Export::Iic, 54, 0, 0, true},
                     0,
                     {63, 7},
                     {0, 0, 54, 0, 0},
                     1,
                     true,
                     0,
                     0},
        TransferCase{"PlainReadOf2", {Export::Iic, 0, 2}, 0, {10}, {0, 0, 0, 0, 2}, 1, true, 2, 2},
        TransferCase{"Read57TakesOneReply", {Export::Iic, 1, 57}, 0, {11}, {0, 0, 1, 0, 57}, 1, true, 57, 57},
        TransferCase{
            "Read58TakesTwoReplies", {Export::Iic, 1, 58}, 0, {11}, {0, 0, 1, 0, 58}, 2, true, 58, 58},
        TransferCase{"Write512Read360",
                     {Export::Iic, 512, 360},
                     0,
                     fullReportsThen(9, 9),
                     {0, 2, 0, 1, 0x68},
                     7,
                     true,
                     360,
                     360},
        TransferCase{"NullReadBufferIsAPureWrite",
                     {Export::Iic, 3, 20, 0, true},
                     0,
                     {13},
                     {0, 0, 3, 0, 0},
                     1,
                     true,
                     0,
                     0},
        TransferCase{
            "SpiWrite54Read58", {Export::Spi, 54, 58}, 0, {63, 7}, {0, 0, 54, 0, 58}, 2, true, 58, 58},
        // The firmware stream: length in bytes 6-7, data from byte 8.
        TransferCase{
            "Stream55FillsOneReport", {Export::Stream, 55}, 0, {63}, {0, 0, 55}, 1, true, 0, 0, kSetCsMode0},
        TransferCase{"Stream56TakesTwoReports",
                     {Export::Stream, 56},
                     0,
                     {63, 7},
                     {0, 0, 56},
                     1,
                     true,
                     0,
                     0,
                     kSetCsMode0},
        TransferCase{"Stream512TakesTenReports",
                     {Export::Stream, 512},
                     0,
                     fullReportsThen(9, 7),
                     {0, 2, 0},
                     1,
                     true,
                     0,
                     0,
                     kSetCsMode0},
        TransferCase{"StreamRefusedOutsideChipSelectMode0",
                     {Export::Stream, 3},
                     sim::board_error::kWrongMode,
                     {11},
                     {0, 0, 3},
                     1,
                     false},
        // Fixed-format replies: 60 bytes each, the extra byte in place of the read length's low byte.
        TransferCase{"FixedFormatRead68TakesTwoReplies",
                     {Export::Orvex, 1, 68, 68},
                     0,
                     {11},
                     {0, 0, 1, 0, 68},
                     2,
                     true,
                     120,
                     68},
        TransferCase{
            "FixedFormatTouchRead", {Export::Orvex, 1, 6, 10}, 0, {11}, {0, 0, 1, 0, 10}, 1, true, 60, 6},
        TransferCase{"FixedFormatRead360",
                     {Export::Orvex, 0, 360, 0x68},
                     0,
                     {10},
                     {0, 0, 0, 1, 0x68},
                     6,
                     true,
                     360,
                     360},
        TransferCase{
            "FixedFormatPureWrite", {Export::Orvex, 2, 0, 0}, 0, {12}, {0, 0, 2, 0, 0}, 1, true, 0, 0},
        TransferCase{"FixedFormatFewerRepliesThanNeeded",
                     {Export::Orvex, 1, 68, 10},
                     7,
                     {11},
                     {0, 0, 1, 0, 10},
                     1,
                     true,
                     60,
                     0},
        // The chip does not acknowledge: the board's code, at once, however many replies a read takes.
        TransferCase{"NoChipAtTheAddressOnWrite",
                     {Export::Iic, 2, 200},
                     4,
                     {12},
                     {0, 0, 2, 0, 200},
                     1,
                     false,
                     0,
                     0,
                     kNoChipAtAddress},
        TransferCase{"NoChipAtTheAddressOnPlainRead",
                     {Export::Iic, 0, 200},
                     5,
                     {10},
                     {0, 0, 0, 0, 200},
                     1,
                     false,
                     0,
                     0,
                     kNoChipAtAddress},
        TransferCase{"ChipPoweredOff",
                     {Export::Iic, 2, 4},
                     4,
                     {12},
                     {0, 0, 2, 0, 4},
                     1,
                     false,
                     0,
                     0,
                     [] { ASSERT_EQ(KV_Brodix_Power_Ctrl(0, 0), 0); }},
        TransferCase{"ChipHeldInReset",
                     {Export::Iic, 2, 4},
                     4,
                     {12},
                     {0, 0, 2, 0, 4},
                     1,
                     false,
                     0,
                     0,
                     [] { ASSERT_EQ(KV_Brodix_IO_Ctrl(0, 0, 1, 1), 0); }},
        TransferCase{"FixedFormatNoChip",
                     {Export::Orvex, 1, 180, 180},
                     4,
                     {11},
                     {0, 0, 1, 0, 180},
                     1,
                     false,
                     0,
                     0,
                     kNoChipAtAddress}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace bridgetest
