// Data through the simulated chip's memories and back: boot-loader packets with the checksum,
// the ROM loader's flash commands, an XMODEM download with a damaged block, debug-mode flash areas
// and PRAM; and the limits that keep a block inside its area.

#include "BusLog.h"
#include "CaseName.h"
#include "ProtocolTest.h"
#include "chip/Xmodem.h"
#include "protocol/CComm_Corvana.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

namespace prototest {
namespace {

using sim::ChipRom;
using sim::RomConfig;
using Owner = ChipRom::Owner;

// XORs the bytes together starting from 0, so an empty sequence gives 0 and the order of the bytes
// does not matter: 0x12 and 0x34 give 0x26. The boot loader test compares the chip's own checksum
// with this value.
std::uint8_t xorOf(const Bytes& bytes) {
    // The typed start value keeps the accumulator at eight bits, and the cast is needed because ^
    // promotes both operands to int.
    return std::accumulate(bytes.begin(), bytes.end(), std::uint8_t{0},
                           [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a ^ b); });
}

// Base of the suites below. Most tests call chipIn to start in a given mode; those that test the
// entry itself call attach and then go through one of the EnterBoot methods.
class RoundTrip : public ProtocolTest {
protected:
    // Attaches the Corvana chip to comm and puts it straight into the given mode, without the
    // entry sequence a real session would send. The frame log is cleared last, so a test that
    // looks at it finds only its own traffic.
    void chipIn(Owner owner, std::uint8_t iface = kInterfaceI2c) {
        attach(sim::FramedVariant::Corvana, comm, iface);
        chip->rom().enter(owner);
        chip->clearFrames();
    }

    // Reads a whole area in blocks of 256 bytes (the last one shorter) with read(address, n, out).
    static Bytes readBack(std::size_t size,
                          const std::function<int(std::uint16_t, std::uint16_t, std::uint8_t*)>& read) {
        // A block that fails to read leaves its zeros here and the loop goes on, so one run
        // reports each failing address as well as the final mismatch.
        Bytes out(size);
        for (std::size_t at = 0; at < size; at += 256) {
            // For 1000 bytes this gives 256 at 0, 256 and 512, then 232 at 768. Addresses are 16
            // bits wide, so an area above 64 KB would wrap; the largest one used here is 32 KB,
            // whose last block starts at 0x7F00.
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(256, size - at));
            EXPECT_EQ(read(static_cast<std::uint16_t>(at), n, out.data() + at), 0) << "read at " << at;
        }
        return out;
    }

    // Writes an image in blocks of 256 bytes with write(address, n, data).
    static void writeAll(const Bytes& image,
                         const std::function<int(std::uint16_t, std::uint16_t, const std::uint8_t*)>& write) {
        for (std::size_t at = 0; at < image.size(); at += 256) {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(256, image.size() - at));
            // ASSERT leaves only this helper, not the test that called it. After a failed write
            // the caller still runs its read-back, which then reports a mismatch as well.
            ASSERT_EQ(write(static_cast<std::uint16_t>(at), n, image.data() + at), 0) << "write at " << at;
        }
    }

    // GoogleTest builds a new fixture object for each test, so no connection state carries over
    // from one test to the next.
    CComm_Corvana comm;
};

// ---- Boot loader ----------------------------------------------------------------------------

struct PacketCase {
    // Becomes the suffix of the test name, so it may hold only letters, digits and underscores,
    // and must be unique within the suite.
    std::string name;
    std::uint8_t iface;
    // Handed alike to the erase, the packet write and the checksum read; all three must use the
    // same framing within a case.
    bool prefixed;
};

// RoundTrip already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class BootLoaderRoundTrip : public RoundTrip, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(BootLoaderRoundTrip, PacketsLandInFlashAndTheChecksumAgrees) {
    const PacketCase& c = GetParam();
    chipIn(Owner::BootLoader, c.iface);
    // Zeros make the erase visible: the 0xFF expected just past the image can then come only from
    // EraseFlash60.
    chip->rom().setFlash(0, Bytes(4096, 0x00));
    const Bytes image = sample(1000, 9);  // seven full packets and a short one
    ASSERT_TRUE(comm.EraseFlash60(c.prefixed));
    // Set for the packet at address 0 only. The flag changes the framing: in the SPI pair stream
    // the first packet carries its first byte in the header, as the last limit cases show.
    bool first = true;
    for (std::size_t at = 0; at < image.size(); at += 128) {
        // 1000 bytes make seven packets of 128 and a last one of 104, starting at address 896.
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(128, image.size() - at));
        ASSERT_TRUE(comm.WriteFlashPacket(n, first, static_cast<std::uint16_t>(at), image.data() + at,
                                          c.prefixed, 0));
        first = false;
    }
    std::uint8_t sum = 0;
    // The checksum is read once, after the last packet, and has to cover all 1000 bytes, so the
    // chip must keep accumulating it from packet to packet.
    ASSERT_EQ(comm.ReadFlashChecksum(c.prefixed, &sum), 0);
    EXPECT_EQ(sum, xorOf(image));
    const Bytes flash = chip->rom().flash();
    // The flash is longer than the image; this form of std::equal compares only as many bytes as
    // the image has.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(flash[image.size()], 0xFF) << "erased beyond the image";
    // Only the I2C cases also read the image back through ReadFlash; the SPI cases rest on the
    // direct look into the flash above.
    if (c.iface == kInterfaceI2c) {
        EXPECT_EQ(readBack(image.size(), [&](std::uint16_t a, std::uint16_t n,
                                             std::uint8_t* out) { return comm.ReadFlash(a, n, out); }),
                  image);
    }
}

INSTANTIATE_TEST_SUITE_P(Framings, BootLoaderRoundTrip,
                         ::testing::Values(PacketCase{"i2c_plain", kInterfaceI2c, false},
                                           PacketCase{"i2c_prefixed", kInterfaceI2c, true},
                                           PacketCase{"spi_plain", kInterfaceSpi, false},
                                           PacketCase{"spi_streamed_pairs", kInterfaceSpi, true}),
                         [](const auto& p) { return p.param.name; });

TEST_F(RoundTrip, EraseNeedsTheWriteEnableLatch) {
    chipIn(Owner::BootLoader);
    chip->rom().setFlash(0, Bytes(16, 0x00));
    // The erase command alone, without the latch that EraseFlash60 sets first.
    const std::uint8_t erase = 0x60;
    // The transfer itself succeeds, since the chip takes the byte and merely does not act on it.
    // The return value therefore says nothing about the erase, and the flash content has to be
    // checked.
    ASSERT_EQ(comm.Transfer(&erase, 1, nullptr, 0), 0);
    EXPECT_EQ(chip->rom().flash()[0], 0x00);
    ASSERT_TRUE(comm.EraseFlash60(false));
    EXPECT_EQ(chip->rom().flash()[0], 0xFF);
    EXPECT_FALSE(chip->rom().writeEnabled()) << "EraseFlash60 closes the latch again";
}

TEST_F(RoundTrip, OtpPacketsCarryTheirRunningCheckAndReadBack) {
    attach(sim::FramedVariant::Corvana, comm);
    // The chip must have this boot identifier's configuration before the boot entry, because it
    // decides which memory the packets reach: here they go to the OTP and leave the flash alone.
    chip->rom().configure(RomConfig::forBootId(0x7902));
    ASSERT_EQ(comm.EnterBootByPins50(5, 0), 0);
    const Bytes image = sample(200, 3);
    // Never reset between packets. The 200 bytes go out as 128 and 72, and the second packet
    // carries the XOR of all 200, not of its own 72.
    std::uint8_t running = 0;
    for (std::size_t at = 0; at < image.size(); at += 128) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(128, image.size() - at));
        for (std::size_t i = at; i < at + n; ++i) {
            running ^= image[i];
        }
        ASSERT_TRUE(comm.WriteFlashPacket(n, at == 0, static_cast<std::uint16_t>(at), image.data() + at, true,
                                          running));
        std::uint8_t sum = 0;
        // Read after each packet, unlike in the flash test, so a check that restarted with each
        // packet would already fail on the second one.
        ASSERT_EQ(comm.ReadFlashChecksum(true, &sum), 0);
        EXPECT_EQ(sum, running);
    }
    // With this configuration ReadFlash returns the OTP content; the next check shows that the
    // flash is still in its erased state.
    EXPECT_EQ(readBack(image.size(), [&](std::uint16_t a, std::uint16_t n,
                                         std::uint8_t* out) { return comm.ReadFlash(a, n, out); }),
              image);
    EXPECT_EQ(chip->rom().flash()[0], 0xFF) << "the flash is not touched";
}

// ---- ROM loader -----------------------------------------------------------------------------

TEST_F(RoundTrip, RomLoaderWritesAndReadsBothAreas) {
    chipIn(Owner::RomLoader);
    // Main and information area get different images, and both are written before either is read.
    // A command that reached the wrong area would overwrite part of the other image and show up
    // below.
    const Bytes main = sample(0x8000, 5);
    const Bytes info = sample(0x400, 77);
    ASSERT_EQ(comm.EraseMainFlash(), 0);
    ASSERT_EQ(comm.EraseInfoFlash(), 0);
    // The write methods take the length first and the read methods the address first. Both are
    // 16-bit numbers, so a swap would compile without complaint; these lambdas bring them to the
    // address-first order of the helpers.
    writeAll(main, [&](std::uint16_t a, std::uint16_t n, const std::uint8_t* d) {
        return comm.WriteMainFlash(n, a, d);
    });
    writeAll(info, [&](std::uint16_t a, std::uint16_t n, const std::uint8_t* d) {
        return comm.WriteInfoFlash(n, a, d);
    });
    EXPECT_EQ(readBack(main.size(), [&](std::uint16_t a, std::uint16_t n,
                                        std::uint8_t* out) { return comm.ReadMainFlash(a, n, out); }),
              main);
    EXPECT_EQ(readBack(info.size(), [&](std::uint16_t a, std::uint16_t n,
                                        std::uint8_t* out) { return comm.ReadInfoFlash(a, n, out); }),
              info);
}

// An image of 32 KB in 256 XMODEM blocks; block 100 arrives damaged once, is refused and sent again.
TEST_F(RoundTrip, XmodemDownloadRetriesADamagedBlock) {
    namespace xm = chip::xmodem;
    attach(sim::FramedVariant::Corvana, comm);
    // Starts from the chip's current configuration and changes the loader alone. This has to come
    // before EnterBootByPins, so that the pin sequence ends in the XMODEM loader.
    auto config = chip->rom().config();
    config.loader = RomConfig::Loader::XmodemRom;
    chip->rom().configure(config);
    ASSERT_EQ(comm.EnterBootByPins(10), 0);
    ASSERT_EQ(chip->rom().owner(), Owner::RomLoader);

    // Reads one byte without writing anything first, which is how the loader hands over its
    // handshake and its reply to each block. It uses EXPECT because ASSERT cannot be used in a
    // lambda that returns a value.
    const auto answer = [&] {
        std::uint8_t b = 0;
        EXPECT_EQ(comm.Transfer(nullptr, 0, &b, 1), 0);
        return b;
    };
    // The loader asks for CRC mode before the first block. The byte must be taken here, or it
    // would be read as the reply to block 1.
    ASSERT_EQ(answer(), xm::kCrcRequest);

    const Bytes image = sample(0x8000, 11);
    constexpr int kDamaged = 100;
    std::uint8_t number = 1;
    int sends = 0;
    int naks = 0;
    for (int k = 1; k <= 256; ++k) {
        // Blocks count from 1 and offsets from 0: block 256 covers bytes 32640 to 32767, the end
        // of the image.
        const std::uint8_t* data = image.data() + (k - 1) * 128;
        if (k == kDamaged) {
            // Armed right before the first sending of block 100. It affects one frame only, so the
            // repeat gets through.
            chip->rom().damageNextFrame();
        }
        std::uint8_t reply = 0;
        // At most three sendings, each with the same number and data. The block number moves on
        // only after an ACK, so a repeat is not taken for the next block.
        for (int attempt = 0; attempt < 3 && reply != xm::kAck; ++attempt) {
            ASSERT_EQ(comm.SendXmodemBlock(number, data), 0);
            ++sends;
            reply = answer();
            naks += reply == xm::kNak ? 1 : 0;
        }
        ASSERT_EQ(reply, xm::kAck) << "block " << k;
        // 255 is followed by 1, not by 0, so the numbers repeat after 255 blocks and block 256 is
        // number 1 again.
        number = xm::nextBlock(number);
    }
    ASSERT_EQ(comm.SendXmodemEot(), 0);

    // 256 blocks plus one repeat.
    EXPECT_EQ(sends, 257);
    EXPECT_EQ(naks, 1);
    EXPECT_EQ(chip->rom().xmodemBlocksRejected(), 1);
    EXPECT_EQ(chip->rom().xmodemBlocksAccepted(), 256);
    EXPECT_TRUE(chip->rom().xmodemComplete());
    const Bytes flash = chip->rom().flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(chip->rom().owner(), Owner::Application) << "the downloaded program runs";

    // The damaged block went out twice, and the 256th block carried the number 1.
    std::vector<Bytes> blocks;
    // The log also holds the one-byte reads and the end of transmission; the full frame length
    // singles out the blocks.
    for (const auto& f : chip->frames()) {
        if (f.written.size() == xm::kFrameLength) {
            blocks.push_back(f.written);
        }
    }
    ASSERT_EQ(blocks.size(), 257u);
    // Indexes 99 and 100 are the first and second sending of block 100. They are equal because the
    // log keeps the bytes as they were sent, without the damage.
    EXPECT_EQ(blocks[kDamaged - 1], blocks[kDamaged]);
    EXPECT_EQ(blocks.back()[1], 1);
    // The complement of the block number, which XMODEM sends right after the number: 0xFF - 0x01 =
    // 0xFE.
    EXPECT_EQ(blocks.back()[2], 0xFE);
}

// ---- Debug mode -----------------------------------------------------------------------------

struct AreaCase {
    std::string name;
    // True for the main flash, false for the information area.
    bool main;
    std::size_t size;
    // Size the simulated chip is given for its information area; the 2K case needs 2048 here, or
    // the upper half of its image would have no place.
    std::size_t infoSize;
    // Chooses the 2K forms of the read and write methods, whose information area ends at 0x7FF
    // instead of 0x3FF.
    bool twoK;
};

class DebugAreaRoundTrip : public RoundTrip, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(DebugAreaRoundTrip, WhatIsWrittenReadsBack) {
    const AreaCase& c = GetParam();
    chipIn(Owner::DebugMonitor);
    auto config = chip->rom().config();
    config.infoSize = c.infoSize;
    chip->rom().configure(config);
    const Bytes image = sample(c.size, 21);
    writeAll(image, [&](std::uint16_t a, std::uint16_t n, const std::uint8_t* d) {
        // The area flag comes before the address when writing and after it when reading. bool and
        // 16-bit integers convert into each other silently, so a mixed-up order would still
        // compile: address 0x100 would simply become true.
        return c.twoK ? comm.WriteFlashArea2K(n, c.main, a, d) : comm.WriteFlashArea(n, c.main, a, d);
    });
    EXPECT_EQ(readBack(image.size(),
                       [&](std::uint16_t a, std::uint16_t n, std::uint8_t* out) {
                           return c.twoK ? comm.ReadFlashArea2K(n, a, c.main, out)
                                         : comm.ReadFlashArea(n, a, c.main, out);
                       }),
              image);
    // Looks into the chip's memory directly, because a write and a read that are wrong in the same
    // way would still agree with each other.
    const Bytes stored = c.main ? chip->rom().flash() : chip->rom().info();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), stored.begin()));
}

INSTANTIATE_TEST_SUITE_P(Areas, DebugAreaRoundTrip,
                         ::testing::Values(AreaCase{"main_32K", true, 0x8000, 1024, false},
                                           AreaCase{"information_1K", false, 0x400, 1024, false},
                                           AreaCase{"information_2K", false, 0x800, 2048, true}),
                         [](const auto& p) { return p.param.name; });

TEST_F(RoundTrip, DebugWordAddressedFlashReadsBack) {
    chipIn(Owner::DebugMonitor);
    auto config = chip->rom().config();
    config.debugWordAddressed = true;
    chip->rom().configure(config);
    // Entered again after the change, so that the monitor starts out with word addressing.
    chip->rom().enter(Owner::DebugMonitor);
    const Bytes image = sample(0x400, 2);
    writeAll(image, [&](std::uint16_t a, std::uint16_t n, const std::uint8_t* d) {
        // The helper still counts in bytes here: a and n are a byte address and a byte length, and
        // the word forms are called with them unchanged.
        return comm.WriteFlashAreaF0Words(n, false, a, d);
    });
    EXPECT_EQ(
        readBack(image.size(), [&](std::uint16_t a, std::uint16_t n,
                                   std::uint8_t* out) { return comm.ReadFlashAreaWords(n, a, false, out); }),
        image);
}

TEST_F(RoundTrip, PramOf32KReadsBack) {
    chipIn(Owner::DebugMonitor);
    const Bytes image = sample(0x8000, 33);
    writeAll(image, [&](std::uint16_t a, std::uint16_t n, const std::uint8_t* d) {
        return comm.WritePram(n, a, d);
    });
    const Bytes back = readBack(image.size(), [&](std::uint16_t a, std::uint16_t n, std::uint8_t* out) {
        return comm.ReadPram(n, a, out);
    });
    EXPECT_EQ(back, image);
    EXPECT_EQ(xorOf(back), xorOf(image));
    // Compares the whole memory, so it also fixes the size of the PRAM at exactly 32 KB.
    EXPECT_EQ(chip->rom().pram(), image);
}

TEST_F(RoundTrip, FlashModePreparationErasesTheChosenArea) {
    chipIn(Owner::DebugMonitor);
    // Both areas start as zeros, so each preparation shows which area it erased and that it left
    // the other alone.
    chip->rom().setFlash(0, Bytes(0x8000, 0x00));
    chip->rom().setInfo(0, Bytes(0x400, 0x00));
    ASSERT_EQ(comm.PrepareFlashMode(false), 0);
    // The entire information area must be erased, while the main flash keeps its zeros until the
    // second call selects it.
    EXPECT_EQ(chip->rom().info(), Bytes(0x400, 0xFF));
    EXPECT_EQ(chip->rom().flash()[0], 0x00);
    ASSERT_EQ(comm.PrepareFlashModeB(true), 0);
    EXPECT_EQ(chip->rom().flash()[0x7FFF], 0xFF);
    // One block write for each of the two preparations.
    EXPECT_EQ(chip->rom().debugBlockWrites().size(), 2u);
}

// ---- Limits ---------------------------------------------------------------------------------

struct LimitCase {
    std::string name;
    Owner owner;
    std::uint8_t iface;
    // Takes the base class, so the calls go through the interface the protocols share. The longest
    // length in the table is 258, well within the buffer.
    std::function<int(CComm&, std::uint8_t*)> op;  // the buffer holds 1024 bytes
    // For methods that return a code, 0 is success and 3 a refused range. For the packet methods,
    // which return bool, truth turns success into 1 and refusal into 0.
    int result;
    // Whether the call may put any frame on the bus; a refused call must leave the log empty.
    bool sent;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LimitCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class Limits : public RoundTrip, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(Limits, RefusedBeforeAnythingIsSent) {
    const LimitCase& c = GetParam();
    chipIn(c.owner, c.iface);
    auto config = chip->rom().config();
    // The chip gets the larger information area in every case. A refusal at 0x400 therefore comes
    // from the method's own limit, not from a chip that has no memory there.
    config.infoSize = 2048;
    chip->rom().configure(config);
    // Cleared once more after the configuration, so that the last check counts only the frames of
    // op.
    chip->clearFrames();
    Bytes buffer(1024, 0x5A);
    EXPECT_EQ(c.op(comm, buffer.data()), c.result);
    // Checks both directions: a refused call sends nothing, and an accepted one really reaches the
    // chip.
    EXPECT_EQ(!chip->frames().empty(), c.sent);
}

int truth(bool b) {
    return b ? 1 : 0;
}

// Cases mostly come in pairs, the last range that fits and the first that does not: 0x7F00 + 0x100
// - 1 = 0x7FFF passes, one byte more ends at 0x8000 and is refused. The wrapping case ends at
// 0xFFFF + 2 - 1 = 0x10000, which 16-bit arithmetic would cut to 0 and let through, so the end has
// to be computed in a wider type.
std::vector<LimitCase> limitCases() {
    const auto I2C = kInterfaceI2c;
    const auto SPI = kInterfaceSpi;
    // In the SPI cases at the end each streamed byte takes two on the wire, so 256 bytes fill the
    // 512 exactly. The first packet puts one byte in the header: 257 bytes leave 256 to stream and
    // fit, while 258 leave 257, or 514 on the wire, and are refused.
    return {
        // ROM loader: end address = address + length - 1.
        {"rom main write ending at 7FFF", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.WriteMainFlash(0x100, 0x7F00, b); }, 0, true},
        {"rom main write ending at 8000", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.WriteMainFlash(0x101, 0x7F00, b); }, 3, false},
        {"rom main read ending at 7FFF", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.ReadMainFlash(0x7F00, 0x100, b); }, 0, true},
        {"rom main read ending at 8000", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.ReadMainFlash(0x7F00, 0x101, b); }, 3, false},
        {"rom main write wrapping past FFFF", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.WriteMainFlash(2, 0xFFFF, b); }, 3, false},
        {"rom info write ending at 3FF", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.WriteInfoFlash(0x10, 0x3F0, b); }, 0, true},
        {"rom info write ending at 400", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.WriteInfoFlash(0x11, 0x3F0, b); }, 3, false},
        {"rom info read ending at 400", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.ReadInfoFlash(0x3F0, 0x11, b); }, 3, false},
        // Debug mode: last byte address; information area 1023, or 2047 for the 2K forms.
        {"area main read ending at 7FFF", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea(0x100, 0x7F00, true, b); }, 0, true},
        {"area main read ending at 8000", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea(0x101, 0x7F00, true, b); }, 3, false},
        {"area info read ending at 3FF", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea(16, 0x3F0, false, b); }, 0, true},
        {"area info read ending at 407", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea(16, 0x3F8, false, b); }, 3, false},
        {"2K info read ending at 407", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea2K(16, 0x3F8, false, b); }, 0, true},
        {"2K info read ending at 7FF", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea2K(16, 0x7F0, false, b); }, 0, true},
        {"2K info read ending at 800", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea2K(17, 0x7F0, false, b); }, 3, false},
        {"area info write ending at 400", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WriteFlashArea(1, false, 0x400, b); }, 3, false},
        {"2K info write ending at 800", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WriteFlashArea2K(1, false, 0x800, b); }, 3, false},
        {"F0 info write ending at 400", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WriteFlashAreaF0(2, false, 0x3FF, b); }, 3, false},
        {"word info read ending at 400", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashAreaWords(4, 0x3FE, false, b); }, 3, false},
        {"PRAM write ending at 7FFF", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WritePram(4, 0x7FFC, b); }, 0, true},
        {"PRAM write ending at 8000", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WritePram(5, 0x7FFC, b); }, 3, false},
        {"PRAM read ending at 8000", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadPram(5, 0x7FFC, b); }, 3, false},
        // Zero lengths would wrap into huge counts on the wire.
        {"zero-length rom main write", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.WriteMainFlash(0, 0, b); }, 3, false},
        {"zero-length rom main read", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.ReadMainFlash(0, 0, b); }, 3, false},
        {"zero-length rom info write", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.WriteInfoFlash(0, 0, b); }, 3, false},
        {"zero-length rom info read", Owner::RomLoader, I2C,
         [](CComm& c, auto* b) { return c.ReadInfoFlash(0, 0, b); }, 3, false},
        {"zero-length area read", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea(0, 0, true, b); }, 3, false},
        {"zero-length 2K area read", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashArea2K(0, 0, false, b); }, 3, false},
        {"one-byte word read", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadFlashAreaWords(1, 0, true, b); }, 3, false},
        {"zero-length area write", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WriteFlashArea(0, true, 0, b); }, 3, false},
        {"zero-length 2K area write", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WriteFlashArea2K(0, false, 0, b); }, 3, false},
        {"zero-length F0 write", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WriteFlashAreaF0(0, false, 0, b); }, 3, false},
        {"one-byte F0 word write", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WriteFlashAreaF0Words(1, false, 0, b); }, 3, false},
        {"zero-length PRAM read", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.ReadPram(0, 0, b); }, 3, false},
        {"zero-length PRAM write", Owner::DebugMonitor, I2C,
         [](CComm& c, auto* b) { return c.WritePram(0, 0, b); }, 3, false},
        {"zero-length boot loader read", Owner::BootLoader, I2C,
         [](CComm& c, auto* b) { return c.ReadFlash(0, 0, b); }, 3, false},
        {"zero-length packet", Owner::BootLoader, I2C,
         [](CComm& c, auto* b) { return truth(c.WriteFlashPacket(0, true, 0, b, false, 0)); }, 0, false},
        {"zero-length packet on SPI, address first", Owner::BootLoader, SPI,
         [](CComm& c, auto* b) { return truth(c.WriteFlashPacket(0, true, 0, b, true, 0)); }, 0, false},
        {"zero-length 24-bit packet", Owner::BootLoader, I2C,
         [](CComm& c, auto* b) { return truth(c.WriteFlashPacket24(0, true, b, 0, false)); }, 0, false},
        // The SPI pair stream must fit the board's 512 bytes.
        {"256 streamed bytes fill 512", Owner::BootLoader, SPI,
         [](CComm& c, auto* b) { return truth(c.WriteFlashPacket(256, false, 0, b, true, 0)); }, 1, true},
        {"257 streamed bytes do not fit", Owner::BootLoader, SPI,
         [](CComm& c, auto* b) { return truth(c.WriteFlashPacket(257, false, 0, b, true, 0)); }, 0, false},
        {"257 bytes, the first in the header", Owner::BootLoader, SPI,
         [](CComm& c, auto* b) { return truth(c.WriteFlashPacket(257, true, 0, b, true, 0)); }, 1, true},
        {"258 bytes, the first in the header", Owner::BootLoader, SPI,
         [](CComm& c, auto* b) { return truth(c.WriteFlashPacket(258, true, 0, b, true, 0)); }, 0, false},
    };
}

// The case names contain spaces, hyphens and commas, which GoogleTest does not accept in test
// names, so they pass through CaseName first. The results must stay distinct, since duplicate
// names are rejected.
INSTANTIATE_TEST_SUITE_P(EveryLimit, Limits, ::testing::ValuesIn(limitCases()),
                         [](const auto& p) { return CaseName(p.param.name); });

}  // namespace
}  // namespace prototest
