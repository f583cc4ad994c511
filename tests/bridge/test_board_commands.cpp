// Board settings and controls reach the simulated board, and queries read them back.

#include "BridgeTest.h"

#include <string>

namespace bridgetest {
namespace {

// Each setting is written through its export, compared with what the board holds, and only then
// read back. Looking at the board in between keeps a setter and a getter that are wrong in the
// same way from cancelling out.
TEST_F(BridgeTest, SettingsRoundTrip) {
    ASSERT_NE(open(), 0u);
    struct Case {
        std::string name;
        std::function<int()> set;
        // Returns the export's result code and delivers the value through the reference, so one
        // signature serves both 8-bit and 16-bit settings.
        std::function<int(uint16_t&)> get;
        uint16_t expected;
        std::function<uint16_t(const sim::BoardSettings&)> onBoard;
    };
    // Adapts a getter that fills a uint8_t to the 16-bit signature of Case. The write-read delay
    // is the one row that needs a lambda of its own, because its getter fills a uint16_t.
    auto get8 = [](int (*fn)(uint32_t, uint8_t*)) {
        return [fn](uint16_t& out) {
            uint8_t v = 0;
            const int rc = fn(0, &v);
            out = v;
            return rc;
        };
    };
    // The delay 0x1234 has two different bytes, so a swap on the way would show as 0x3412.
    const std::vector<Case> cases = {
        {"interface", [] { return KV_SetInterface(0, 1); }, get8(KV_GetInterface), 1,
         [](const auto& s) { return s.interface; }},
        {"slave address", [] { return KV_SetSlaveAddr(0, 0x7E); }, get8(KV_GetSlaveAddr), 0x7E,
         [](const auto& s) { return s.slaveAddress; }},
        {"I2C clock", [] { return KV_I2C_Conf(0, 3); }, get8(KV_GetI2CConf), 3,
         [](const auto& s) { return s.i2cClock; }},
        {"byte delay", [] { return KV_Set_IIC_ByteDelay(0, 12); }, get8(KV_Get_IIC_ByteDelay), 12,
         [](const auto& s) { return s.i2cByteDelay; }},
        {"write-read delay", [] { return KV_Set_IIC_WR_Delay(0, 0x1234); },
         [](uint16_t& out) { return KV_Get_IIC_WR_Delay(0, &out); }, 0x1234,
         [](const auto& s) { return s.i2cWriteReadDelay; }},
        {"CS mode", [] { return KV_SPI_CS_ModeConf(0, 0); }, get8(KV_Get_SPI_CS_ModeConf), 0,
         [](const auto& s) { return s.csMode; }},
        {"touch mode", [] { return KV_SetReadTouchMode(0, 0); }, get8(KV_GetReadTouchMode), 0,
         [](const auto& s) { return s.touchMode; }},
        {"touch cycle", [] { return KV_SetReadTouchCycle(0, 25); }, get8(KV_GetReadTouchCycle), 25,
         [](const auto& s) { return s.touchCycle; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.set(), 0);
        EXPECT_EQ(c.onBoard(board->settings()), c.expected);
        // No row expects 0xFFFF, so a 16-bit getter that reports success without writing its
        // output fails the comparison below.
        uint16_t got = 0xFFFF;
        ASSERT_EQ(c.get(got), 0);
        EXPECT_EQ(got, c.expected);
    }
    // The SPI setting carries two values in one call and does not fit Case. Clock 6 and mode 3
    // differ, so exchanged outputs would be noticed.
    uint8_t clock = 0, mode = 0;
    ASSERT_EQ(KV_SPIConf(0, 6, 3), 0);
    ASSERT_EQ(KV_GetSPIConf(0, &clock, &mode), 0);
    EXPECT_EQ(clock, 6);
    EXPECT_EQ(mode, 3);
}

TEST_F(BridgeTest, BoardRefusesValuesOutOfRange) {
    ASSERT_NE(open(), 0u);
    EXPECT_EQ(KV_SetInterface(0, 2), sim::board_error::kBadArgument);
    // Mode 4 is the first value past the 3 that the round trip above sets successfully.
    EXPECT_EQ(KV_SPIConf(0, 0, 4), sim::board_error::kBadArgument);
    EXPECT_EQ(KV_SetReadTouchMode(0, 2), sim::board_error::kBadArgument);
    // Relies on SetUp resetting the simulated world, which leaves the interface at 0 before the
    // refused call.
    EXPECT_EQ(board->settings().interface, 0) << "a refused value is not kept";
}

TEST_F(BridgeTest, PinsPowerVppAndLeds) {
    ASSERT_NE(open(), 0u);
    // The chip reset of the workbench: reset line low, then high again.
    ASSERT_EQ(KV_Brodix_IO_Ctrl(0, 0, 1, 1), 0);
    // The three arguments after the device index land in pins() in the same order, so the 0 in
    // front is the reset line held low.
    EXPECT_EQ(board->pins(), (std::array<uint8_t, 3>{0, 1, 1}));
    ASSERT_EQ(KV_Brodix_IO_Ctrl(0, 1, 1, 1), 0);
    EXPECT_EQ(board->pins(), (std::array<uint8_t, 3>{1, 1, 1}));
    ASSERT_EQ(KV_Brodix_Power_Ctrl(0, 1), 0);
    EXPECT_TRUE(board->power());
    ASSERT_EQ(KV_Brodix_Power_Ctrl(0, 0), 0);
    EXPECT_FALSE(board->power());
    ASSERT_EQ(KV_Brodix_VPP_Ctrl(0, 2), 0);
    EXPECT_EQ(board->vpp(), 2);
    ASSERT_EQ(KV_Brodix_LED_Ctrl(0, 0xFF, 0, 0), 0);
    EXPECT_EQ(board->leds(), (std::array<uint8_t, 3>{0xFF, 0, 0}));
}

TEST_F(BridgeTest, DebugModeEntryIsRecorded) {
    ASSERT_NE(open(), 0u);
    const uint8_t pattern[] = {0xA5, 0x5A};
    ASSERT_EQ(KV_ENTER_DEBUG_MODE(0, pattern, 2, 18, 2, 2), 0);
    // A null pattern is accepted together with length 0 and is recorded as an empty one.
    ASSERT_EQ(KV_ENTER_DEBUG_MODE(0, nullptr, 0, 1, 2, 3), 0);
    const auto entries = board->debugEntries();
    // Each call leaves one entry, in call order. The first call passes 2 for both c and d; the
    // second ends in 2 and 3, which shows that d comes from the last argument.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].pattern, (std::vector<uint8_t>{0xA5, 0x5A}));
    EXPECT_EQ(entries[0].b, 18);
    EXPECT_EQ(entries[0].c, 2);
    EXPECT_EQ(entries[0].d, 2);
    EXPECT_TRUE(entries[1].pattern.empty());
    EXPECT_EQ(entries[1].d, 3);
}

TEST_F(BridgeTest, OtpChunksByAddressProgrammedOnce) {
    ASSERT_NE(open(), 0u);
    std::array<uint8_t, 32> chunk{};
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        // The largest value is 31 * 7 = 217, which fits a byte, so all 32 bytes differ and a
        // shifted or reordered chunk shows.
        chunk[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(KV_OTP_Write(0, chunk.data(), 0x60, 1), 0);
    sim::OtpChunk expected;
    std::copy(chunk.begin(), chunk.end(), expected.begin());
    EXPECT_EQ(board->otpChunk(0x60), expected);

    // The type byte does not change where a chunk is: every type reads the same bytes.
    for (uint8_t type : {0, 1, 2}) {
        std::array<uint8_t, 32> back{};
        ASSERT_EQ(KV_OTP_Read(0, back.data(), 0x60, type), 0);
        EXPECT_EQ(back, chunk) << "type " << int(type);
    }
    // A chunk that was not programmed reads as 0xFF throughout.
    std::array<uint8_t, 32> erased;
    erased.fill(0xFF);
    std::array<uint8_t, 32> back{};
    // 20 KB end at 0x5000, and 0x5000 - 0x20 = 0x4FE0 is the start of the last 32-byte chunk.
    ASSERT_EQ(KV_OTP_Read(0, back.data(), 0x4FE0, 1), 0);
    EXPECT_EQ(back, erased) << "the last chunk of the 20 KB";

    // The second write carries different data, all 0xFF, so the comparison after it proves that
    // the refused write changed nothing.
    EXPECT_EQ(KV_OTP_Write(0, erased.data(), 0x60, 1), sim::board_error::kOtpProgrammed)
        << "a chunk is programmed once";
    EXPECT_EQ(board->otpChunk(0x60), expected);
    // Type 3 goes out as 0xFF, which the board refuses; so are addresses off a chunk or past 20 KB.
    EXPECT_EQ(KV_OTP_Write(0, chunk.data(), 0x80, 3), sim::board_error::kBadArgument);
    // 0x61 is not a multiple of 32, and 0x5000 is the first address past the end.
    EXPECT_EQ(KV_OTP_Read(0, back.data(), 0x61, 1), sim::board_error::kBadArgument);
    EXPECT_EQ(KV_OTP_Read(0, back.data(), 0x5000, 1), sim::board_error::kBadArgument);
    // 0x80 is a valid chunk address, so the type alone caused the refusal above, and the chunk is
    // still unprogrammed.
    EXPECT_FALSE(board->otpChunkProgrammed(0x80));
}

}  // namespace
}  // namespace bridgetest
