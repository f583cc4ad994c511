// Report framing: the checksum, the exact bytes of requests, and the reply slots.

#include "BridgeTest.h"

#include "ReplySlots.h"

#include <array>
#include <numeric>
#include <optional>
#include <string>

namespace bridgetest {
namespace {

// Pins down the report layout at three levels. GetChecksum is called directly on plain buffers.
// The RequestBytes tests open the simulated board, call an export and read the request back from
// the board's log, so they judge what really went out: head, checksum and filler. The ReplySlots
// tests need no board; they walk one object through begin, store and finish and watch the event
// that signals a complete transaction. The order of those calls matters, because a reply stored
// after finish must be dropped and the next begin must start from a clean state.
TEST(GetChecksum, CoversLenModulo256Bytes) {
    std::vector<uint8_t> data(300);
    std::iota(data.begin(), data.end(), 1);  // 1, 2, 3, ... so every prefix has its own xor
    data[0] = 0x5A;
    struct Case {
        uint32_t len;
        uint8_t expected;
    };
    // The checksum is the xor of the covered bytes plus 1, cut to eight bits: two bytes give 0x5A
    // ^ 0x02 = 0x58, then 0x59. Taking in all 256 bytes would give 0x5B + 1 = 0x5C, so the 0x01
    // expected for that length shows that none were covered.
    const Case cases[] = {
        {0, 0x01},                                     // nothing covered
        {1, 0x5B},                                     // 0x5A + 1
        {2, static_cast<uint8_t>((0x5A ^ 0x02) + 1)},  // two bytes
        {256, 0x01},                                   // 256 % 256 = 0 bytes
        {257, 0x5B},                                   // only the first byte
        {258, static_cast<uint8_t>((0x5A ^ 0x02) + 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetChecksum(data.data(), c.len), c.expected) << "len " << c.len;
    }
    const uint8_t ff[] = {0xFF};
    EXPECT_EQ(GetChecksum(ff, 1), 0x00) << "0xFF + 1 wraps to 0";
}

// Every request goes out as one 64-byte report; rows with a checksum give the whole report.
class RequestBytes : public BridgeTest {};

// Runs one export per row and compares the first report the board logged with the expected head.
// Byte 3 of each head equals the head's own length L, which is also the index of the checksum; a
// new row has to keep the two in step.
TEST_F(RequestBytes, EachExportSendsItsReport) {
    ASSERT_NE(open(), 0u);
    uint8_t a = 0, b = 0;
    uint16_t w = 0;
    std::array<uint8_t, 32> row{};
    for (std::size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<uint8_t>(0xA0 + i);
    }
    // Rising values make a lost, repeated or swapped data byte show up in the comparison.
    std::array<uint8_t, 53> pattern{};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<uint8_t>(i + 1);
    }

    struct Case {
        std::string name;
        std::function<void()> call;
        std::vector<uint8_t> head;        // bytes 0 to L-1
        // Worked example: the interface row gives 0x06 ^ 0x02 ^ 0x01 = 0x05, plus 1 is 0x06. The
        // two 0xFF bytes cancel out and byte 0 is not covered. Rows without a value still go
        // through checksumValid.
        std::optional<uint8_t> checksum;  // the byte at L, when the example gives it
    };
    // With n = 53 the head is 7 + 53 + 3 = 63 bytes long, so the checksum lands in byte 63, the
    // last of the report. This is the largest entry that fits.
    std::vector<uint8_t> debugHead = {0x01, 0xFF, 0xFF, 63, 0x25, 0x00, 53};
    debugHead.insert(debugHead.end(), pattern.begin(), pattern.end());
    debugHead.insert(debugHead.end(), {18, 2, 2});
    // Area 3 is sent as 0xFF in byte 5, not as the number 3. The length is 9 + 32 = 41.
    std::vector<uint8_t> otpWriteHead = {0x01, 0xFF, 0xFF, 41, 0x24, 0xFF, 0x00, 0x40, 0x00};
    otpWriteHead.insert(otpWriteHead.end(), row.begin(), row.end());

    // Byte order differs between commands: the delay 300 = 0x012C goes out low byte first as 0x2C,
    // 0x01, while the OTP address 0x0120 goes out high byte first as 0x01, 0x20.
    const std::vector<Case> cases = {
        {"firmware version",
         [&] { KV_Get_BrodixFirmware_Version(0, &a, &b); },
         {0x01, 0xFF, 0xFF, 0x05, 0x01},
         0x05},
        {"set interface 1", [&] { KV_SetInterface(0, 1); }, {0x01, 0xFF, 0xFF, 0x06, 0x02, 0x01}, 0x06},
        {"write-read delay 300",
         [&] { KV_Set_IIC_WR_Delay(0, 300); },
         {0x01, 0xFF, 0xFF, 0x07, 0x0A, 0x2C, 0x01},
         0x21},
        {"debug entry n=53", [&] { KV_ENTER_DEBUG_MODE(0, pattern.data(), 53, 18, 2, 2); }, debugHead, {}},
        {"OTP write area 3", [&] { KV_OTP_Write(0, row.data(), 0x40, 3); }, otpWriteHead, {}},
        {"OTP read area 1",
         [&] { KV_OTP_Read(0, row.data(), 0x0120, 1); },
         {0x01, 0xFF, 0xFF, 0x09, 0x24, 0x01, 0x01, 0x20, 0x01},
         {}},
        {"get interface", [&] { KV_GetInterface(0, &a); }, {0x01, 0xFF, 0xFF, 0x05, 0x03}, {}},
        {"set slave address", [&] { KV_SetSlaveAddr(0, 0x72); }, {0x01, 0xFF, 0xFF, 0x06, 0x04, 0x72}, {}},
        {"get slave address", [&] { KV_GetSlaveAddr(0, &a); }, {0x01, 0xFF, 0xFF, 0x05, 0x05}, {}},
        {"I2C clock", [&] { KV_I2C_Conf(0, 3); }, {0x01, 0xFF, 0xFF, 0x06, 0x06, 0x03}, {}},
        {"get I2C clock", [&] { KV_GetI2CConf(0, &a); }, {0x01, 0xFF, 0xFF, 0x05, 0x07}, {}},
        {"byte delay", [&] { KV_Set_IIC_ByteDelay(0, 9); }, {0x01, 0xFF, 0xFF, 0x06, 0x08, 0x09}, {}},
        {"get byte delay", [&] { KV_Get_IIC_ByteDelay(0, &a); }, {0x01, 0xFF, 0xFF, 0x05, 0x09}, {}},
        {"get write-read delay", [&] { KV_Get_IIC_WR_Delay(0, &w); }, {0x01, 0xFF, 0xFF, 0x05, 0x0B}, {}},
        {"SPI", [&] { KV_SPIConf(0, 2, 3); }, {0x01, 0xFF, 0xFF, 0x07, 0x10, 0x02, 0x03}, {}},
        {"get SPI", [&] { KV_GetSPIConf(0, &a, &b); }, {0x01, 0xFF, 0xFF, 0x05, 0x11}, {}},
        {"CS mode", [&] { KV_SPI_CS_ModeConf(0, 0); }, {0x01, 0xFF, 0xFF, 0x06, 0x12, 0x00}, {}},
        {"get CS mode", [&] { KV_Get_SPI_CS_ModeConf(0, &a); }, {0x01, 0xFF, 0xFF, 0x05, 0x13}, {}},
        {"pins",
         [&] { KV_Brodix_IO_Ctrl(0, 0, 1, 1); },
         {0x01, 0xFF, 0xFF, 0x08, 0x14, 0x00, 0x01, 0x01},
         {}},
        {"power", [&] { KV_Brodix_Power_Ctrl(0, 1); }, {0x01, 0xFF, 0xFF, 0x06, 0x15, 0x01}, {}},
        {"VPP", [&] { KV_Brodix_VPP_Ctrl(0, 2); }, {0x01, 0xFF, 0xFF, 0x06, 0x16, 0x02}, {}},
        {"LEDs",
         [&] { KV_Brodix_LED_Ctrl(0, 0xFF, 0, 0); },
         {0x01, 0xFF, 0xFF, 0x08, 0x17, 0xFF, 0x00, 0x00},
         {}},
        {"touch mode", [&] { KV_SetReadTouchMode(0, 1); }, {0x01, 0xFF, 0xFF, 0x06, 0x18, 0x01}, {}},
        {"get touch mode", [&] { KV_GetReadTouchMode(0, &a); }, {0x01, 0xFF, 0xFF, 0x05, 0x19}, {}},
        {"touch cycle", [&] { KV_SetReadTouchCycle(0, 20); }, {0x01, 0xFF, 0xFF, 0x06, 0x1A, 20}, {}},
        {"get touch cycle", [&] { KV_GetReadTouchCycle(0, &a); }, {0x01, 0xFF, 0xFF, 0x05, 0x1B}, {}},
        {"enter update mode", [&] { KV_Enter_Update_Brodix_FW_Mode(); }, {0x01, 0xFF, 0xFF, 0x05, 0x40}, {}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, front() below would return a request left over from an earlier row.
        board->clearLog();
        c.call();
        const auto sent = requests(board);
        ASSERT_FALSE(sent.empty());
        // An export may send its request again when a try fails, so only the first one is
        // compared. The return value plays no part here.
        const sim::Report& r = sent.front();
        const std::size_t l = c.head.size();
        EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(l)), c.head);
        if (c.checksum) {
            EXPECT_EQ(r[l], *c.checksum);
        }
        EXPECT_TRUE(sim::checksumValid(r));
        // Everything after the checksum must be 0xFF. A five-byte head leaves bytes 6 to 63 to
        // check; the debug entry leaves none and the loop does not run.
        for (std::size_t i = l + 1; i < r.size(); ++i) {
            EXPECT_EQ(r[i], 0xFF) << "filler byte " << i;
        }
    }
}

// Bad arguments must be refused with 3 before anything is written. A debug entry with n = 54 would
// need 64 head bytes, leaving no room for the checksum.
TEST_F(RequestBytes, OutOfRangeArgumentsSendNothing) {
    ASSERT_NE(open(), 0u);
    // Larger than the counts of 54 and 58 passed below, so even a wrongly accepted call would not
    // read past the buffer.
    std::array<uint8_t, 64> data{};
    struct Case {
        std::string name;
        std::function<int()> call;
    };
    const std::vector<Case> cases = {
        {"debug entry n=54", [&] { return KV_ENTER_DEBUG_MODE(0, data.data(), 54, 18, 2, 2); }},
        {"firmware packet of 58 bytes",
         [&] { return KV_Send_Update_Brodix_FW_FirstPacket(data.data(), 58); }},
        {"firmware packet of 0 bytes", [&] { return KV_Send_Update_Brodix_FW_MidPacket(data.data(), 0); }},
        {"query without an out-argument", [&] { return KV_GetSlaveAddr(0, nullptr); }},
        {"OTP read without a buffer", [&] { return KV_OTP_Read(0, nullptr, 0, 1); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), 3) << c.name;
    }
    EXPECT_TRUE(requests(board).empty());
}

// CheckResponse has to follow each transaction in turn, so the results run 0, the board's own
// code, then 1; a value kept from the call before would show.
TEST_F(RequestBytes, CheckResponseJudgesTheLastReply) {
    ASSERT_NE(open(), 0u);
    ASSERT_EQ(KV_SetInterface(0, 1), 0);
    EXPECT_EQ(CheckResponse(), 0);
    // The board refuses interface 2 with its own error code.
    EXPECT_EQ(KV_SetInterface(0, 2), sim::board_error::kBadArgument);
    EXPECT_EQ(CheckResponse(), sim::board_error::kBadArgument);
    // Three damaged replies, one for each try the export makes; with fewer, a later try would
    // succeed and return 0.
    board->faults().add(sim::Fault::damageChecksum(0x02, 3));
    EXPECT_EQ(KV_SetInterface(0, 1), 1);
    EXPECT_EQ(CheckResponse(), 1);
}

// Builds a well-formed reply with the request framer, as both directions share the layout. The
// kind sits in byte 4 and the tag in byte 5, where the tests read it back to tell replies apart.
hidbridge::Report reply(uint8_t kind, uint8_t tag) {
    const uint8_t data[] = {tag};
    auto r = hidbridge::buildRequest(kind, data);
    return r;
}

TEST(ReplySlots, KeepsTwentyRepliesAndDropsTheRest) {
    auto event = platform::createEvent(true, false);
    hidbridge::ReplySlots slots(event);
    // Expecting more replies than the 20 slots can hold means the count is never reached, so the
    // event must stay unset even though the slots are full.
    slots.begin(25);
    for (uint8_t i = 0; i < 25; ++i) {
        EXPECT_EQ(slots.store(reply(0x21, i)),
                  i < 20 ? hidbridge::ReplySlots::Stored::Stored : hidbridge::ReplySlots::Stored::Dropped);
    }
    const auto snap = slots.finish();
    EXPECT_EQ(snap.count, 20u);
    EXPECT_EQ(snap.slots[19][5], 19) << "the twentieth reply is the last one kept";
    EXPECT_FALSE(event->isSet()) << "25 expected, 20 stored: the transaction is not complete";
}

// Follows one object through two transactions. The second store meets the expected count, returns
// Complete and sets the event; finish then closes the slots until the next begin.
TEST(ReplySlots, CompletesAtTheExpectedCountAndDropsLateReplies) {
    auto event = platform::createEvent(true, false);
    hidbridge::ReplySlots slots(event);
    slots.begin(2);
    EXPECT_EQ(slots.store(reply(0x21, 1)), hidbridge::ReplySlots::Stored::Stored);
    EXPECT_FALSE(event->isSet());
    EXPECT_EQ(slots.store(reply(0x21, 2)), hidbridge::ReplySlots::Stored::Complete);
    EXPECT_TRUE(event->isSet());
    slots.finish();
    // After the transaction ended nothing is stored, so the next one cannot take it.
    EXPECT_EQ(slots.store(reply(0x21, 3)), hidbridge::ReplySlots::Stored::Dropped);
    // A new begin must reset the event and refill the slots with 0xFF. Otherwise a waiter would
    // wake at once and find the replies tagged 1 and 2 from the transaction before.
    slots.begin(1);
    EXPECT_FALSE(event->isSet());
    const auto snap = slots.finish();
    EXPECT_EQ(snap.count, 0u);
    EXPECT_EQ(snap.slots[0], [] {
        hidbridge::Report blank;
        blank.fill(0xFF);
        return blank;
    }());
}

// An error reply ends the wait at once because no further replies need to be awaited. It must not
// be recognised by byte 4 alone: in a fixed-format reply that position is ordinary data and may
// hold 0xFF as well.
TEST(ReplySlots, OnlyAnErrorReplyCompletesBeforeTheCount) {
    hidbridge::Report fixed;
    fixed.fill(0x00);
    fixed[2] = 0x23;
    hidbridge::Report fixedWithErrorKindByte = fixed;  // data byte 1 happens to read 0xFF
    fixedWithErrorKindByte[4] = 0xFF;
    struct Case {
        std::string name;
        hidbridge::Report report;
        hidbridge::ReplySlots::Stored expected;
    };
    const Case cases[] = {
        {"echo", reply(0x21, 0), hidbridge::ReplySlots::Stored::Stored},
        {"fixed-format reply", fixed, hidbridge::ReplySlots::Stored::Stored},
        {"fixed-format reply with 0xFF in byte 4", fixedWithErrorKindByte,
         hidbridge::ReplySlots::Stored::Stored},
        {"error reply", reply(0xFF, 0x05), hidbridge::ReplySlots::Stored::Complete},
    };
    for (const auto& c : cases) {
        auto event = platform::createEvent(true, false);
        hidbridge::ReplySlots slots(event);
        // Three replies are expected and one is stored, so Complete can only come from the error
        // rule, not from the count.
        slots.begin(3);
        EXPECT_EQ(slots.store(c.report), c.expected) << c.name;
        EXPECT_EQ(event->isSet(), c.expected == hidbridge::ReplySlots::Stored::Complete) << c.name;
    }
}

}  // namespace
}  // namespace bridgetest
