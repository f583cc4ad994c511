// The Rx-trim register banks of class-2 chips without the window, against a framed chip with four
// banks on the simulated board, on the virtual clock: the row map of the bank views, the bank read
// of "Get Conf All", the edits of the bank views and the Tx order written back with its bank bits.

#include "EngineTestSupport.h"

#include "rawdata/bank/BankRowMap.h"
#include "rawdata/bank/BankTrimWrites.h"
#include "rawdata/conf/ChipConfOps.h"
#include "sim/SimBoard.h"

#include <algorithm>
#include <string>
#include <vector>

namespace rawtest {
namespace {

using Mode = sim::FramedChip::Mode;
using Kind = BankGridRow::Kind;

constexpr std::uint8_t kSelect = 0x6F;  // the bank select register in a factory frame
// Cap trims take one register per Rx channel, so channel 3 is at 0x55.
constexpr std::uint8_t kRxCap0 = 0x52;
// Offset trims are packed two channels to a register: the even channel in the low nibble, the odd
// one in the high nibble. Channel 3 is the high nibble of 0x71.
constexpr std::uint8_t kRxOffset0 = 0x70;

// ---- Row map ---------------------------------------------------------------------------------------

TEST(BankRowMap, GroupsTheTxRowsByTheBankCountsWithATrimRowAfterEachBank) {
    const struct {
        const char* name;
        std::array<std::uint8_t, kRegBanks> counts;
        std::vector<BankGridRow> rows;  // from row 0 on
    } cases[] = {
        {"10 in bank 0, 5 in bank 1",
         {10, 5, 0, 0},
         {{Kind::Tx, 0},   {Kind::Tx, 1},   {Kind::Tx, 2},   {Kind::Tx, 3},   {Kind::Tx, 4},
          {Kind::Tx, 5},   {Kind::Tx, 6},   {Kind::Tx, 7},   {Kind::Tx, 8},   {Kind::Tx, 9},
          {Kind::Trim, 0}, {Kind::Tx, 10},  {Kind::Tx, 11},  {Kind::Tx, 12},  {Kind::Tx, 13},
          {Kind::Tx, 14},  {Kind::Trim, 1}, {Kind::Trim, 2}, {Kind::Trim, 3}, {Kind::None, 0}}},
        {"banks 0 and 2: bank 1's trim row right after bank 0's",
         {2, 0, 2, 0},
         {{Kind::Tx, 0},
          {Kind::Tx, 1},
          {Kind::Trim, 0},
          {Kind::Trim, 1},
          {Kind::Tx, 2},
          {Kind::Tx, 3},
          {Kind::Trim, 2},
          {Kind::Trim, 3},
          {Kind::None, 0}}},
        {"one channel in each bank",
         {1, 1, 1, 1},
         {{Kind::Tx, 0},
          {Kind::Trim, 0},
          {Kind::Tx, 1},
          {Kind::Trim, 1},
          {Kind::Tx, 2},
          {Kind::Trim, 2},
          {Kind::Tx, 3},
          {Kind::Trim, 3},
          {Kind::None, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            const BankGridRow r = BankRowAt(c.counts, static_cast<int>(row));
            EXPECT_EQ(r.kind, c.rows[row].kind) << "row " << row;
            // The index means nothing for a row past the end, so it is not compared there.
            if (r.kind != Kind::None) {
                EXPECT_EQ(r.index, c.rows[row].index) << "row " << row;
            }
        }
    }
    // A negative row must give None as well, not index into the counts.
    EXPECT_EQ(BankRowAt({10, 5, 0, 0}, -1).kind, Kind::None);
}

// The bank goes into the top two bits: 0x0A in bank 1 becomes 0x0A | 1 << 6 = 0x4A. An order that
// already has bank bits is left alone, so 0x8A with bank 1 stays 0x8A and is not merged into 0xCA.
TEST(BankRowMap, TxOrderWithBankKeepsTheBankOfAChannel) {
    const struct {
        std::uint8_t order;
        std::uint8_t bank;
        std::uint8_t written;
    } rows[] = {{0x0A, 1, 0x4A}, {0x05, 2, 0x85}, {0x05, 0, 0x05}, {0x3F, 3, 0xFF}, {0x8A, 1, 0x8A}};
    for (const auto& r : rows) {
        EXPECT_EQ(TxOrderWithBank(r.order, r.bank), r.written) << int(r.order) << " bank " << int(r.bank);
    }
    EXPECT_EQ(BankOfTxOrder(0x4A), 1);
    EXPECT_EQ(BankOfTxOrder(0x85), 2);
}

// ---- The bank read of "Get Conf All" ----------------------------------------------------------------

class BankTrimsTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        chip->setMode(Mode::Factory);
        // The class is a global that outlives a test, so it is set for each one; the Tx trim test
        // below leaves it at 0.
        g_ChipClass = 2;
    }
    ChipConfOps Ops() {
        // Each call builds a new object, but their status lines all gather in the fixture's list,
        // which has to outlive them.
        return ChipConfOps(*engine,
                           ConfOpsView{.status = [this](const StatusLine& l) { lines.push_back(l); }});
    }
    // A chip with tx channels (their Tx order bytes as given, bank bits and all) and rx channels,
    // and Rx trims that tell the banks apart: cap 10 * bank + j, offset nibbles bank + 1.
    void Configure(std::vector<std::uint8_t> orders, int rx) {
        // The chip itself holds the channel counts, so a read learns from these two registers how
        // many channels to fetch.
        chip->setFactoryRegister(0x0A, static_cast<std::uint8_t>(orders.size()));
        chip->setFactoryRegister(0x0B, static_cast<std::uint8_t>(rx));
        for (std::size_t i = 0; i < orders.size(); ++i) {
            chip->setFactoryRegister(static_cast<std::uint8_t>(0x1A + i), orders[i]);
        }
        // All four banks are filled, used or not, so that a read from a wrong bank shows up as a
        // wrong number. Channel 3 has cap 3, 13, 23 or 33 depending on the bank.
        for (std::uint8_t bank = 0; bank < 4; ++bank) {
            for (int j = 0; j < rx; ++j) {
                chip->setBankRegister(bank, static_cast<std::uint8_t>(kRxCap0 + j),
                                      static_cast<std::uint8_t>(10 * bank + j));
            }
            for (int k = 0; k < 8; ++k) {
                // Multiplying by 0x11 puts the same value into both nibbles: bank 2 holds 0x33, so
                // even and odd channels both read 3.
                chip->setBankRegister(bank, static_cast<std::uint8_t>(kRxOffset0 + k),
                                      static_cast<std::uint8_t>(0x11 * (bank + 1)));
            }
        }
    }
    // The bank selects the chip saw, in order.
    std::vector<int> Selects() const {
        std::vector<int> banks;
        for (const auto& f : chip->frames()) {
            // A register write is four bytes: 0xF3, the register, the value and a checksum. A
            // refused selection is listed too, since the frame still reached the chip.
            if (f.written.size() == 4 && f.written[0] == 0xF3 && f.written[1] == kSelect) {
                banks.push_back(f.written[2]);
            }
        }
        return banks;
    }
    // The state is copied inside WithState, so the checks work on a fixed copy and not on a
    // reference that leaves the callback.
    RawDataState Snapshot() const {
        return engine->WithState([](const RawDataState& s) { return s; });
    }

    std::vector<StatusLine> lines;
};

// The first channels get orders 0, 1, 2 and so on, whose bank bits are zero; the rest are appended
// as given. Orders(2, {0x42}) is 0x00, 0x01, 0x42, which makes two channels in bank 0 and one in
// bank 1.
std::vector<std::uint8_t> Orders(int inBank0, std::initializer_list<std::uint8_t> rest) {
    std::vector<std::uint8_t> orders;
    for (int i = 0; i < inBank0; ++i) {
        orders.push_back(static_cast<std::uint8_t>(i));
    }
    orders.insert(orders.end(), rest);
    return orders;
}

TEST_F(BankTrimsTest, ReadsTheRxTrimsBankByBankForTheBanksInUse) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> orders;
        std::function<void(BankTrimsTest&)> setup;
        std::vector<int> selects;
        std::array<std::uint8_t, 4> counts;
        // In these cases the extra rows equal the highest bank in use, not the number of banks
        // read plus one: 0x4A and 0x85 use banks 1 and 2 and need 2.
        std::uint8_t extra;
        bool bankView;
        std::vector<std::uint8_t> stored;  // the Tx order kept, channel 0 on
        std::vector<int> banksRead;        // banks whose trims were read
    } cases[] = {
        {"15 Tx split 10/5: banks 0 and 1 selected, one extra row",
         Orders(10, {0x4A, 0x4B, 0x4C, 0x4D, 0x4E}),
         [](BankTrimsTest&) {},
         {0, 1},
         {10, 5, 0, 0},
         1,
         true,
         Orders(10, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E}),
         {0, 1}},
        {"0x4A and 0x85: banks 1 and 2, stored as 0x0A and 0x05",
         {0x4A, 0x85},
         [](BankTrimsTest&) {},
         {1, 2},
         {0, 1, 1, 0},
         2,
         true,
         {0x0A, 0x05},
         {1, 2}},
        {"all in bank 0: the plain view, no bank selected",
         Orders(6, {}),
         [](BankTrimsTest&) {},
         {},
         {6, 0, 0, 0},
         0,
         false,
         Orders(6, {}),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a renewed setup, so the mode and the class are set again as in
        // SetUp. Otherwise trims kept from an earlier case could pass for ones just read.
        Renew();
        chip->setMode(Mode::Factory);
        g_ChipClass = 2;
        Configure(c.orders, 4);
        c.setup(*this);
        chip->clearFrames();
        // No case expects 0xFF, so a callback that did not run cannot pass unnoticed.
        std::uint8_t applied = 0xFF;
        ASSERT_EQ(
            Ops().ReadAllConf([&](std::uint32_t, std::uint32_t, std::uint8_t extra) { applied = extra; }),
            ChipConfOps::ReadEnd::Done);
        EXPECT_EQ(applied, c.extra);
        EXPECT_EQ(Selects(), c.selects);
        const RawDataState s = Snapshot();
        EXPECT_EQ(s.bank.txCounts, c.counts);
        EXPECT_EQ(s.bankView, c.bankView);
        EXPECT_EQ(s.extraGridRows, c.extra);
        for (std::size_t i = 0; i < c.stored.size(); ++i) {
            // The stored order has lost its bank bits, and the bank is kept beside it in txBank:
            // 0x85 becomes order 0x05 and bank 2. Both parts are needed to write the order back.
            EXPECT_EQ(s.config.txOrder[i], c.stored[i]) << "Tx " << i;
            EXPECT_EQ(s.bank.txBank[i], BankOfTxOrder(c.orders[i])) << "Tx " << i;
        }
        for (int bank = 0; bank < 4; ++bank) {
            const bool read = std::find(c.banksRead.begin(), c.banksRead.end(), bank) != c.banksRead.end();
            // Channel 3 is the probe because its value is nonzero even in bank 0, which tells a
            // bank that was read from one left at zero. In the plain view even bank 0's entries
            // stay zero, as the trims go to config instead.
            EXPECT_EQ(s.bank.rxCap[bank][3], read ? 10 * bank + 3 : 0) << "bank " << bank;
            EXPECT_EQ(s.bank.rxOffset[bank][3], read ? bank + 1 : 0) << "bank " << bank;
        }
        if (!c.bankView) {
            EXPECT_EQ(s.config.rxCap[3], 3) << "the plain trims, from bank 0";
            EXPECT_EQ(s.config.rxOffset[3], 1);
        }
        if (!c.selects.empty()) {
            EXPECT_EQ(chip->selectedBank(), c.selects.back()) << "the chip is left in the last bank";
        }
        // "Comm Ok" after each read; the failed selection shows nothing.
        EXPECT_EQ(lines.back(), (StatusLine{"Comm Ok", false}));
        // Three reads for each Tx channel and two for each of the 4 Rx channels in each bank read.
        // The first case gives 3 * 15 + 2 * 4 * 2 = 61. The plain view reads one set of Rx trims
        // without selecting a bank, hence the minimum of 1.
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), StatusLine{"Comm Ok", false}),
            static_cast<long>(3 * c.orders.size() + 2 * 4 * std::max<std::size_t>(1, c.banksRead.size())));
        lines.clear();
    }
}

TEST_F(BankTrimsTest, AFailedTrimReadEndsTheReadWithTheViewSetButNoCounts) {
    Configure(Orders(2, {0x42}), 3);
    chip->clearFrames();
    // Bank 1's first trim read is refused: before it come the factory-mode entry, 5 settings, 3 Tx
    // x 3, bank 0's select and its 3 x 2 reads, and bank 1's select.
    sim::Fault nack = sim::Fault::error(sim::board_error::kI2cReadNack, 0x21);
    // The sum is 23 accesses let through, so the fault hits the 24th. It has to change with any
    // read added to or taken out of the sequence ahead of it.
    nack.skip = 1 + 5 + 9 + 1 + 6 + 1;
    board->faults().add(nack);
    bool applied = false;
    EXPECT_EQ(Ops().ReadAllConf([&](auto...) { applied = true; }), ChipConfOps::ReadEnd::ReadFailed);
    EXPECT_FALSE(applied);
    EXPECT_EQ(lines.back(), (StatusLine{"IIC Read Error!", true}));
    const RawDataState s = Snapshot();
    // A failed read leaves the state partly updated: the view flag and the counts per bank are
    // already set, while extraGridRows stays 0 and the callback has not run. Code that shows the
    // state after a failure must cope with that mix.
    EXPECT_TRUE(s.bankView);
    EXPECT_EQ(s.bank.txCounts, (std::array<std::uint8_t, 4>{2, 1, 0, 0}));
    EXPECT_EQ(s.extraGridRows, 0);
    EXPECT_EQ(Selects(), (std::vector<int>{0, 1}));
}

TEST_F(BankTrimsTest, ARefusedBankSelectionEndsTheReadWithItsErrorAndNoCounts) {
    // Skipping the bank would show its trims as zeros while the chip holds others.
    Configure(Orders(3, {0x43, 0x84}), 4);
    // Bank 1 is refused because it lies between two other banks in use: bank 0 shows that earlier
    // trims are kept, and bank 2 shows that the read stops.
    chip->refuseBankSelects(1, 1);
    chip->clearFrames();
    bool applied = false;
    EXPECT_EQ(Ops().ReadAllConf([&](auto...) { applied = true; }), ChipConfOps::ReadEnd::ReadFailed);
    EXPECT_FALSE(applied);
    EXPECT_TRUE(lines.back().error);
    EXPECT_EQ(Selects(), (std::vector<int>{0, 1})) << "bank 2 is not read after the refusal";
    EXPECT_EQ(Snapshot().bank.rxCap[0][3], 3) << "bank 0 was read";
}

// ---- Edits of the bank views --------------------------------------------------------------------

TEST_F(BankTrimsTest, ABankTrimIsLimitedAndWrittenIntoItsBankAfterTheSelection) {
    // The limits come from the configuration in the state, so they are set there before the edits.
    engine->WithState([](RawDataState& s) {
        s.config.capMax = 127;
        s.config.offsetMax = 15;
    });
    const struct {
        const char* name;
        TrimPart part;
        std::uint8_t bank;
        int channel;
        const char* text;
        std::uint8_t stored;
        std::uint8_t reg;    // the register written
        std::uint8_t value;  // what the register holds afterwards in that bank
    } rows[] = {
        {"200 into Cap_2 with Cap maximum 127", TrimPart::Cap, 2, 3, "200", 127, kRxCap0 + 3, 127},
        {"-5: 0, never its low byte", TrimPart::Cap, 1, 0, "-5", 0, kRxCap0, 0},
        {"Offset_3 channel 1: the high nibble", TrimPart::Offset, 3, 1, "20", 15, kRxOffset0, 0xF4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The preset 0x44 makes the untouched nibble visible. Offset 20 is limited to 15 and goes
        // into the high nibble for channel 1, so 0x44 must become 0xF4 with channel 0's 4 kept.
        chip->setBankRegister(r.bank, kRxOffset0, 0x44);
        chip->clearFrames();
        clock.clearDelays();
        // The text is limited as a signed number before it is narrowed to a byte. Narrowing -5
        // first would give 251, which the limit would then turn into 127 instead of 0.
        EXPECT_EQ(EditBankRxTrim(*engine, r.part, r.bank, r.channel, r.text), 0);
        EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{1200}) << "1200 ms whatever the class";
        const RawDataState s = Snapshot();
        EXPECT_EQ((r.part == TrimPart::Cap ? s.bank.rxCap : s.bank.rxOffset)[r.bank][r.channel], r.stored);
        EXPECT_EQ(chip->bankRegister(r.bank, r.reg), r.value);
        const auto frames = chip->frames();
        ASSERT_FALSE(frames.empty());
        // The trim registers have the same addresses in every bank, so a write sent before the
        // selection would land in whichever bank was selected last. The fourth byte is the XOR of
        // the other three: 0x9D for bank 1.
        EXPECT_EQ(frames.front().written,
                  (std::vector<std::uint8_t>{0xF3, kSelect, r.bank,
                                             static_cast<std::uint8_t>(0xF3 ^ kSelect ^ r.bank)}))
            << "the bank is selected first";
        // The last frame is checked and not the second, because an offset edit has to read the
        // register first to keep the other nibble.
        EXPECT_EQ(frames.back().written[1], r.reg);
        EXPECT_EQ(engine->StopFlag(), 0);
    }
}

TEST_F(BankTrimsTest, AFailedSelectionSkipsTheWrite) {
    chip->refuseBankSelects(2, 1);
    chip->setBankRegister(2, kRxCap0, 9);
    chip->clearFrames();
    // The typed value goes into the state before the chip is touched, so after a refusal the state
    // holds 50 while the register still holds 9.
    const CommStatus st = EditBankRxTrim(*engine, TrimPart::Cap, 2, 0, "50");
    EXPECT_NE(st, 0) << "the selection's error";
    EXPECT_EQ(chip->frames().size(), 1u) << "only the refused selection";
    EXPECT_EQ(chip->bankRegister(2, kRxCap0), 9);
    EXPECT_EQ(Snapshot().bank.rxCap[2][0], 50) << "the value typed is kept";
}

// Tx trims are not banked, so this edit goes to the plain register 0x36 + 4 and into config, not
// into the bank arrays. The limit here is 255, so "300" is stored as 255.
TEST_F(BankTrimsTest, ATxTrimOfTheBankViewWaitsByTheChipClass) {
    for (const std::uint32_t chipClass : {2u, 0u}) {
        g_ChipClass = chipClass;
        clock.clearDelays();
        EXPECT_EQ(EditBankTxTrim(*engine, TrimPart::Cap, 4, "300"), 0);
        EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{chipClass == 2 ? 1200 : 500});
        EXPECT_EQ(chip->factoryRegister(0x36 + 4), 255);
        EXPECT_EQ(Snapshot().config.txCap[4], 255);
    }
}

// ---- The Tx order written back -------------------------------------------------------------------

TEST_F(BankTrimsTest, WritingTheTxOrderBackKeepsTheChannelsBanks) {
    Configure({0x00, 0x4A, 0x85, 0x03}, 2);
    // The read must come first: it fills txBank, the only source of the bank bits, since the
    // edited bytes below carry none.
    ASSERT_EQ(Ops().ReadAllConf({}), ChipConfOps::ReadEnd::Done);
    g_PanelConf.nTxNum = 4;
    // The operator swaps the scan order of channels 0 and 3 in the Tx-order table.
    const std::uint8_t edited[] = {0x03, 0x0A, 0x05, 0x00};
    EXPECT_EQ(Ops().WriteTxOrder(edited), 0);
    // The bank belongs to the channel and not to the order value. Channel 1 is written as 0x0A | 1
    // << 6 = 0x4A and channel 2 as 0x05 | 2 << 6 = 0x85, while channels 0 and 3 are both in bank 0
    // and swap as plain bytes.
    const std::uint8_t onChip[] = {0x03, 0x4A, 0x85, 0x00};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chip->factoryRegister(static_cast<std::uint8_t>(0x1A + i)), onChip[i]) << "Tx " << i;
    }
    EXPECT_EQ(Snapshot().config.txOrder[1], 0x0A) << "the table keeps the scan order";
}

}  // namespace
}  // namespace rawtest
