// What the boot-loader flows meet on the simulated board, through the real exports: the board's
// 20 KB of write-once OTP, the KR3x57 family's program memory read as its OTP, a boot identifier
// that answers only after some tries, a chip that ignores the register reset, and the pieces of
// the configuration block editor: the 0x62 erase, an old firmware answering 0xCD, and the boot
// loader handing the chip back when the board drives its pins high.

#include "BusLog.h"
#include "ProtocolTest.h"
#include "protocol/CComm_Corvana.h"

#include <array>
#include <numeric>
#include <string>

namespace prototest {
namespace {

using sim::ChipRom;
using sim::RomConfig;
using Owner = ChipRom::Owner;

constexpr std::uint16_t kConfigBlock = chip::boot::kConfigBlockAddress;

class BootLoader : public ProtocolTest {
protected:
    void chipOf(const std::string& family) {
        attach(sim::FramedVariant::Corvana, comm);
        const auto config = RomConfig::forFamily(family);
        ASSERT_TRUE(config) << family;
        chip->rom().configure(*config);
    }

    std::optional<std::uint16_t> bootId(bool prefixed = false) {
        std::uint16_t id = 0;
        if (comm.ReadBootId(prefixed, &id) != 0) {
            return std::nullopt;
        }
        return id;
    }

    int send(std::initializer_list<std::uint8_t> frame) {
        const Bytes bytes(frame);
        return comm.Transfer(bytes.data(), static_cast<std::uint16_t>(bytes.size()), nullptr, 0);
    }

    void powerCycle() {
        ASSERT_EQ(KV_Brodix_Power_Ctrl(token, 0), 0);
        platform::delayMs(50);
        ASSERT_EQ(KV_Brodix_Power_Ctrl(token, 1), 0);
    }

    CComm_Corvana comm;
};

// ---- The board's OTP ------------------------------------------------------------------------------

// The OTP flows: 640 chunks of 32 bytes, type 0 for the chunk at 0 and 1 for the others.
TEST_F(BootLoader, TheBoardsOtpTakes640ChunksOnceAndReadsThemBack) {
    const Bytes image = sample(sim::kOtpSize, 17);
    const auto type = [](std::size_t at) { return static_cast<std::uint8_t>(at == 0 ? 0 : 1); };
    for (std::size_t at = 0; at < image.size(); at += 32) {
        ASSERT_EQ(KV_OTP_Write(token, image.data() + at, static_cast<std::uint16_t>(at), type(at)), 0) << at;
    }
    EXPECT_EQ(board->otp(), image);
    Bytes back(image.size());
    for (std::size_t at = 0; at < image.size(); at += 32) {
        ASSERT_EQ(KV_OTP_Read(token, back.data() + at, static_cast<std::uint16_t>(at), type(at)), 0) << at;
    }
    EXPECT_EQ(back, image);

    const auto writes = board->log().reports(sim::LogEntry::Kind::Request);
    ASSERT_GE(writes.size(), 2u * 640u);
    EXPECT_EQ(writes[0][5], 0) << "chunk 0, type 0";
    EXPECT_EQ(writes[1][5], 1) << "chunk 32, type 1";

    // A second run finds the first chunk programmed already and stops there.
    EXPECT_EQ(KV_OTP_Write(token, Bytes(32, 0).data(), 0, 0), sim::board_error::kOtpProgrammed);
    EXPECT_EQ(board->otp(), image);
}

// ---- KR3x57: the program memory is the OTP -------------------------------------------------------------

TEST_F(BootLoader, TheKR3x57ProgramMemoryWrittenInOtpModeReadsBackAsItsOtp) {
    chipOf("KR3x57");
    // The OTP write of the boot-loader writer: the OTP pattern, packets with their running check.
    ASSERT_EQ(comm.EnterBootByPins50(5, 0), 0);
    ASSERT_EQ(bootId(true), 0x7902);
    const Bytes image = sample(200, 3);
    std::uint8_t running = 0;
    for (std::size_t at = 0; at < image.size(); at += 128) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(128, image.size() - at));
        running =
            std::accumulate(image.begin() + static_cast<std::ptrdiff_t>(at),
                            image.begin() + static_cast<std::ptrdiff_t>(at + n), running,
                            [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a ^ b); });
        ASSERT_TRUE(comm.WriteFlashPacket(n, at == 0, static_cast<std::uint16_t>(at), image.data() + at, true,
                                          running));
        std::uint8_t sum = 0;
        ASSERT_EQ(comm.ReadFlashChecksum(true, &sum), 0);
        EXPECT_EQ(sum, running);
    }

    // The OTP read: back through the ordinary entry, 80 prefixed reads of 256 bytes.
    ASSERT_EQ(KV_Brodix_IO_Ctrl(token, 1, 1, 1), 0);
    ASSERT_EQ(comm.EnterBootByPins(0), 0);
    ASSERT_EQ(bootId(true), 0x7902);
    Bytes otp(0x5000);
    for (std::size_t at = 0; at < otp.size(); at += 256) {
        const std::array<std::uint8_t, 6> frame{
            0xFA, 0xFA, 0x03, 0x00, static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)};
        ASSERT_EQ(KV_IIC_IO(token, frame.data(), 6, otp.data() + at, 256), 0) << at;
    }
    EXPECT_EQ(Bytes(otp.begin(), otp.begin() + 200), image);
    EXPECT_EQ(Bytes(otp.begin() + 200, otp.end()), Bytes(0x5000 - 200, 0xFF));
    EXPECT_EQ(chip->rom().otp(), otp);
    EXPECT_EQ(chip->rom().flash(), otp) << "one memory";
}

// The KR3x07: an XMODEM ROM loader behind the pin entry, its boot loader behind the reset key.
TEST_F(BootLoader, TheKR3x07HasAnXmodemLoaderBehindThePinsAndABootLoaderBehindTheResetKey) {
    chipOf("KR3x07");
    ASSERT_EQ(comm.EnterBootByPins(5), 0);
    EXPECT_EQ(bootId(true), std::nullopt);
    std::uint8_t handshake = 0;
    ASSERT_EQ(comm.Transfer(nullptr, 0, &handshake, 1), 0);
    EXPECT_EQ(handshake, 'C');

    ASSERT_EQ(KV_Brodix_IO_Ctrl(token, 0, 1, 1), 0);
    ASSERT_EQ(KV_Brodix_IO_Ctrl(token, 1, 1, 1), 0);
    platform::delayMs(50);
    comm.EnterWorkMode();
    EXPECT_TRUE(comm.SoftReset());
    EXPECT_EQ(bootId(), 0x7902);
}

// ---- Entry knobs ------------------------------------------------------------------------------------

TEST_F(BootLoader, TheIdentifierAnswersOnlyAfterTheTriesItWasToldToMiss) {
    for (int k : {0, 1, 34}) {
        SCOPED_TRACE(k);
        chipOf("KR3x04");
        chip->rom().failBootIdReads(k);
        int tries = 0;
        std::optional<std::uint16_t> id;
        while (!id && tries < 40) {
            ++tries;
            ASSERT_TRUE(comm.EnterBoot7903(0, true));
            id = bootId();
            if (!id) {
                ASSERT_EQ(KV_Brodix_IO_Ctrl(token, 1, 1, 1), 0);  // back to the application for the next try
            }
        }
        EXPECT_EQ(tries, k + 1);
        EXPECT_EQ(id, 0x7903);
    }
}

// A chip that ignores the register reset: the first sweep's entries never reach the boot loader;
// after a power cycle the entry bytes alone do.
TEST_F(BootLoader, AChipThatIgnoresTheRegisterResetIsReachedAfterAPowerCycle) {
    chipOf("KR3x04");
    chip->rom().setIgnoresResetKey(true);
    for (int d : {0, 24, -24}) {
        EXPECT_TRUE(comm.EnterBoot7903(d, true)) << "the writes themselves go through";
        EXPECT_EQ(bootId(), std::nullopt) << d;
    }
    EXPECT_EQ(chip->rom().owner(), Owner::Application);
    powerCycle();
    EXPECT_TRUE(comm.EnterBoot7903(0, false));
    EXPECT_EQ(bootId(), 0x7903);
}

// ---- The configuration block --------------------------------------------------------------------------

TEST_F(BootLoader, Erase62ClearsTheConfigurationBlockAloneAndOnlyWithWritesEnabled) {
    chipOf("KR3x04");
    const Bytes flash = sample(0x8000, 61);
    chip->rom().setFlash(0, flash);
    ASSERT_TRUE(comm.EnterBoot7903(0, true));
    ASSERT_EQ(bootId(), 0x7903);

    ASSERT_EQ(send({0x62}), 0);
    const Bytes kept = chip->rom().flash();
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 0x8000), flash) << "nothing without the write enable";

    ASSERT_EQ(send({0x06}), 0);
    ASSERT_EQ(send({0x62}), 0);
    Bytes expected = flash;
    std::fill_n(expected.begin() + kConfigBlock, 0x400, 0xFF);
    const Bytes erased = chip->rom().flash();
    EXPECT_EQ(Bytes(erased.begin(), erased.begin() + 0x8000), expected);

    // The editor's write: eight 134-byte packets from 0x7800, then its byte-by-byte read.
    const Bytes block = sample(0x400, 90);
    for (std::size_t at = 0; at < block.size(); at += 128) {
        ASSERT_TRUE(comm.WriteConfigPacket(static_cast<std::uint16_t>(kConfigBlock + at), block.data() + at));
    }
    Bytes read(0x400);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto address = static_cast<std::uint16_t>(kConfigBlock + i);
        const std::array<std::uint8_t, 4> frame{0x03, 0x00, static_cast<std::uint8_t>(address >> 8),
                                                static_cast<std::uint8_t>(address)};
        ASSERT_EQ(comm.Transfer(frame.data(), 4, &read[i], 1), 0) << i;
    }
    EXPECT_EQ(read, block);
}

TEST_F(BootLoader, AnOldFirmwaresBootLoaderAnswers0xCD) {
    for (bool old : {false, true}) {
        SCOPED_TRACE(old);
        chipOf("KR3x04");
        chip->setOldFirmware(old);
        ASSERT_TRUE(comm.EnterBoot7903(0, true));
        std::uint8_t value = 0;
        EXPECT_EQ(comm.ReadReg(0xCD, &value) == 0, old);
        EXPECT_EQ(value, old ? 0xCD : 0x00);
    }
}

// The configuration block's read ends with the pins (1,1,1); the write that follows it enters the
// boot loader again through the application.
TEST_F(BootLoader, ThePinsHighHandTheChipBackFromItsBootLoader) {
    for (bool pinsHigh : {false, true}) {
        SCOPED_TRACE(pinsHigh);
        chipOf("KR3x04");
        ASSERT_TRUE(comm.EnterBoot7903(0, true));
        ASSERT_EQ(bootId(), 0x7903);
        if (pinsHigh) {
            ASSERT_EQ(KV_Brodix_IO_Ctrl(token, 1, 1, 1), 0);
        }
        comm.EnterWorkMode();
        EXPECT_EQ(comm.EnterBoot7903(0, true), pinsHigh);
        EXPECT_EQ(chip->rom().owner(), Owner::BootLoader);
        EXPECT_EQ(bootId(), 0x7903);
    }
}

TEST_F(BootLoader, TheKR3x54SfrUnlockOpensItsBootLoadersWriteLatch) {
    chipOf("KR3x54");
    chip->rom().enter(Owner::BootLoader);
    EXPECT_FALSE(chip->rom().writeEnabled());
    ASSERT_EQ(comm.InitSfrSetB(), 0);
    EXPECT_TRUE(chip->rom().writeEnabled());
}

}  // namespace
}  // namespace prototest
