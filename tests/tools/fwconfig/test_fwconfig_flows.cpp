// The flash configuration editor's flows on the simulated chip and the virtual clock: Get and Set
// through the KR3x04 boot loader, the boot-loader search's two failures, the old firmware, failed
// reads and packets, and the KR4701's write with its tail and checksum.

#include "BootFlowTest.h"

#include "chip/ChipConstants.h"
#include "sim/FaultPlan.h"
#include "tools/flows/fwconfig/FwConfigFlows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace boottest {
namespace {

using namespace fwconfig;
using Owner = sim::ChipRom::Owner;

std::string app() {
    return QCoreApplication::applicationName().toStdString();
}

// The same layout as raw bytes, with each check byte written out: 0x70 and 0x8F, 0x00 and 0xFF,
// 0x01 and 0xFE. Building it without the codec keeps the flow tests from agreeing with a mistake
// made there.
Bytes factoryBlock() {
    Bytes b(kBlockSize, 0xFF);
    b[0] = 0x70;
    b[1] = 0x8F;
    b[2] = 0x00;
    b[3] = 0xFF;
    b[4] = 0x01;
    b[5] = 0xFE;
    const std::string project = "DEMO-PANEL";
    std::ranges::copy(project, b.begin() + 0x20);
    b[0x20 + project.size()] = 0;
    const std::string customer = "SIMULATED";
    std::ranges::copy(customer, b.begin() + 0x42);
    b[0x42 + customer.size()] = 0;
    // Bytes of no field, which a write must carry unchanged.
    for (std::size_t i = 0x100; i < kBlockSize; ++i) {
        // The product is cut to its low byte: 0x100 gives 0x00, 0x101 gives 0x0D. Bytes 128 apart
        // differ by 0x80, so a packet written one place too early or late shows up in the
        // comparison.
        b[i] = static_cast<std::uint8_t>(i * 13);
    }
    return b;
}

// Runs the configuration flows on a chosen simulated chip and looks at what they leave behind:
// flash content, bus frames, waits, power cycles and message boxes. Get() and Set() drive the
// whole operation, while Write() starts at the block write, so a test can hand it any bytes.
// Inside the class the name Chip means the method below, which is why the type is spelled
// fwconfig::Chip.
class FwConfigFlowTest : public BootFlowTest {
protected:
    // The chip is selected first, because the block has to go into the flash of the chip the test
    // will talk to.
    void Chip(const std::string& family, const Bytes& block = factoryBlock()) {
        ChipOf(family);
        Rom().setFlash(kBlockAddress, block);
    }

    Bytes FlashBlock() {
        // Kept in a local so that both iterators below belong to the same container, even if
        // flash() returns a copy.
        const Bytes flash = Rom().flash();
        return Bytes(flash.begin() + kBlockAddress, flash.begin() + kBlockAddress + kBlockSize);
    }

    // The result stays empty unless GetConfig hands over decoded fields, so an empty one means the
    // flow stopped before that. A failed read still ends as Ran; the failure itself is told in a
    // message box.
    std::optional<Fields> Get(fwconfig::Chip chip) {
        std::optional<Fields> shown;
        const FlowSpec flow{
            0, "get", [&](FlowContext& ctx) { GetConfig(ctx, chip, [&](const Fields& f) { shown = f; }); }};
        EXPECT_EQ(Run(flow), FlowEnd::Ran);
        return shown;
    }

    // The edits pass through Check() as the page's values do, so they must be acceptable ones. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void Set(fwconfig::Chip chip, const Edits& edits) {
        const auto checked = Check(edits);
        ASSERT_TRUE(std::holds_alternative<Changes>(checked));
        const Changes changes = std::get<Changes>(checked);
        const FlowSpec flow{0, "set", [&](FlowContext& ctx) { SetConfig(ctx, chip, changes); }};
        EXPECT_EQ(Run(flow), FlowEnd::Ran);
    }

    // The bytes are copied into a fixed-size block, so the caller must not pass more than
    // kBlockSize of them. The return value is what WriteBlock reported; the flow's own end is
    // checked separately.
    bool Write(fwconfig::Chip chip, const Bytes& bytes) {
        Block block{};
        std::ranges::copy(bytes, block.begin());
        bool written = false;
        const FlowSpec flow{0, "write", [&](FlowContext& ctx) { written = WriteBlock(ctx, chip, block); }};
        EXPECT_EQ(Run(flow), FlowEnd::Ran);
        return written;
    }

    // A read frame is the command and three address bytes, four in all. The size is tested first,
    // which also keeps an empty frame from being indexed.
    int BlockReads() const {
        int n = 0;
        for (const sim::BusFrame& f : Frames()) {
            n += f.written.size() == 4 && f.written[0] == chip::boot::kRead ? 1 : 0;
        }
        return n;
    }
};

// ---- Get ----------------------------------------------------------------------------------------

TEST_F(FwConfigFlowTest, GetReadsTheBlockByteByByteAndRestartsTheChip) {
    Chip("KR3x04");
    const auto fields = Get(fwconfig::Chip::KR3x04);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->slaveAddress, 0x70);
    EXPECT_EQ(fields->ioVoltage, 0);
    EXPECT_EQ(fields->factoryId, 1);
    EXPECT_EQ(fields->projectCode, QStringLiteral("DEMO-PANEL"));
    EXPECT_EQ(fields->customerCode, QStringLiteral("SIMULATED"));
    EXPECT_TRUE(Boxes().empty());
    // One read frame for each byte of the 1024-byte block.
    EXPECT_EQ(BlockReads(), 1024);
    EXPECT_EQ(FramesStartingWith({chip::boot::kWriteEnable}), 1);
    EXPECT_EQ(Statuses().front(), "Read Config Data...");
    EXPECT_EQ(reporter_.Events("pos:").back(), "0");
    // The read ends with 150 ms, then the supply off for 500 ms: the chip restarts.
    const auto waits = Waits();
    // With fewer than two waits, end() - 2 would point before the start of the vector, so the test
    // has to stop here.
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(std::vector<std::int64_t>(waits.end() - 2, waits.end()), (std::vector<std::int64_t>{150, 500}));
    EXPECT_EQ(PowerOffs(), 1);
    EXPECT_NE(Rom().owner(), Owner::BootLoader);
}

TEST_F(FwConfigFlowTest, GetOnAnErasedBlockTellsTheThreeFieldsItCouldNotRead) {
    // No pair is valid in an erased block, yet the read itself succeeds: the fields are still
    // delivered, empty, and one box is shown for each of the three, in block order.
    Chip("KR3x04", Bytes(kBlockSize, 0xFF));
    const auto fields = Get(fwconfig::Chip::KR3x04);
    ASSERT_TRUE(fields);
    EXPECT_FALSE(fields->slaveAddress);
    EXPECT_FALSE(fields->ioVoltage);
    EXPECT_FALSE(fields->factoryId);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Failed to get Slave Address!|" + app(),
                                                 "Failed to get IO VOL!|" + app(),
                                                 "Failed to get FACTORY ID!|" + app()}));
}

// Each row asks for a KR3x04 and makes the read fail at a later point than the row before, or for
// another reason. Whatever the failure, no fields may be delivered, exactly one box is shown, and
// the last two waits are those of the restart.
TEST_F(FwConfigFlowTest, GetEndsOnEveryFailureWithThePowerCycle) {
    const struct {
        const char* name;
        std::string family;
        std::function<void(sim::ChipRom&, sim::FramedChip&)> script;
        std::vector<std::string> boxes;
        int blockReads;
    } rows[] = {
        {"no identifier ever answered",
         "KR3x04",
         [](sim::ChipRom& rom, sim::FramedChip&) { rom.failBootIdReads(1000); },
         {"Read ID failed!|Error"},
         0},
        {"another chip's identifier",
         "KR3x54",
         [](sim::ChipRom&, sim::FramedChip&) {},
         {"Id error!|" + app()},
         0},
        {"an old firmware",
         "KR3x04",
         [](sim::ChipRom&, sim::FramedChip& chip) { chip.setOldFirmware(true); },
         {"Not support this FW version, it may be the old version!|error"},
         0},
        {"write enable refused",
         "KR3x04",
         [](sim::ChipRom&, sim::FramedChip&) {
             board()->faults().add(sim::Fault::failTransfer({chip::boot::kWriteEnable}));
         },
         {"Set write enable failed!|Error"},
         0},
        // The reading stops at the first byte that fails.
        {"the 100th byte unreadable",
         "KR3x04",
         [](sim::ChipRom&, sim::FramedChip&) {
             // The address bytes spell 0x7863, which is 0x7800 plus 99 and so the 100th byte. The
             // expected count is 99 because the failed transfer is not among the recorded frames.
             board()->faults().add(sim::Fault::failTransfer({chip::boot::kRead, 0x00, 0x78, 0x63}));
         },
         {"read data error|" + app()},
         99},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Chip(row.family);
        // Runs after the chip is chosen, since the script changes that chip's state.
        row.script(Rom(), *target_);
        EXPECT_FALSE(Get(fwconfig::Chip::KR3x04));
        EXPECT_EQ(Boxes(), row.boxes);
        EXPECT_EQ(BlockReads(), row.blockReads);
        const auto waits = Waits();
        ASSERT_GE(waits.size(), 2u);
        EXPECT_EQ(std::vector<std::int64_t>(waits.end() - 2, waits.end()),
                  (std::vector<std::int64_t>{150, 500}));
        // The faults belong to the board, so they are removed here to keep a refused write enable
        // out of the next row.
        board()->faults().clear();
    }
}

TEST_F(FwConfigFlowTest, TheTwoSweepsTellAFailedReadFromAnotherIdentifier) {
    // Both sweeps run in full: 17 tries each, the second begun by power cycles.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "read failed" : "wrong id");
        Chip(fails ? "KR3x04" : "KR3x54");
        if (fails) {
            // Far more failures than the 34 tries of both sweeps, so no try gets an answer.
            Rom().failBootIdReads(1000);
        }
        Block block{};
        const FlowSpec flow{0, "read",
                            [&](FlowContext& ctx) { ReadBlock(ctx, fwconfig::Chip::KR3x04, block); }};
        Run(flow);
        // Two sweeps of 17 tries give 34 identifier reads, and the 17 power cycles are one sweep's
        // worth. ReadBlock is run on its own here, so the restart that ends a Get does not add to
        // the count.
        EXPECT_EQ(IdReads(), 34);
        EXPECT_EQ(PowerOffs(), 17);
        EXPECT_EQ(Boxes(),
                  (std::vector<std::string>{fails ? "Read ID failed!|Error" : "Id error!|" + app()}));
    }
}

TEST_F(FwConfigFlowTest, TheOperatorsSpiSettingsStayAsTheyWere) {
    // Three different values, so that settings restored into the wrong place would show.
    ChipOf("KR3x04", {.iface = 1, .clock = 3, .spiMode = 2});
    Rom().setFlash(kBlockAddress, factoryBlock());
    Get(fwconfig::Chip::KR3x04);
    EXPECT_EQ(board()->settings().interface, 1);
    EXPECT_EQ(board()->settings().spiClock, 3);
    EXPECT_EQ(board()->settings().spiMode, 2);
}

// ---- Set ----------------------------------------------------------------------------------------

TEST_F(FwConfigFlowTest, SetWritesEightPacketsWithOnlyTheTickedFieldsChanged) {
    Chip("KR3x04");
    // A Get first leaves the chip running its application, so the write can enter the boot loader.
    Get(fwconfig::Chip::KR3x04);
    // Drops what the Get left behind. It also ended with waits of 150 and 500 ms, which would
    // otherwise satisfy the check on the write's own waits.
    target_->clearFrames();
    clock_.clearDelays();
    reporter_.Clear();

    Set(fwconfig::Chip::KR3x04, {.ioVoltage = 1, .customerCode = QStringLiteral("ACME")});

    std::vector<std::uint32_t> addresses;
    // The 1024 bytes go out as eight packets of 128, so the addresses rise by 0x80 from 0x7800.
    // The comparison is on the whole list and so also fixes the order.
    for (const Packet& p : Packets()) {
        EXPECT_EQ(p.length, 128u);
        addresses.push_back(p.address);
    }
    EXPECT_EQ(addresses,
              (std::vector<std::uint32_t>{0x7800, 0x7880, 0x7900, 0x7980, 0x7A00, 0x7A80, 0x7B00, 0x7B80}));
    Bytes expected = factoryBlock();
    expected[2] = 0x01;
    expected[3] = 0xFE;
    const std::string acme = "ACME";
    std::ranges::copy(acme, expected.begin() + 0x42);
    // ACME fills 0x42 to 0x45 and its zero replaces the L of SIMULATED at 0x46. The letters after
    // it stay in the flash, as do the pattern bytes from 0x100 on.
    expected[0x46] = 0;
    EXPECT_EQ(FlashBlock(), expected);
    EXPECT_EQ(FramesStartingWith({chip::boot::kEraseConfig}), 1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Set FW Config is finished!|information"}));
    const auto statuses = Statuses();
    EXPECT_NE(std::ranges::find(statuses, "Write Config Data To IC..."), statuses.end());
    EXPECT_NE(std::ranges::find(statuses, "Write flash, data number: 1024..."), statuses.end());
    // The write's own waits: 2000 in work mode, 300 after the erase, 100, 150 and 500 at the end.
    const auto waits = Waits();
    // Each wait is looked for anywhere in the list, because the waits of the read that comes
    // before the write are in it too.
    for (const std::int64_t w : {2000, 300, 100, 150, 500}) {
        EXPECT_NE(std::ranges::find(waits, w), waits.end()) << w;
    }
    EXPECT_EQ(FramesStartingWith({chip::boot::kWriteDisable}), 1);
    EXPECT_NE(Rom().owner(), Owner::BootLoader);
}

TEST_F(FwConfigFlowTest, AFailedPacketIsToldAndNeverFinished) {
    Chip("KR3x04");
    // 0x7900 is 0x7800 plus two packets of 0x80, so the third packet is the one that fails.
    board()->faults().add(sim::Fault::failTransfer({chip::boot::kPacket, 0x00, 0x79, 0x00}));
    EXPECT_FALSE(Write(fwconfig::Chip::KR3x04, factoryBlock()));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Write flash error!|warning"}));
    EXPECT_EQ(Packets().size(), 2u);  // the third failed; none after it
    EXPECT_EQ(PowerOffs(), 1);        // the chip is restarted all the same
}

TEST_F(FwConfigFlowTest, TheKR3x54WriteUnlocksTheFlashThroughItsRegisters) {
    // The flash starts as zeros, so it can match the block only if the write put it there.
    Chip("KR3x54", Bytes(kBlockSize, 0x00));
    // No read has run before this write, so the test itself puts the chip in the boot loader.
    Rom().enter(Owner::BootLoader);
    const Bytes block = factoryBlock();
    EXPECT_TRUE(Write(fwconfig::Chip::KR3x54, block));
    EXPECT_EQ(FlashBlock(), block);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Set FW Config is finished!|information"}));
}

// ---- KR4701 -------------------------------------------------------------------------------------

TEST_F(FwConfigFlowTest, TheKR4701WriteSendsTheBodyThenTheTailAndComparesChecksums) {
    Chip("KR4701", Bytes(kBlockSize, 0x00));
    Bytes block = factoryBlock();
    EXPECT_TRUE(Write(fwconfig::Chip::KR4701, block));

    std::vector<std::pair<std::uint32_t, std::uint32_t>> sent;
    for (const Packet& p : Packets()) {
        // Only the low 16 bits of the address are compared, whatever a packet carries above them.
        sent.emplace_back(p.address & 0xFFFF, p.length);
    }
    // Seven packets of 128 and one of 120 make a body of 1016 bytes, ending before 0x7BF8. The six
    // bytes after them go to 0xFF00 as the tail, which makes 1022; the block's last two bytes are
    // in no packet.
    EXPECT_EQ(sent, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x7800, 128},
                                                                          {0x7880, 128},
                                                                          {0x7900, 128},
                                                                          {0x7980, 128},
                                                                          {0x7A00, 128},
                                                                          {0x7A80, 128},
                                                                          {0x7B00, 128},
                                                                          {0x7B80, 120},
                                                                          {0xFF00, 6}}));
    const Bytes flash = Rom().flash();
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 1016, flash.begin() + kBlockAddress));
    // Bytes 1016 to 1021 of the block are looked for at 0xFF00, not behind the body.
    EXPECT_TRUE(std::equal(block.begin() + 1016, block.begin() + 1022, flash.begin() + 0xFF00));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Upgrade is successful!|Upgrade"}));

    // After the 2000 ms erase: 60 ms after each of the eight packets, 10 ms before the shorter last
    // one, 20 ms before the tail and 10 ms before the checksum.
    const auto waits = Waits();
    const auto erase = std::ranges::find(waits, 2000);
    // Without the erase wait, the iterator would be end() and stepping past it below would be
    // undefined.
    ASSERT_NE(erase, waits.end());
    const std::vector<std::int64_t> afterErase(erase + 1, waits.end());
    EXPECT_EQ(afterErase, (std::vector<std::int64_t>{60, 60, 60, 60, 60, 60, 60, 10, 60, 20, 10}));
}

TEST_F(FwConfigFlowTest, AFailedKR4701TailIsToldAndNoChecksumIsAskedFor) {
    Chip("KR4701", Bytes(kBlockSize, 0x00));
    // The fault names the tail's address, 0xFF00, so the body packets from 0x7800 on do not match
    // it.
    board()->faults().add(sim::Fault::failTransfer({chip::boot::kPacket, 0x00, 0xFF, 0x00}));
    EXPECT_FALSE(Write(fwconfig::Chip::KR4701, factoryBlock()));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Upgrade failed!|Error"}));
    // A failed tail already decides the result, so the flow must stop before it asks the chip for
    // a checksum.
    EXPECT_EQ(FramesStartingWith({chip::boot::kChecksum}), 0);
}

}  // namespace
}  // namespace boottest
