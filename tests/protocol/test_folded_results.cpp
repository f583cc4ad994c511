// Operations that answer 12 ("Comm Error!") for any failure of their transfers: the offset trims
// for the read of their shared register, the scans for their write and their polls. They answer 12
// whether the link went dead or the chip refused; a dead link is noted for the thread behind that
// 12, so a run of many accesses still ends at the first one (core/LinkDown.h).

#include "ProtocolTest.h"
#include "core/AccessRun.h"
#include "core/LinkDown.h"
#include "protocol/CComm_Corvana.h"
#include "protocol/CComm_KZT_Protocol.h"
#include "protocol/CComm_Orvex.h"
#include "protocol/CComm_Qindo.h"
#include "protocol/CComm_Velmar_Tarvo.h"
#include "sim/FaultPlan.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace prototest {
namespace {

using sim::FramedChip;
using sim::FramedVariant;
using Mode = FramedChip::Mode;

constexpr std::uint8_t kI2cTransfer = 0x21;

// How the access fails. The dead links: no device handle, no reply from the board, the board gone.
// A live one: the chip does not acknowledge, so the board answers with its error code.
enum class Failure { NoDevice, NoReply, BoardRemoved, ChipRefuses };

const char* nameOf(Failure f) {
    switch (f) {
        case Failure::NoDevice:
            return "NoDevice";
        case Failure::NoReply:
            return "NoReply";
        case Failure::BoardRemoved:
            return "BoardRemoved";
        case Failure::ChipRefuses:
            break;
    }
    return "ChipRefuses";
}

struct Row {
    std::string name;
    bool plain;  // the plain register-map object ("KZT_26Bytes_C"), else the framed one ("KZT_26Bytes")
    std::function<CommStatus(CComm&)> op;
    Failure failure;
    int skip;                        // bus transfers of the operation that go through before the failing one
    std::vector<std::uint8_t> head;  // the failing transfer's first bytes, for a refusing chip
    int nth;                         // which transfer beginning with head fails
    CommStatus result;
    CommStatus linkDown;  // what LinkDownBehind finds behind the result
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

std::vector<Row> rows() {
    std::vector<Row> out;
    static std::uint8_t v = 0;
    // The offset trims of channel 3 live in registers 0x63 (Tx) and 0x71 (Rx): each operation's
    // first transfer reads the register, F3 E3 or F3 F1.
    struct Trim {
        const char* name;
        std::function<CommStatus(CComm&)> op;
        std::uint8_t readCommand;
    };
    const Trim trims[] = {
        {"GetTxOffset", [](CComm& c) { return c.GetTxOffset(3, &v); }, 0xE3},
        {"SetTxOffset", [](CComm& c) { return c.SetTxOffset(3, 5); }, 0xE3},
        {"GetRxOffset", [](CComm& c) { return c.GetRxOffset(3, &v); }, 0xF1},
        {"SetRxOffset", [](CComm& c) { return c.SetRxOffset(3, 5); }, 0xF1},
    };
    for (const Trim& t : trims) {
        const auto add = [&](Failure f, CommStatus down) {
            out.push_back({std::string(t.name) + "_" + nameOf(f),
                           false,
                           t.op,
                           f,
                           0,
                           {0xF3, t.readCommand},
                           1,
                           12,
                           down});
        };
        add(Failure::NoDevice, 9);
        add(Failure::NoReply, 7);
        add(Failure::BoardRemoved, 6);
        add(Failure::ChipRefuses, 0);
    }
    const auto scan = [](CComm& c) { return c.StartScan(1); };
    // The scan's write (F3 08 01 xx), then its polls (F3 88). Without a device it answers 9 before
    // anything else.
    out.push_back({"StartScan_write_NoDevice", false, scan, Failure::NoDevice, 0, {}, 1, 9, 9});
    out.push_back({"StartScan_write_NoReply", false, scan, Failure::NoReply, 0, {}, 1, 12, 7});
    out.push_back({"StartScan_write_BoardRemoved", false, scan, Failure::BoardRemoved, 0, {}, 1, 12, 6});
    out.push_back(
        {"StartScan_write_ChipRefuses", false, scan, Failure::ChipRefuses, 0, {0xF3, 0x08}, 1, 12, 0});
    out.push_back({"StartScan_poll_NoReply", false, scan, Failure::NoReply, 1, {}, 1, 12, 7});
    out.push_back({"StartScan_poll_BoardRemoved", false, scan, Failure::BoardRemoved, 1, {}, 1, 12, 6});
    out.push_back(
        {"StartScan_poll_ChipRefuses", false, scan, Failure::ChipRefuses, 1, {0xF3, 0x88}, 1, 12, 0});
    // The plain register map's scan: a read of the mode register (00), its write with the busy bit
    // (00 80), then the polls (00). A failed read or write before the polls answers its own status;
    // a failed poll answers 12.
    out.push_back({"PlainScan_firstRead_NoReply", true, scan, Failure::NoReply, 0, {}, 1, 7, 7});
    out.push_back({"PlainScan_poll_NoReply", true, scan, Failure::NoReply, 2, {}, 1, 12, 7});
    out.push_back({"PlainScan_poll_BoardRemoved", true, scan, Failure::BoardRemoved, 2, {}, 1, 12, 6});
    out.push_back({"PlainScan_poll_ChipRefuses", true, scan, Failure::ChipRefuses, 2, {0x00}, 3, 12, 0});
    return out;
}

class FoldedResults : public ProtocolTest, public ::testing::WithParamInterface<Row> {
protected:
    void arm(const Row& r, CComm& comm) {
        switch (r.failure) {
            case Failure::NoDevice:
                comm.m_hDevice = 0;
                break;
            case Failure::NoReply: {
                sim::Fault silent = sim::Fault::drop(kI2cTransfer, -1);
                silent.skip = r.skip;
                board->faults().add(silent);
                break;
            }
            case Failure::BoardRemoved:
                board->faults().add(sim::Fault::removeMidTransfer(kI2cTransfer, r.skip));
                break;
            case Failure::ChipRefuses:
                board->faults().add(sim::Fault::failTransfer(r.head, r.nth));
                break;
        }
    }
};

TEST_P(FoldedResults, AnswerCommErrorAndNoteADeadLink) {
    const Row& r = GetParam();
    std::unique_ptr<CComm> comm;
    if (r.plain) {
        comm = std::make_unique<CComm_Velmar_Tarvo>();
        attachPlain(*comm);
    } else {
        comm = std::make_unique<CComm_Corvana>();
        attach(FramedVariant::Corvana, *comm);
        chip->setMode(Mode::Factory);
        chip->setScanPolls(1);
    }
    ForgetFoldedStatus();
    arm(r, *comm);
    EXPECT_EQ(r.op(*comm), r.result);
    EXPECT_EQ(LinkDownBehind(r.result), r.linkDown);
    // The failing transfer was the operation's last: a scan polls no further and a trim whose read
    // failed writes nothing.
    if (r.failure != Failure::NoDevice) {
        EXPECT_EQ(frames().size(),
                  static_cast<std::size_t>(r.skip + (r.failure == Failure::NoReply ? 1 : 0)));
    } else {
        EXPECT_TRUE(frames().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FoldedResults, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& p) { return p.param.name; });

// Without a device the operations that fold every failure answer 12 too, and the missing device
// (9) is noted behind it. An operation the object does not have on this layer (the base's
// work-mode register read) answers 12 for that, and nothing is noted.
TEST(FoldedWithoutDevice, NoteTheMissingDevice) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CComm>()> make;
        std::function<CommStatus(CComm&)> op;
        CommStatus linkDown;
    };
    static std::uint8_t v;
    static std::uint16_t id;
    static std::uint8_t block[128];
    static RawTouchCopy raw;
    static TouchFrame frame;
    const auto touch = [](CComm& c) { return c.ReadTouchData(&raw, &frame); };
    const Case cases[] = {
        {"chip calibration", [] { return std::make_unique<CComm_Corvana>(); },
         [](CComm& c) { return c.AutoCalibrate(&v); }, 9},
        {"46-byte touch read", [] { return std::make_unique<CComm_Corvana>(); }, touch, 9},
        {"sized touch read", [] { return std::make_unique<CComm_KZT_Protocol>(); }, touch, 9},
        {"plain touch read", [] { return std::make_unique<CComm_Velmar_Tarvo>(); }, touch, 9},
        {"paged plain touch read", [] { return std::make_unique<CComm_Qindo>(); }, touch, 9},
        {"block touch read", [] { return std::make_unique<CComm_Orvex>(); }, touch, 9},
        {"XMODEM block", [] { return std::make_unique<CComm_Corvana>(); },
         [](CComm& c) { return c.SendXmodemBlock(1, block); }, 9},
        {"boot identifier on SPI", [] { return std::make_unique<CComm_Corvana>(); },
         [](CComm& c) {
             c.m_nInterface = kInterfaceSpi;
             return c.ReadBootId(false, &id);
         },
         9},
        {"work-mode read of the base", [] { return std::make_unique<CComm_Corvana>(); },
         [](CComm& c) { return c.CComm::ReadReg(0x3C, &v); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetFoldedStatus();
        auto comm = c.make();
        ASSERT_EQ(comm->m_hDevice, 0u);
        EXPECT_EQ(c.op(*comm), 12);
        EXPECT_EQ(LinkDownBehind(12), c.linkDown);
    }
}

// A run of trim writes over ten channels counts its accesses with AccessRun: a board that stops
// answering ends it at the first trim it does not answer, though each trim answers 12; a refusing
// chip costs the trim it refuses and the others are written.
class OffsetTrimRun : public ProtocolTest {};

TEST_F(OffsetTrimRun, EndsAtTheFirstDeadLink) {
    struct Case {
        const char* name;
        std::function<sim::Fault()> fault;
        int made;
        bool stopped;
        std::size_t chipTransfers;
        std::string text;
    };
    // A trim write is the register's read then its write: the third trim's read is transfer 5. The
    // board leaves last: nothing answers after it.
    const Case cases[] = {
        {"no reply from the third trim on",
         [] {
             sim::Fault f = sim::Fault::drop(kI2cTransfer, -1);
             f.skip = 4;
             return f;
         },
         3, true, 5,
         "Write trims stopped: Wait Response Timeout! The link stopped answering after 2 of 10 accesses went "
         "through; nothing more was sent."},
        {"the chip refuses the second trim's read",
         [] {
             return sim::Fault::failTransfer({0xF3, 0xE2}, 2);
         },
         10, false, 18, "Write trims failed (1 of 10): Comm Error!"},
        {"board removed at the third trim", [] { return sim::Fault::removeMidTransfer(kI2cTransfer, 4); }, 3,
         true, 4,
         "Write trims stopped: Write USB Error! The link stopped answering after 2 of 10 accesses went "
         "through; "
         "nothing more was sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComm_Corvana comm;
        board->detachAll();
        board->faults().clear();
        attach(FramedVariant::Corvana, comm);
        chip->setMode(Mode::Factory);
        board->faults().add(c.fault());
        AccessRun run;
        for (std::uint8_t channel = 0; channel < 10; ++channel) {
            if (!run.Count(comm.SetTxOffset(channel, 5))) {
                break;
            }
        }
        EXPECT_EQ(run.Made(), c.made);
        EXPECT_EQ(run.Stopped(), c.stopped);
        EXPECT_EQ(frames().size(), c.chipTransfers) << "nothing reaches the chip once the run has ended";
        EXPECT_EQ(run.FailureText("Write trims", 10), c.text);
    }
}

}  // namespace
}  // namespace prototest
