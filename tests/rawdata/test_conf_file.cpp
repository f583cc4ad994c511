// The chip configuration file without the window: its bytes against a golden file, the checks made
// before anything is used, and the load into a framed chip on the simulated board.

#include "EngineTestSupport.h"

#include "rawdata/conffile/ChipCalibFile.h"
#include "rawdata/conffile/ChipCalibLoad.h"
#include "sim/SimBoard.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rawtest {
namespace {

using Mode = sim::FramedChip::Mode;

// A file that cannot be opened gives an empty vector, not an error; the size assertion in the
// golden file test turns that into a failure.
std::vector<std::uint8_t> ReadFixture(const char* name) {
    std::ifstream in(std::string(RAWDATA_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What the golden file holds: 15 Tx and 10 Rx channels, type 5, voltage 3, gain 0xA7, start Rx 1,
// Tx offset i % 16 and cap 100 + i, Rx offset 3i % 16 and cap 200 - i, the Tx order 14 .. 0 for
// the used channels, reserved bytes 0xE0 ...
ChipCalibFile Golden() {
    ChipCalibFile f;
    f.txNum = 15;
    f.rxNum = 10;
    f.chipType = 5;
    f.voltage = 3;
    f.gain = 0xA7;
    f.startRx = 1;
    // 0xFF marks an entry without a Tx channel. The loop below overwrites entries 0 to 14, so 15
    // to 79 keep the mark.
    f.txOrder.fill(0xFF);
    // The trims run over all 80 channels although 15 and 10 are in use, so the tests also see
    // whether the unused ones are stored. The values fit their fields: offsets stay below 16, Tx
    // caps end at 179 and Rx caps at 121.
    for (int i = 0; i < 80; ++i) {
        f.txOffset[i] = static_cast<std::uint8_t>(i % 16);
        f.txCap[i] = static_cast<std::uint8_t>(100 + i);
        f.rxOffset[i] = static_cast<std::uint8_t>((i * 3) % 16);
        f.rxCap[i] = static_cast<std::uint8_t>(200 - i);
        if (i < 15) {
            f.txOrder[i] = static_cast<std::uint8_t>(14 - i);
        }
    }
    for (int k = 0; k < 14; ++k) {
        f.reserved[k] = static_cast<std::uint8_t>(0xE0 + k);
    }
    return f;
}

TEST(ChipCalibFile, EncodesAndDecodesTheGoldenFile) {
    const std::vector<std::uint8_t> golden = ReadFixture("chipcalib-15x10.dat");
    ASSERT_EQ(golden.size(), kChipCalibFileBytes);
    // Encoder and decoder are both held against the stored bytes, not against each other, so the
    // same mistake in both cannot cancel out.
    EXPECT_EQ(EncodeChipCalibFile(Golden()), golden);
    const DecodedChipCalibFile decoded = DecodeChipCalibFile(golden);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.file, Golden());
}

TEST(ChipCalibFile, AFreshConfigurationSavesTrimsOfZeroAndNoTxOrder) {
    const std::vector<std::uint8_t> bytes = EncodeChipCalibFile(ChipCalibFileOf(ChipConfig{}, 15, 10));
    ASSERT_EQ(bytes.size(), 426u);
    EXPECT_EQ(bytes[0], 15);
    EXPECT_EQ(bytes[4], 10);
    // Bytes 12 to 331 are the four trim tables of 80 bytes (12 + 320 = 332). The 80 Tx order
    // entries follow up to 411, then the 14 reserved bytes up to 425.
    for (std::size_t i = 12; i < 332; ++i) {
        EXPECT_EQ(bytes[i], 0) << i;
    }
    for (std::size_t i = 332; i < 412; ++i) {
        EXPECT_EQ(bytes[i], 0xFF) << i;
    }
    for (std::size_t i = 412; i < 426; ++i) {
        EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(ChipCalibFile, IsCheckedWholeBeforeItIsUsed) {
    const std::vector<std::uint8_t> golden = ReadFixture("chipcalib-15x10.dat");
    // Changes one byte in a copy of the golden file, so a row's error can come from that byte
    // alone.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        auto bytes = golden;
        bytes[at] = value;
        return bytes;
    };
    auto longer = golden;
    longer.insert(longer.end(), {1, 2, 3, 4});
    // The last row sets byte 2, which makes the little-endian Tx count 15 + 65536 = 65551. A
    // reader that kept just the low 16 bits would see 15 and accept the file.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ChipCalibFileError error;
    } rows[] = {
        {"426 bytes", golden, ChipCalibFileError::None},
        {"a longer file: its first 426 bytes", longer, ChipCalibFileError::None},
        {"425 bytes", std::vector<std::uint8_t>(golden.begin(), golden.end() - 1),
         ChipCalibFileError::TooShort},
        {"empty", {}, ChipCalibFileError::TooShort},
        {"Tx count 81", with(0, 81), ChipCalibFileError::BadCount},
        {"Tx count 80", with(0, 80), ChipCalibFileError::None},
        {"Rx count 0", with(4, 0), ChipCalibFileError::BadCount},
        {"Rx count 1", with(4, 1), ChipCalibFileError::None},
        {"Tx count above 16 bits", with(2, 1), ChipCalibFileError::BadCount},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const DecodedChipCalibFile decoded = DecodeChipCalibFile(r.bytes);
        EXPECT_EQ(decoded.error, r.error);
        if (r.error == ChipCalibFileError::None) {
            EXPECT_EQ(decoded.file.reserved, Golden().reserved);
        }
    }
}

// ---- The load into the chip --------------------------------------------------------------------------

class ChipCalibLoadTest : public EngineTest {};

TEST_F(ChipCalibLoadTest, WritesEachTxPairThenTheRxPairsAndTakesTheRestWithoutSendingIt) {
    chip->setMode(Mode::Factory);
    g_ChipClass = 0;
    // The flag starts at 1 so that the 0 checked after the load is told apart from a restored old
    // value.
    engine->SetStopFlag(1);
    // Type 4 is applied before the load and the file names type 5, so the two can be told apart
    // afterwards by type and by limits.
    engine->WithState([](RawDataState& s) {
        s.config.rxCap[12] = 77;  // beyond the file's Rx count: cleared
        ApplyChipType(s.config, 4);
    });
    ChipCalibFile file = Golden();
    // Small counts keep the write list short: two writes per channel give 2 * 3 + 2 * 2 = 10.
    file.txNum = 3;
    file.rxNum = 2;
    chip->clearFrames();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> counts;
    std::vector<std::uint8_t> stopFlags;
    const ChipCalibLoadResult result =
        ApplyChipCalibFile(*engine, file, [&](std::uint32_t tx, std::uint32_t rx) {
            // The callback notes the stop flag as well as the counts, because the flag is 0 again
            // once the load has returned and could not be checked then.
            counts.emplace_back(tx, rx);
            stopFlags.push_back(engine->StopFlag());
        });
    EXPECT_EQ(result.writes.Made(), 10);
    EXPECT_EQ(result.planned, 10);
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(counts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 2}}));
    EXPECT_EQ(stopFlags, std::vector<std::uint8_t>{1}) << "inside the pause";
    EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{500});
    EXPECT_EQ(engine->StopFlag(), 0) << "0 afterwards, not the value before";

    // The registers written, in order: per Tx channel its offset (a nibble: read, then written) and
    // its cap; then per Rx channel the same.
    std::vector<std::uint8_t> written;
    // Reads and other traffic are left out: a register write is a frame of four bytes starting
    // with 0xF3, with the register in its second byte.
    for (const auto& f : chip->frames()) {
        if (f.written.size() == 4 && f.written[0] == 0xF3) {
            written.push_back(f.written[1]);
        }
    }
    EXPECT_EQ(written,
              (std::vector<std::uint8_t>{0x62, 0x36, 0x62, 0x37, 0x63, 0x38, 0x70, 0x52, 0x70, 0x53}));
    // Register 0x37 holds the cap of Tx 1, 100 + 1. Two offsets share a register, the even channel
    // in the low nibble: Tx 0 and 1 with offsets 0 and 1 give 0x10, Rx 0 and 1 with 0 and 3 give
    // 0x30.
    EXPECT_EQ(chip->factoryRegister(0x37), 101);
    EXPECT_EQ(chip->factoryRegister(0x62), 0x10) << "Tx offsets 0 and 1";
    EXPECT_EQ(chip->factoryRegister(0x53), 199);
    EXPECT_EQ(chip->factoryRegister(0x70), 0x30) << "Rx offsets 0 and 3";

    const ChipConfig c = engine->WithState([](const RawDataState& s) { return s.config; });
    EXPECT_EQ(c.chipType, 5) << "taken, not applied";
    EXPECT_EQ(c.capMax, 255) << "the limits of type 4 stay";
    EXPECT_EQ(c.gain, 0xA7);
    EXPECT_EQ(c.txCap, Golden().txCap) << "all 80 taken";
    // 200 - 12 = 188 replaces the 77 set above, although channel 12 lies beyond the file's Rx
    // count of 2 and is not written to the chip.
    EXPECT_EQ(c.rxCap[12], 188);
    EXPECT_EQ(c.txOrder, Golden().txOrder);
    EXPECT_EQ(c.reserved, Golden().reserved);
    EXPECT_EQ(g_ChipClass.load(), 0u);
}

TEST_F(ChipCalibLoadTest, FailedTrimWritesAreCountedAndTheOthersStillMade) {
    chip->setMode(Mode::Factory);
    ChipCalibFile file = Golden();
    file.txNum = 2;
    file.rxNum = 1;
    // The second transfer (Tx 0's offset write) is refused.
    sim::Fault nack = sim::Fault::error(sim::board_error::kI2cWriteNack, 0x21);
    // One transfer passes before the fault strikes. An offset write begins with a read of the
    // register, so the skipped transfer is that read.
    nack.skip = 1;
    board->faults().add(nack);
    const ChipCalibLoadResult result = ApplyChipCalibFile(*engine, file, {});
    // 2 * 2 + 1 * 2 = 6 writes. The failed one counts as made too, which is why the message says 1
    // of 6.
    EXPECT_EQ(result.writes.Made(), 6);
    EXPECT_EQ(result.writes.Failed(), 1);
    EXPECT_EQ(result.FailureText(), "Write trims failed (1 of 6): IIC Write Error!");
    EXPECT_EQ(chip->factoryRegister(0x37), 101) << "the writes after the failure were made";
    EXPECT_EQ(chip->factoryRegister(0x52), 200);
}

}  // namespace
}  // namespace rawtest
