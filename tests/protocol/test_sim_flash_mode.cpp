// The simulated chip's flash mode through the real exports: entered by the pins with the reset line
// held, answering the ROM flash commands at 0x6A for the main and the information flash, left by a
// release of the reset line or a power cycle; the faults a flash-mode write can meet; and the
// modelled time per report on the virtual clock.

#include "BusLog.h"
#include "ProtocolTest.h"
#include "protocol/CComm_Corvana.h"

#include <array>
#include <functional>
#include <string>

namespace prototest {
namespace {

using sim::ChipRom;
using sim::RomConfig;
using Owner = ChipRom::Owner;
using Pins = std::array<std::uint8_t, 3>;

constexpr std::uint8_t kFlashMode = chip::rom::kFlashModeAddress;
// The first pin stays low through all three steps, the second goes low in the middle step alone,
// and the third stays high. The refused sequences in the pin cases below each break one part of
// this, so neither the steps nor their order can be changed freely.
const std::vector<Pins> kIntoFlashMode{{0, 1, 1}, {0, 0, 1}, {0, 1, 1}};

// SetUp configures the chip as KR3x04 but does not enter flash mode. A test calls enter() before
// the block helpers, because they send their commands to whatever address comm was last given.
class FlashMode : public ProtocolTest {
protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        // The chip has to be attached before family() runs, since family() reaches its ROM through
        // the chip pointer.
        attach(sim::FramedVariant::Corvana, comm);
        family("KR3x04");
    }

    void family(const std::string& name) {
        const auto config = RomConfig::forFamily(name);
        // An unknown name stops here, before the empty optional is dereferenced. A fatal assertion
        // inside a helper ends the helper and not the calling test.
        ASSERT_TRUE(config) << name;
        chip->rom().configure(*config);
    }

    void drive(const std::vector<Pins>& pins) {
        for (const Pins& p : pins) {
            ASSERT_EQ(KV_Brodix_IO_Ctrl(token, p[0], p[1], p[2]), 0);
        }
    }

    void powerCycle() {
        ASSERT_EQ(KV_Brodix_Power_Ctrl(token, 0), 0);
        ASSERT_EQ(KV_Brodix_Power_Ctrl(token, 1), 0);
    }

    // Into flash mode and the link to its address, as the flash-mode operations begin.
    void enter() {
        drive(kIntoFlashMode);
        ASSERT_EQ(comm.SetSlaveAddr(kFlashMode), 0);
    }

    // Writes an image in blocks of 256 bytes; the status of the first failed block, else 0.
    int writeBlocks(const Bytes& image, bool main, std::size_t* failedAt = nullptr) {
        // A 300-byte image goes out as 256 bytes at 0 and 44 at 256. An empty image sends nothing
        // and counts as success.
        for (std::size_t at = 0; at < image.size(); at += 256) {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(256, image.size() - at));
            // Addresses are 16 bits wide, so an image must not extend past 64 KB or its later
            // blocks would wrap to the start. The largest used here is 0x8000 bytes.
            const auto a = static_cast<std::uint16_t>(at);
            // The write calls take the length first and the address second, while the read calls
            // in readBlocks take them the other way round. Both values have the same type, so the
            // compiler would not notice a swap.
            const int st = main ? comm.WriteMainFlash(n, a, image.data() + at)
                                : comm.WriteInfoFlash(n, a, image.data() + at);
            if (st != 0) {
                // The offset is stored on failure only; after a success the caller's variable
                // keeps its earlier value.
                if (failedAt) {
                    *failedAt = at;
                }
                return st;
            }
        }
        return 0;
    }

    // Reads size bytes back in blocks of 256; the status of the first failed block, else 0.
    int readBlocks(std::size_t size, bool main, Bytes* out, std::size_t* failedAt = nullptr) {
        // The buffer is given its full size before the first read, so after a failure it still
        // holds size bytes, with zeros in the blocks that were not reached.
        out->assign(size, 0);
        for (std::size_t at = 0; at < size; at += 256) {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(256, size - at));
            const auto a = static_cast<std::uint16_t>(at);
            const int st = main ? comm.ReadMainFlash(a, n, out->data() + at)
                                : comm.ReadInfoFlash(a, n, out->data() + at);
            if (st != 0) {
                if (failedAt) {
                    *failedAt = at;
                }
                return st;
            }
        }
        return 0;
    }

    CComm_Corvana comm;
};

// ---- Entry and exit ---------------------------------------------------------------------------

struct PinCase {
    std::string name;
    std::string family;
    std::vector<Pins> pins;
    bool powerCycle;
    // The state expected after the pins and, where asked for, the power cycle.
    bool flashMode;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const PinCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashModePins : public FlashMode, public ::testing::WithParamInterface<PinCase> {};

TEST_P(FlashModePins, OnlyTheResetHeldWithTheSecondPinPulsedOpensTheFlashAt6A) {
    const PinCase& c = GetParam();
    // This replaces the family chosen in SetUp and comes before the pins are driven, because the
    // family decides whether the sequence opens flash mode at all.
    family(c.family);
    drive(c.pins);
    if (c.powerCycle) {
        powerCycle();
    }
    EXPECT_EQ(chip->rom().owner() == Owner::FlashMode, c.flashMode);
    // Setting the address succeeds whether or not flash mode is open, so it is the read that
    // follows which tells the two outcomes apart on the bus.
    ASSERT_EQ(comm.SetSlaveAddr(kFlashMode), 0);
    Bytes info(16);
    EXPECT_EQ(comm.ReadInfoFlash(0, 16, info.data()) == 0, c.flashMode);
    if (c.flashMode) {
        ASSERT_EQ(comm.SetSlaveAddr(0x70), 0);
        std::uint8_t mode = 0;
        EXPECT_NE(comm.ProbeMode(&mode), 0)
            << "the chip is held in reset: nothing answers at its own address";
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FlashModePins,
    ::testing::Values(
        PinCase{"held_pulsed_held", "KR3x04", kIntoFlashMode, false, true},
        PinCase{"held_twice_without_a_pulse", "KR3x04", {{0, 1, 1}, {0, 1, 1}}, false, false},
        PinCase{"reset_and_pulse_together", "KR3x04", {{0, 0, 1}, {0, 1, 1}}, false, false},
        PinCase{"third_pin_low_in_the_pulse", "KR3x04", {{0, 1, 1}, {0, 0, 0}, {0, 1, 1}}, false, false},
        PinCase{"released_by_pins_111", "KR3x04", {{0, 1, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}}, false, false},
        PinCase{"ended_by_a_power_cycle", "KR3x04", kIntoFlashMode, true, false},
        PinCase{"a_family_without_flash_mode", "KR3404", kIntoFlashMode, false, false}),
    [](const auto& p) { return p.param.name; });

TEST_F(FlashMode, AfterTheReleaseTheApplicationAnswersAgainAndTheFlashAddressIsSilent) {
    enter();
    drive({{1, 1, 1}});
    platform::delayMs(50);  // past the ROM's entry windows
    Bytes info(16);
    // The address is still the one set by enter(), so this read goes to the flash-mode address and
    // must now fail.
    EXPECT_NE(comm.ReadInfoFlash(0, 16, info.data()), 0);
    ASSERT_EQ(comm.SetSlaveAddr(0x70), 0);
    std::uint8_t mode = 0;
    ASSERT_EQ(comm.ProbeMode(&mode), 0);
    EXPECT_EQ(mode, 1);
}

// ---- Both areas -------------------------------------------------------------------------------

TEST_F(FlashMode, BothAreasAreErasedWrittenAndReadBackAt6A) {
    // Both areas start as zeros because a write can clear bits but not set them. Without a working
    // erase the read-back would stay zero and the comparison would fail.
    chip->rom().setFlash(0, Bytes(0x8000, 0x00));
    chip->rom().setInfo(0, Bytes(0x400, 0x00));
    enter();
    // Cleared after the entry, so that the bus check at the end of the test covers just the flash
    // operations.
    chip->clearFrames();

    const Bytes main = sample(0x8000, 5);
    ASSERT_EQ(comm.EraseMainFlash(), 0);
    ASSERT_EQ(writeBlocks(main, true), 0);
    Bytes back;
    ASSERT_EQ(readBlocks(main.size(), true, &back), 0);
    EXPECT_EQ(back, main);
    EXPECT_TRUE(std::equal(main.begin(), main.end(), chip->rom().flash().begin()));

    // An information image of 300 bytes goes as 256 + 44; the rest of the area stays erased.
    const Bytes info = sample(300, 77);
    ASSERT_EQ(comm.EraseInfoFlash(), 0);
    ASSERT_EQ(writeBlocks(info, false), 0);
    ASSERT_EQ(readBlocks(info.size(), false, &back), 0);
    EXPECT_EQ(back, info);
    const Bytes stored = chip->rom().info();
    EXPECT_TRUE(std::equal(info.begin(), info.end(), stored.begin()));
    EXPECT_EQ(Bytes(stored.begin() + 300, stored.end()), Bytes(0x400 - 300, 0xFF));

    for (const auto& f : chip->frames()) {
        EXPECT_EQ(f.bus, sim::BusFrame::Bus::FlashMode) << "every transfer went to the flash-mode address";
    }
    const auto frames = chip->frames();
    // The size test comes first, so an empty write is never indexed. The 300-byte image must give
    // exactly two such frames, one per block.
    const auto infoWrites = std::count_if(frames.begin(), frames.end(), [](const sim::BusFrame& f) {
        return f.written.size() > 2 && f.written[0] == 0x05;
    });
    EXPECT_EQ(infoWrites, 2);
}

TEST_F(FlashMode, AWriteWithoutAnEraseKeepsTheZerosAlreadyThere) {
    chip->rom().setFlash(0, Bytes(256, 0xF0));
    enter();
    ASSERT_EQ(writeBlocks(Bytes(256, 0x3C), true), 0);
    const Bytes flash = chip->rom().flash();
    // New data is combined with the old by AND: 0xF0 & 0x3C = 0x30.
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 256), Bytes(256, 0x30));
}

// The chip-version block: the 1 KB information area, its byte 6 the version letter.
TEST_F(FlashMode, TheChipVersionBlockReadsAndTakesANewVersionByte) {
    Bytes block = sample(0x400, 40);
    block[6] = 0x6C;
    chip->rom().setInfo(0, block);
    enter();
    Bytes read;
    ASSERT_EQ(readBlocks(0x400, false, &read), 0);
    ASSERT_EQ(read, block);
    EXPECT_EQ(read[6], 0x6C);

    // Going from 0x6C to 0x6E sets a bit that was 0, which a write alone cannot do (0x6C & 0x6E =
    // 0x6C). The whole area is therefore read, erased and written back, and the final comparison
    // shows that the other bytes survived.
    read[6] = 0x6E;
    ASSERT_EQ(comm.EraseInfoFlash(), 0);
    ASSERT_EQ(writeBlocks(read, false), 0);
    Bytes expected = block;
    expected[6] = 0x6E;
    EXPECT_EQ(chip->rom().info(), expected);
}

// ---- Faults -----------------------------------------------------------------------------------

// The steps of a flash-mode write, in order: erase, byte delay, blocks, read-back, compare. What
// ended it ("done" when nothing did) and where.
struct WriteRun {
    std::string endedAt;
    // A byte offset for the write, read and compare steps; the remaining outcomes leave it at 0.
    std::size_t where = 0;
};

struct FaultCase {
    std::string name;
    // Bus and bridge faults are added through the board, memory faults through the chip.
    std::function<void(sim::SimBoard&, sim::FramedChip&)> arrange;
    std::string endedAt;
    std::size_t where;
    bool flashUnchanged;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashModeFaults : public FlashMode, public ::testing::WithParamInterface<FaultCase> {
protected:
    WriteRun run(const Bytes& image) {
        if (comm.EraseMainFlash() != 0) {
            return {"erase"};
        }
        if (KV_Set_IIC_ByteDelay(token, 80) != 0) {
            return {"byte delay"};
        }
        // One variable serves both loops. It is still 0 after a successful write, so a read
        // failure reports its own offset.
        std::size_t at = 0;
        if (writeBlocks(image, true, &at) != 0) {
            return {"write", at};
        }
        Bytes back;
        if (readBlocks(image.size(), true, &back, &at) != 0) {
            return {"read", at};
        }
        // The read-back holds exactly as many bytes as the image, so walking it alongside the
        // image cannot run past its end.
        const auto diff = std::mismatch(image.begin(), image.end(), back.begin());
        if (diff.first != image.end()) {
            return {"compare", static_cast<std::size_t>(diff.first - image.begin())};
        }
        return {"done"};
    }
};

TEST_P(FlashModeFaults, EachFaultEndsTheWriteWhereItStrikes) {
    const FaultCase& c = GetParam();
    const Bytes before = sample(0x8000, 3);
    chip->rom().setFlash(0, before);
    enter();
    // Faults are armed after the entry, so that the pin and address calls cannot use them up.
    c.arrange(*board, *chip);
    const Bytes image = sample(0x1000, 9);
    const WriteRun r = run(image);
    EXPECT_EQ(r.endedAt, c.endedAt);
    EXPECT_EQ(r.where, c.where);
    const Bytes flash = chip->rom().flash();
    // Once the erase has gone through, the old content is lost even if no block was written, as in
    // the refused byte delay. Only the failed erase leaves the flash as it was.
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 0x8000) == before, c.flashUnchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FlashModeFaults,
    ::testing::Values(FaultCase{"none", [](auto&, auto&) {}, "done", 0, false},
                      FaultCase{"erase_not_acknowledged",
                                [](sim::SimBoard& b, auto&) {
                                    b.faults().add(sim::Fault::failTransfer({0x08, 0xF7}));
                                },
                                "erase", 0, true},
                      FaultCase{"byte_delay_refused",
                                [](sim::SimBoard& b, auto&) {
                                    b.faults().add(
                                        sim::Fault::error(sim::board_error::kBadArgument, 0x08, -1));
                                },
                                "byte delay", 0, false},
                      FaultCase{"third_block_not_acknowledged",
                                [](sim::SimBoard& b, auto&) {
                                    // Blocks start at 0, 0x100 and 0x200, so failing the third
                                    // matching transfer ends the write at 0x200.
                                    b.faults().add(sim::Fault::failTransfer({0x04, 0xFB}, 3));
                                },
                                "write", 0x200, false},
                      FaultCase{"last_block_not_acknowledged",
                                [](sim::SimBoard& b, auto&) {
                                    // The third byte is the high half of the block address. The
                                    // image of 0x1000 bytes is 16 blocks, the last at 0x0F00.
                                    b.faults().add(sim::Fault::failTransfer({0x04, 0xFB, 0x0F}));
                                },
                                "write", 0xF00, false},
                      FaultCase{"second_read_not_acknowledged",
                                [](sim::SimBoard& b, auto&) {
                                    b.faults().add(sim::Fault::failTransfer({0x02, 0xFD}, 2));
                                },
                                "read", 0x100, false},
                      FaultCase{"a_stuck_byte",
                                [](auto&, sim::FramedChip& chip) {
                                    // Every transfer succeeds here and the comparison alone finds
                                    // the fault, which needs an image byte other than 0x00 at that
                                    // offset.
                                    chip.rom().setStuckByte(sim::ChipMemory::Area::Flash, 0x0ABC, 0x00);
                                },
                                "compare", 0xABC, false}),
    [](const auto& p) { return p.param.name; });

// ---- Modelled bus time --------------------------------------------------------------------------

// With 1 ms per report, a 32 KB write and read-back takes one millisecond of the virtual clock for
// every report the host wrote, and nothing else.
TEST_F(FlashMode, EachReportTakesTheModelledTimeOnTheVirtualClock) {
    // The entry comes before the latency is set and the logs are cleared, so its own traffic is
    // not counted.
    enter();
    board->setReportLatencyMs(1);
    board->clearLog();
    clock.clearDelays();
    const Bytes image = sample(0x8000, 1);
    ASSERT_EQ(comm.EraseMainFlash(), 0);
    ASSERT_EQ(writeBlocks(image, true), 0);
    Bytes back;
    ASSERT_EQ(readBlocks(image.size(), true, &back), 0);
    const auto reports = board->log().count(sim::LogEntry::Kind::Request);
    // One erase report; five per 262-byte block write; one per block read.
    EXPECT_EQ(reports, 1u + 128u * 5u + 128u);
    EXPECT_EQ(clock.totalDelayedMs(), static_cast<std::int64_t>(reports));
    // The sum is 769 reports. The total alone would also accept one long delay; the list demands
    // 769 separate delays of 1 ms.
    EXPECT_EQ(clock.delays(), std::vector<std::int64_t>(reports, 1));
}

}  // namespace
}  // namespace prototest
