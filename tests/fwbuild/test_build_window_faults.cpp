// The build window's chip work under each fault the simulated board can script: the parameter
// page's trim read-back and a trim cell's write, on the virtual clock. Whatever goes wrong, no
// success is reported, the status line names what failed, the link is as it was and free again,
// the work ends within a bound of the page's own waits and two reply waits (never one reply wait
// per trim), and nothing is left half written: not a trim register, not Conf_Hex.ini.

#include "FwBuildTestSupport.h"

#include "core/CommStatusText.h"
#include "core/Records.h"
#include "fwbuild/BuildChipSettings.h"
#include "fwbuild/ParamPageModel.h"
#include "fwbuild/ParamTrims.h"
#include "sim/FaultPlan.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace fwtest {
namespace {

using sim::Fault;
using namespace std::chrono_literals;

constexpr std::uint8_t kI2c = 0x21;
// The reply wait the tests' bridge runs with (ShellTest).
constexpr std::int64_t kReplyWaitMs = 500;

// Three Tx and two Rx channels.
const ChipTrims kSeeded{{12, 9, 30}, {1, 15, 7}, {200, 6}, {3, 4}};

// A fault of the board, hitting from the (skip + 1)-th I2C transfer on.
struct FaultRow {
    const char* name;
    std::function<void(sim::SimBoard& board, int skip)> inject;
    int status;     // what the first access it hits answers
    bool linkDown;  // the link stopped answering: the run ends there
    // The fault may upset the work or not, depending on when the copies of a reply arrive: a copy
    // taken for the next transfer's reply fails that transfer's checks. Either way no value is
    // taken wrong, and what did not go through is said.
    bool mayPass;
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

Fault From(Fault fault, int skip) {
    fault.skip = skip;
    return fault;
}

const FaultRow kFaults[] = {
    {"FailedTransfer",
     [](sim::SimBoard& b, int skip) { b.faults().add(Fault::failTransfer({}, skip + 1, -1)); }, 4, false,
     false},
    {"DroppedReplies", [](sim::SimBoard& b, int skip) { b.faults().add(From(Fault::drop(kI2c, -1), skip)); },
     7, true, false},
    {"LateReplies",
     [](sim::SimBoard& b, int skip) {
         b.faults().add(From(Fault::late(std::chrono::milliseconds(2 * kReplyWaitMs), kI2c, -1), skip));
     },
     7, true, false},
    // Each reply sent three times.
    {"RepeatedReplies",
     [](sim::SimBoard& b, int skip) { b.faults().add(From(Fault::repeat(3, kI2c, -1), skip)); }, 0, false,
     true},
    {"StalledWrite",
     [](sim::SimBoard& b, int skip) { b.faults().add(From(Fault::stallWrite(kI2c, -1), skip)); }, 6, true,
     false},
    {"DamagedChecksum",
     [](sim::SimBoard& b, int skip) { b.faults().add(From(Fault::damageChecksum(kI2c, -1), skip)); }, 1,
     false, false},
    {"WrongReplyKind",
     [](sim::SimBoard& b, int skip) {
         b.faults().add(From(Fault::wrongKind(sim::kKindAck, kI2c, -1), skip));
     },
     8, false, false},
    {"BoardRemovedMidTransfer",
     [](sim::SimBoard& b, int skip) { b.faults().add(Fault::removeMidTransfer(kI2c, skip)); }, 6, true,
     false},
    // Unplugged before the work starts, whatever skip says.
    {"BoardNotPresent", [](sim::SimBoard& b, int) { sim::world().unplug(b.shared_from_this()); }, 6, true,
     false},
};

// The read-back with the fault from its fourth read on (a capacitance) or from its seventh (an
// offset, read through its register shared with another channel), and a cell's write (an offset's
// is a read of that register, then its write) with the fault from its first transfer on.
enum class Work { CapRead, OffsetRead, CapWrite, OffsetWrite };

const char* WorkName(Work work) {
    switch (work) {
        case Work::CapRead:
            return "TrimReadFailingAtACap";
        case Work::OffsetRead:
            return "TrimReadFailingAtAnOffset";
        case Work::CapWrite:
            return "CapWrite";
        case Work::OffsetWrite:
            return "OffsetWrite";
    }
    return "?";
}

void PrintTo(Work work, std::ostream* out) {
    *out << WorkName(work);
}

bool IsRead(Work work) {
    return work == Work::CapRead || work == Work::OffsetRead;
}

// The I2C transfers that pass before the fault: factory mode (already on: one read), then the reads
// in the chip's order (3 Tx caps, 2 Rx caps, 3 Tx offsets, 2 Rx offsets).
int Skip(Work work) {
    switch (work) {
        case Work::CapRead:
            return 1 + 3;
        case Work::OffsetRead:
            return 1 + 5 + 1;
        default:
            return 0;
    }
}

using Row = std::tuple<Work, FaultRow>;

class BuildWindowFaults : public FwBuildTest, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override {
        FwBuildTest::SetUp();
        setChipConf(0, 0, 7, 3, 2);
        openBoard();
        seedTrims(kSeeded);
        settings_ = std::make_unique<BuildChipSettings>(status_.Sink());
        settings_->LoadFromProfile();
        page_ = std::make_unique<ParamPageModel>(*settings_, ConfHexFile(iniPath()), status_.Sink());
        page_->ClearTrims();
        page_->ReadTrimsFromChip();
        page_->LoadHexParams();
        ASSERT_TRUE(status_.entries.empty()) << status_.entries.front().text;
        ASSERT_EQ(page_->TxCellText(0, 1), "12");
    }
    void TearDown() override {
        page_.reset();
        settings_.reset();
        FwBuildTest::TearDown();
    }

    std::vector<std::uint8_t> registers() const {
        std::vector<std::uint8_t> all;
        for (int reg = 0; reg < 0x80; ++reg) {
            all.push_back(chip()->factoryRegister(static_cast<std::uint8_t>(reg)));
        }
        return all;
    }

    // The message the status line must show.
    static std::string Expected(Work work, const FaultRow& fault) {
        const bool shared = work == Work::OffsetRead || work == Work::OffsetWrite;
        // An offset whose register read failed answers 12, the link down or not; a read-back that a
        // dead link ended names the link's own status.
        const bool folded = shared && (!fault.linkDown || work == Work::OffsetWrite);
        const std::string text = CommStatusText(folded ? 12 : fault.status);
        if (!IsRead(work)) {
            return text;
        }
        if (fault.name == std::string("BoardNotPresent")) {
            return "Trims not read from the chip: " + text;
        }
        if (fault.linkDown) {
            // Factory mode and the write-read delay, then the reads that passed.
            const int through = 2 + Skip(work) - 1;
            return "Read trims stopped: " + text + " The link stopped answering after " +
                   std::to_string(through) + " of 12 accesses went through; nothing more was sent.";
        }
        return std::to_string(NotRead(work, fault)) + " of 10 trims not read from the chip: " + text;
    }

    // The reads of a read-back the fault keeps from going through.
    static int NotRead(Work work, const FaultRow& fault) {
        return fault.name == std::string("BoardNotPresent") ? 10 : 10 - (Skip(work) - 1);
    }

    std::unique_ptr<BuildChipSettings> settings_;
    std::unique_ptr<ParamPageModel> page_;
};

TEST_P(BuildWindowFaults, NoSuccessAMessageTheLinkRestoredAndNothingHalfWritten) {
    const auto& [work, fault] = GetParam();
    const auto board = sim::world().board();
    const std::vector<std::uint8_t> before = registers();
    const sim::BoardSettings boardBefore = board->settings();
    const LinkConf linkBefore = g_LinkConf;
    const std::string iniBefore = readIni();
    status_.entries.clear();

    fault.inject(*board, Skip(work));
    const std::int64_t start = clock_.nowMs();
    switch (work) {
        case Work::CapRead:
        case Work::OffsetRead:
            page_->ReadTrimsFromChip();
            break;
        case Work::CapWrite:
            page_->OnSetTxCellText(0, 1, "77");  // Tx 1's capacitance
            break;
        case Work::OffsetWrite:
            page_->OnSetRxCellText(1, 2, "9");  // Rx 2's offset: the high nibble of its register
            break;
    }
    const std::int64_t took = clock_.nowMs() - start;
    board->faults().clear();

    // No success, and a message that names what failed. Where the fault may pass: a success, or a
    // message that says how many trims were not read.
    bool passed = false;
    if (fault.mayPass) {
        ASSERT_LE(status_.entries.size(), 1u);
        passed = IsRead(work) ? status_.entries.empty()
                              : status_.entries == std::vector<StatusEntry>{{0, CommStatusText(0)}};
        if (!passed) {
            ASSERT_EQ(status_.entries.size(), 1u);
            EXPECT_EQ(status_.entries[0].level, 1);
            if (IsRead(work)) {
                EXPECT_NE(status_.entries[0].text.find(" of 10 trims not read from the chip: "),
                          std::string::npos)
                    << status_.entries[0].text;
            }
        }
    } else {
        EXPECT_EQ(status_.entries, (std::vector<StatusEntry>{{1, Expected(work, fault)}}));
    }

    // Within the page's own waits and two reply waits, not one reply wait per trim.
    const std::int64_t ownWaits =
        IsRead(work) ? kTrimFactoryWaitMs + kTrimBetweenReadsWaitMs : std::int64_t{kTrimWriteWaitMs};
    EXPECT_LE(took, ownWaits + 2 * kReplyWaitMs);

    // The link as it was, and free for the other threads.
    const sim::BoardSettings boardAfter = board->settings();
    EXPECT_EQ(boardAfter.interface, boardBefore.interface);
    EXPECT_EQ(boardAfter.slaveAddress, boardBefore.slaveAddress);
    EXPECT_EQ(boardAfter.i2cClock, boardBefore.i2cClock);
    EXPECT_EQ(boardAfter.spiMode, boardBefore.spiMode);
    EXPECT_EQ(boardAfter.i2cWriteReadDelay, boardBefore.i2cWriteReadDelay);
    EXPECT_EQ(g_LinkConf.nInterface, linkBefore.nInterface);
    EXPECT_EQ(g_LinkConf.nSlaveAddr, linkBefore.nSlaveAddr);
    EXPECT_EQ(g_LinkConf.nSpiMode, linkBefore.nSpiMode);
    EXPECT_EQ(g_LinkConf.nProtocol, linkBefore.nProtocol);
    EXPECT_TRUE(OtherThreadCanTakeTheLink());

    // Nothing half written: the file as it was; each register its old value or, for the one the
    // write aimed at, the whole new one (the chip may have taken it before the reply went wrong).
    EXPECT_EQ(readIni(), iniBefore);
    const std::vector<std::uint8_t> after = registers();
    for (int reg = 0; reg < 0x80; ++reg) {
        const std::uint8_t now = after[static_cast<std::size_t>(reg)];
        const std::uint8_t old = before[static_cast<std::size_t>(reg)];
        if (work == Work::CapWrite && reg == 0x36) {
            EXPECT_TRUE(now == old || now == 77) << "Tx 1 capacitance " << int(now);
            EXPECT_TRUE(!passed || now == 77);
        } else if (work == Work::OffsetWrite && reg == 0x70) {
            const std::uint8_t written = static_cast<std::uint8_t>((old & 0x0F) | 0x90);
            EXPECT_TRUE(now == old || now == written) << "Rx offsets " << int(now);
            EXPECT_TRUE(!passed || now == written);
        } else {
            EXPECT_EQ(now, old) << "register " << reg;
        }
    }

    // What the page shows: every value the chip's or the old one; a trim the chip did not give or
    // take is marked.
    for (int row = 0; row < 3; ++row) {
        const auto r = static_cast<std::size_t>(row);
        EXPECT_EQ(page_->TxCellText(row, 1),
                  std::to_string(work == Work::CapWrite && row == 0 ? 77 : kSeeded.txCap[r]));
        EXPECT_EQ(page_->TxCellText(row, 2), std::to_string(kSeeded.txOffset[r]));
    }
    for (int column = 1; column <= 2; ++column) {
        const auto c = static_cast<std::size_t>(column - 1);
        EXPECT_EQ(page_->RxCellText(0, column), std::to_string(kSeeded.rxCap[c]));
        EXPECT_EQ(page_->RxCellText(1, column),
                  std::to_string(work == Work::OffsetWrite && column == 2 ? 9 : kSeeded.rxOffset[c]));
    }
    if (IsRead(work) && fault.mayPass) {
        // As many trims marked as the message says were not read.
        int marked = 0;
        for (int row = 0; row < 3; ++row) {
            marked += !page_->TxCellFromChip(row, 1) + !page_->TxCellFromChip(row, 2);
        }
        for (int column = 1; column <= 2; ++column) {
            marked += !page_->RxCellFromChip(0, column) + !page_->RxCellFromChip(1, column);
        }
        EXPECT_EQ(passed ? "" : std::to_string(marked) + " of 10 trims not read from the chip: ",
                  passed ? "" : status_.entries[0].text.substr(0, status_.entries[0].text.find(':') + 2));
        EXPECT_EQ(passed, marked == 0);
    } else if (IsRead(work)) {
        // The reads that passed before the fault, in the chip's order; the rest are marked.
        const int passedReads = 10 - NotRead(work, fault);
        int index = 0;
        const auto nextFromChip = [&] { return index++ < passedReads; };
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(page_->TxCellFromChip(row, 1), nextFromChip()) << "Tx cap " << row;
        }
        for (int column = 1; column <= 2; ++column) {
            EXPECT_EQ(page_->RxCellFromChip(0, column), nextFromChip()) << "Rx cap " << column;
        }
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(page_->TxCellFromChip(row, 2), nextFromChip()) << "Tx offset " << row;
        }
        for (int column = 1; column <= 2; ++column) {
            EXPECT_EQ(page_->RxCellFromChip(1, column), nextFromChip()) << "Rx offset " << column;
        }
    } else if (work == Work::CapWrite) {
        EXPECT_EQ(page_->TxCellFromChip(0, 1), passed);
    } else {
        EXPECT_EQ(page_->RxCellFromChip(1, 2), passed);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BuildWindowFaults,
                         ::testing::Combine(::testing::Values(Work::CapRead, Work::OffsetRead, Work::CapWrite,
                                                              Work::OffsetWrite),
                                            ::testing::ValuesIn(kFaults)),
                         [](const ::testing::TestParamInfo<Row>& row) {
                             return std::string(WorkName(std::get<0>(row.param))) + "_" +
                                    std::get<1>(row.param).name;
                         });

}  // namespace
}  // namespace fwtest
