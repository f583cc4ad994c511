// Bus transfers whose replies or writes go wrong part of the way through.

#include "TransferTest.h"

#include "platform/Event.h"

namespace bridgetest {
namespace {

using sim::Fault;

// These pick which traffic a fault hits: in the table below Iic calls go with kI2c and Orvex calls
// with kFixed, and a new case needs the same pairing.
constexpr uint8_t kI2c = 0x21;
constexpr uint8_t kFixed = 0x23;

// The two offsets split rd into bytes that must match the chip's, bytes left unchecked, and bytes
// that must still be kSentinel. Only MiddleReplyCutShort has an unchecked gap: 57 good bytes plus
// the 14 left of the cut reply make 71, and the last reply's 57 bytes follow directly, up to 128,
// no longer in line with what the chip returned.
struct FaultCase {
    std::string name;
    Call call;
    std::vector<Fault> faults;
    int expected;
    std::size_t goodPrefix;               // rd[0, goodPrefix) holds the chip's bytes
    std::size_t untouchedFrom;            // rd from here on keeps its old contents
    bool sameTransferAfterwards = false;  // the same call, without faults, succeeds next
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FaultCase's namespace.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class MidTransfer : public TransferTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MidTransfer, EarlierDataStayAndTheStatusSaysWhatWentWrong) {
    const auto& c = GetParam();
    for (const auto& f : c.faults) {
        board->faults().add(f);
    }
    EXPECT_EQ(invoke(c.call, wr.data(), rd.data()), c.expected);
    const auto got = chip->transfers();
    std::vector<uint8_t> returned;
    // A request that failed while being written leaves no transfer to index. returned then stays
    // empty, and the case's goodPrefix has to be 0.
    if (!got.empty()) {
        returned = got[0].returned;
    }
    ASSERT_LE(c.goodPrefix, returned.size());
    for (std::size_t i = 0; i < c.goodPrefix; ++i) {
        ASSERT_EQ(rd[i], returned[i]) << "read byte " << i;
    }
    // An untouchedFrom of 0 demands that the whole buffer is unchanged: with the last reply
    // missing, even the two replies that did arrive leave nothing in rd.
    for (std::size_t i = c.untouchedFrom; i < rd.size(); ++i) {
        ASSERT_EQ(rd[i], kSentinel) << "read byte " << i;
    }
    if (c.sameTransferAfterwards) {
        EXPECT_TRUE(got.empty()) << "the chip saw nothing of the broken request";
        board->faults().clear();
        EXPECT_EQ(invoke(c.call, wr.data(), rd.data()), 0);
        // A single transfer with all 200 bytes shows that the reports sent before the failure were
        // not joined to the repeated request.
        ASSERT_EQ(chip->transfers().size(), 1u);
        EXPECT_EQ(chip->transfers()[0].written, written(c.call.wlen));
    }
}

// The long reads take three replies: 171 is 3 x 57 bytes and 180 is 3 x 60. Replies count from 0,
// so onlyReply(1) hits the middle one. The expected status is 1 for a bad checksum, 8 for a reply
// with a wrong sequence byte, kind or length, 7 for a missing one and 6 for a failed write; an
// error reply hands on its own byte 5, here 0x42.
INSTANTIATE_TEST_SUITE_P(
    BusTransfers, MidTransfer,
    ::testing::Values(
        FaultCase{"DamagedMiddleReply",
                  {Export::Iic, 1, 171},
                  {Fault::damageChecksum(kI2c).onlyReply(1)},
                  1,
                  57,
                  57},
        FaultCase{"DamagedMiddleFixedFormatReply",
                  {Export::Orvex, 1, 180, 180},
                  {Fault::damageChecksum(kFixed).onlyReply(1)},
                  1,
                  60,
                  60},
        FaultCase{"MiddleReplySequenceByteOutOfRange",
                  {Export::Iic, 1, 171},
                  {Fault::patch(5, 2, kI2c).onlyReply(1)},
                  8,
                  57,
                  57},
        FaultCase{"MiddleReplyOfAnotherKind",
                  {Export::Iic, 1, 171},
                  {Fault::wrongKind(0xF0, kI2c).onlyReply(1)},
                  8,
                  57,
                  57},
        FaultCase{"MiddleReplyIsAnErrorReply",
                  {Export::Iic, 1, 171},
                  {Fault::patch(4, 0xFF, kI2c).onlyReply(1), Fault::patch(5, 0x42, kI2c).onlyReply(1)},
                  0x42,
                  57,
                  57},
        // 57 + 14 + 57 bytes arrive for 171 asked: never a success with a buffer partly filled.
        FaultCase{"MiddleReplyCutShort",
                  {Export::Iic, 1, 171},
                  {Fault::patch(3, 20, kI2c).onlyReply(1)},
                  8,
                  71,
                  128},
        FaultCase{"LastReplyMissing", {Export::Iic, 1, 171}, {Fault::drop(kI2c).onlyReply(2)}, 7, 0, 0},
        FaultCase{"LastFixedFormatReplyMissing",
                  {Export::Orvex, 1, 180, 180},
                  {Fault::drop(kFixed).onlyReply(2)},
                  7,
                  0,
                  0},
        FaultCase{"WriteOfTheThirdReportFails",
                  {Export::Iic, 200, 4},
                  {[] {
                      Fault f = Fault::failWrite(kI2c);
                      // Lets two reports pass, so the third is the one that fails.
                      f.skip = 2;
                      return f;
                  }()},
                  6,
                  0,
                  0,
                  true}),
    [](const auto& p) { return p.param.name; });

void ignoreNotice(void*, int) {}

// Fixed-format replies carry data in bytes 3 to 62, so their byte 4 may read like a reply kind.
TEST_F(TransferTest, FixedFormatDataAreNeverTakenForAReportKind) {
    constexpr const char* kTouchEvent = "TouchEvent_transfertest";
    auto touch = platform::openNamedEvent(kTouchEvent, true, false);
    ASSERT_EQ(RegisterNotification(ignoreNotice, nullptr, kTouchEvent), 1);
    struct Case {
        std::string name;
        uint8_t byte4;
        uint8_t byte5;
    };
    const Case cases[] = {
        {"touch ready", 0x1C, 0x01},
        {"error", 0xFF, 0x42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        touch->reset();
        auto regs = chip->registers();
        // Data byte 1 and 2 of the first reply: registers 0x21 and 0x22 when reading from 0x20.
        regs[0x21] = c.byte4;
        regs[0x22] = c.byte5;
        chip->setRegisters(regs);
        // Wipes the previous case's data, which could otherwise satisfy the comparison below.
        rd.fill(kSentinel);
        // Two replies: a first one taken for complete would leave the second behind.
        ASSERT_EQ(KV_Orvex_IIC_IO(0, wr.data(), 1, rd.data(), 120, 120), 0);
        const auto returned = chip->transfers().back().returned;
        EXPECT_EQ(std::vector<uint8_t>(rd.begin(), rd.begin() + 120),
                  std::vector<uint8_t>(returned.begin(), returned.begin() + 120));
        // Data start at reply byte 3, so byte 4 lands in rd[1]: the misleading value really sat
        // where a kind would be.
        EXPECT_EQ(rd[1], c.byte4);
        EXPECT_FALSE(touch->isSet());
    }
}

}  // namespace
}  // namespace bridgetest
