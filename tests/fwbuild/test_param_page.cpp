// The parameter page's model against the simulated chip on the virtual clock: trims, grids, lists
// and the chip writes behind them.

#include "FwBuildTestSupport.h"

#include "core/LinkGate.h"
#include "core/Records.h"
#include "fwbuild/BuildChipLink.h"
#include "fwbuild/BuildChipSettings.h"
#include "fwbuild/ParamControls.h"
#include "fwbuild/ParamPageModel.h"
#include "shell/CommTable.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {
namespace {

using namespace paramdlg;

// Drives the page model against the simulated chip: startPage builds settings and page, a test
// then calls the page's handlers, and the checks compare cell texts, chip registers, the ini file,
// status entries and the waits recorded by the virtual clock. Tests seed the chip before
// startPage, because the trims are read there, and clear the recorded delays or status entries
// just before the step they judge. The failure tests further down put a fake protocol object in
// the chip's place, so that reads can fail and calls can be logged.
class ParamPageTest : public FwBuildTest {
protected:
    // The order is fixed: settings from the profile, the page built on them, then the trims
    // cleared and read before LoadHexParams. Trims seeded after this call are not in the cells
    // until something reads again. The returned reference points into page_ and lasts as long as
    // the fixture keeps that page.
    ParamPageModel& startPage() {
        settings_ = std::make_unique<BuildChipSettings>(status_.Sink());
        settings_->LoadFromProfile();
        page_ = std::make_unique<ParamPageModel>(*settings_, ConfHexFile(iniPath()), status_.Sink());
        page_->ClearTrims();
        page_->ReadTrimsFromChip();
        page_->LoadHexParams();
        return *page_;
    }
    // Walks the grid's own row count, so a blank last row comes back as an empty text: three Tx
    // channels at page start give four texts. page_ must exist, so startPage comes first.
    std::vector<std::string> txColumn(int column) const {
        std::vector<std::string> texts;
        for (int row = 0; row < page_->TxGrid().rows; ++row) {
            texts.push_back(page_->TxCellText(row, column));
        }
        return texts;
    }
    // Column 0 is the row's label, so two Rx channels give three texts, such as "Cap", "200", "0".
    std::vector<std::string> rxRow(int row) const {
        std::vector<std::string> texts;
        for (int column = 0; column < static_cast<int>(page_->RxGrid().columns.size()); ++column) {
            texts.push_back(page_->RxCellText(row, column));
        }
        return texts;
    }
    // Both ends are included: numbers(0, 15) gives sixteen texts, "0" to "15".
    static std::vector<std::string> numbers(int first, int last) {
        std::vector<std::string> texts;
        for (int n = first; n <= last; ++n) {
            texts.push_back(std::to_string(n));
        }
        return texts;
    }

    std::unique_ptr<BuildChipSettings> settings_;
    std::unique_ptr<ParamPageModel> page_;
};

// The last two arguments of setChipConf are the counts, here 3 Tx and 2 Rx. The seeds are Tx
// capacitances, Tx offsets, Rx capacitances and Rx offsets, in that order. The delays are cleared
// after seeding, so the recorded waits belong to startPage alone.
TEST_F(ParamPageTest, TheChipsTrimsAppearAfterFactoryModeAndTheMandatedWaits) {
    setChipConf(0, 0, 7, 3, 2);
    openBoard();
    seedTrims({{12, 9, 30}, {1, 15, 7}, {200, 0}, {3, 4}});
    clock_.clearDelays();
    ParamPageModel& page = startPage();

    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{150, 50}));
    EXPECT_EQ(sim::world().board()->settings().i2cWriteReadDelay, 300) << "and it stays so";
    EXPECT_EQ(chip()->mode(), sim::FramedChip::Mode::Factory);
    EXPECT_EQ(txColumn(0), (std::vector<std::string>{"Tx1", "Tx2", "Tx3", ""}));
    EXPECT_EQ(txColumn(1), (std::vector<std::string>{"12", "9", "30", ""}));
    EXPECT_EQ(txColumn(2), (std::vector<std::string>{"1", "15", "7", ""}));
    EXPECT_EQ(rxRow(0), (std::vector<std::string>{"Cap", "200", "0"}));
    EXPECT_EQ(rxRow(1), (std::vector<std::string>{"Offset", "3", "4"}));
    EXPECT_TRUE(page.TxCellFromChip(2, 2));
    EXPECT_TRUE(status_.entries.empty());

    // The trims are read in the chip's order: capacitances, then offsets; Tx before Rx.
    std::vector<std::uint8_t> reads;
    // Read requests are picked out of the bus traffic as two-byte writes that start with 0xF3. The
    // mask takes the top bit off the second byte and leaves the register number.
    for (const sim::BusFrame& frame : chip()->frames()) {
        if (frame.written.size() == 2 && frame.written[0] == 0xF3) {
            reads.push_back(static_cast<std::uint8_t>(frame.written[1] & 0x7F));
        }
    }
    // Ten reads for 3 Tx and 2 Rx: a capacitance has a register of its own, but two offsets share
    // one, so 0x62 is read for Tx1 and again for Tx2, 0x63 for Tx3, and 0x70 for both Rx channels.
    const std::vector<std::uint8_t> order{0x36, 0x37, 0x38, 0x52, 0x53, 0x62, 0x62, 0x63, 0x70, 0x70};
    // Must be fatal: with fewer reads the iterator arithmetic below would step before the start of
    // the vector. The comparison takes the last ten reads, so earlier ones in the log do not
    // matter.
    ASSERT_GE(reads.size(), order.size());
    EXPECT_EQ(std::vector<std::uint8_t>(reads.end() - static_cast<std::ptrdiff_t>(order.size()), reads.end()),
              order);
}

// Without a setChipConf call the page comes up with 15 Tx and 10 Rx. The Rx grid has its channels
// as columns, so ten channels need eleven columns with the label column.
TEST_F(ParamPageTest, GridsHaveCountPlusOneRowsAtStartAndCountRowsAfterAChange) {
    openBoard();
    ParamPageModel& page = startPage();
    EXPECT_EQ(page.TxGrid().rows, 16) << "Tx count 15, the last row blank";
    EXPECT_EQ(page.TxCellText(15, 0), "");
    EXPECT_EQ(page.TxGrid().rowHeight, 20);
    EXPECT_EQ(page.TxGrid().fixedColumns, 1);
    ASSERT_EQ(page.TxGrid().columns.size(), 3u);
    EXPECT_EQ(page.TxGrid().columns[0].caption, "Tx");
    EXPECT_EQ(page.TxGrid().columns[0].width, 40);
    EXPECT_EQ(page.TxGrid().columns[1].caption, "Cap");
    EXPECT_EQ(page.TxGrid().columns[1].width, 40);
    EXPECT_EQ(page.TxGrid().columns[2].caption, "Offset");
    EXPECT_EQ(page.TxGrid().columns[2].width, 50);
    ASSERT_EQ(page.RxGrid().columns.size(), 11u);
    EXPECT_EQ(page.RxGrid().columns[0].caption, "Rx");
    EXPECT_EQ(page.RxGrid().columns[10].caption, "Rx10");
    EXPECT_EQ(page.RxGrid().columns[10].width, 50);
    EXPECT_EQ(page.RxGrid().rows, 2);
    EXPECT_EQ(page.RxGrid().rowHeight, 25);

    clock_.clearDelays();
    // The handler takes a zero-based index that stands for the count minus one: 13 means 14
    // channels. The grid then has exactly 14 rows, and row 13 holds Tx14 instead of a blank.
    page.OnSelchangeTxNum(13);
    EXPECT_EQ(g_PanelConf.nTxNum, 14u);
    EXPECT_EQ(page.TxGrid().rows, 14);
    EXPECT_EQ(page.TxCellText(13, 0), "Tx14");
    EXPECT_EQ(chip()->factoryRegister(0x0A), 14) << "the used Tx count went to the chip";
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "NUM_TX_LOCAL"), "14");
    EXPECT_EQ(clock_.delays(), (std::vector<std::int64_t>{150, 50})) << "the trims were read again";

    page.OnSelchangeRxNum(3);
    EXPECT_EQ(g_PanelConf.nRxNum, 4u);
    EXPECT_EQ(page.RxGrid().columns.size(), 5u);
    EXPECT_EQ(chip()->factoryRegister(0x0B), 4);
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "NUM_RX_LOCAL"), "4");
    // Comparing lengths is enough: fifteen two-digit values make 60 characters, and a list
    // rewritten for 14 channels would be 4 shorter.
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "TX_CAP_VALUE").size(),
              std::string("{32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}").size())
        << "the file's trim lists are written at page start only";
}

// Item 0 offers gains 0 to 15 and voltages 0 to 3; item 4, KR3704, offers gains 0 to 31 and
// voltages 0 to 7. Both lists start at 0, so a selected index equals the value sent to the chip.
TEST_F(ParamPageTest, TheChipListSetsTheGainAndVoltageRanges) {
    openBoard();
    ParamPageModel& page = startPage();
    EXPECT_EQ(page.List(IDC_CHIP_VER).items, (std::vector<std::string>{"KR3705", "KR3805", "KR3707", "KR3807",
                                                                       "KR3704", "KR3804", "KR3904"}));
    EXPECT_EQ(page.List(IDC_GAIN).items, numbers(0, 15));
    EXPECT_EQ(page.List(IDC_GAIN).selected, 7);

    page.OnSelchangeChipVer(4);
    EXPECT_EQ(page.List(IDC_GAIN).items, numbers(0, 31));
    EXPECT_EQ(page.List(IDC_VOL).items, numbers(0, 7));
    EXPECT_EQ(page.List(IDC_GAIN).selected, 7);
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "CHIP_VER"), "KR3704");

    // Both values lie outside the narrower ranges, 20 above 15 and 6 above 3. The change back to
    // item 0 depends on that to show the clamping.
    page.OnSelchangeGain(20);
    page.OnSelchangeVol(6);
    EXPECT_EQ(chip()->factoryRegister(0x0E), 20);
    EXPECT_EQ(chip()->factoryRegister(0x0C), 6);
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "GAIN_VALUE"), "20");
    EXPECT_EQ(ConfHexFile(iniPath()).Read("Param", "VOLTAGE_VALUE"), "6");

    // The selections are cut to the top of the shorter lists, gain 20 to 15 and voltage 6 to 3, so
    // neither points past its items.
    page.OnSelchangeChipVer(0);
    EXPECT_EQ(page.List(IDC_GAIN).items, numbers(0, 15));
    EXPECT_EQ(page.List(IDC_VOL).items, numbers(0, 3));
    EXPECT_EQ(page.List(IDC_GAIN).selected, 15);
    EXPECT_EQ(page.List(IDC_VOL).selected, 3);
}

// The cases run in sequence on one page and one chip, so a case may start from what an earlier one
// wrote: the label-column case expects 255 in register 0x36 because the second case put it there.
// A new case that writes a trim has to be followed through the later "before" values.
TEST_F(ParamPageTest, ATrimEditReachesTheChipAndBadTextWritesNothing) {
    setChipConf(0, 0, 7, 3, 2);
    openBoard();
    seedTrims({{12, 9, 30}, {1, 15, 7}, {200, 0}, {3, 4}});
    ParamPageModel& page = startPage();
    // Taken after startPage, which writes the trim lists itself, so that the comparison at the end
    // covers the edits alone.
    const std::string fileAtStart = readIni();

    // Two offsets share a byte, the first channel of the pair in the low nibble. Setting Tx3 to 4
    // turns 0x87 into 0x84, and setting Rx1 to 9 turns 0x43 into 0x49; the neighbour's nibble has
    // to come through unchanged.
    const struct {
        const char* name;
        bool tx;
        // Zero-based grid position. A Tx row is a channel, with its capacitance in column 1 and
        // its offset in column 2. The Rx grid is turned round: row 0 is the capacitance, row 1 the
        // offset, and column n is channel Rx n.
        int row, column;
        const char* text;
        std::uint8_t reg;     // the chip register the trim lives in
        std::uint8_t before;  // its value before
        std::uint8_t after;   // and after
        // The page's text, not the typed one: " 255 " comes back as "255", and a refused "300"
        // leaves "9".
        std::string cell;     // the cell's text afterwards
        StatusEntry status;
        // An accepted edit waits 50 once, even when the value is the one already there. An empty
        // list therefore tells a refused or ignored edit from a write that changed nothing.
        std::vector<std::int64_t> delays;
    } rows[] = {
        {"Tx Cap 77", true, 2, 1, "77", 0x38, 30, 77, "77", {0, "Comm OK."}, {50}},
        {"Tx Cap 255, blanks around", true, 0, 1, " 255 ", 0x36, 12, 255, "255", {0, "Comm OK."}, {50}},
        {"Tx Offset 15 (the high nibble of channel 1)",
         true,
         1,
         2,
         "15",
         0x62,
         0xF1,
         0xF1,
         "15",
         {0, "Comm OK."},
         {50}},
        {"Tx Offset 4 (channel 2, low nibble)",
         true,
         2,
         2,
         "4",
         0x63,
         0x87,
         0x84,
         "4",
         {0, "Comm OK."},
         {50}},
        {"Rx Cap of Rx2", false, 0, 2, "0", 0x53, 0, 0, "0", {0, "Comm OK."}, {50}},
        {"Rx Offset of Rx1", false, 1, 1, "9", 0x70, 0x43, 0x49, "9", {0, "Comm OK."}, {50}},
        {"Cap 300 refused",
         true,
         1,
         1,
         "300",
         0x37,
         9,
         9,
         "9",
         {1, "Cap must be a whole number from 0 to 255; nothing was written."},
         {}},
        {"Cap text refused",
         true,
         1,
         1,
         "abc",
         0x37,
         9,
         9,
         "9",
         {1, "Cap must be a whole number from 0 to 255; nothing was written."},
         {}},
        {"empty Cap refused",
         true,
         1,
         1,
         "",
         0x37,
         9,
         9,
         "9",
         {1, "Cap must be a whole number from 0 to 255; nothing was written."},
         {}},
        {"negative Cap refused",
         true,
         1,
         1,
         "-1",
         0x37,
         9,
         9,
         "9",
         {1, "Cap must be a whole number from 0 to 255; nothing was written."},
         {}},
        {"Offset 16 refused",
         false,
         1,
         2,
         "16",
         0x70,
         0x49,
         0x49,
         "4",
         {1, "Offset must be a whole number from 0 to 15; nothing was written."},
         {}},
        {"Tx label column changes nothing", true, 0, 0, "5", 0x36, 255, 255, "Tx1", {0, "Comm OK."}, {}},
        {"the blank last Tx row changes nothing", true, 3, 1, "5", 0x39, 0x20, 0x20, "", {0, "Comm OK."}, {}},
        {"an Rx column beyond the count changes nothing",
         false,
         0,
         3,
         "5",
         0x54,
         0x20,
         0x20,
         "",
         {0, "Comm OK."},
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fatal, because the value afterwards proves nothing if the chip did not start from the
        // expected one.
        ASSERT_EQ(chip()->factoryRegister(row.reg), row.before);
        status_.entries.clear();
        clock_.clearDelays();
        if (row.tx) {
            page.OnSetTxCellText(row.row, row.column, row.text);
            EXPECT_EQ(page.TxCellText(row.row, row.column), row.cell);
        } else {
            page.OnSetRxCellText(row.row, row.column, row.text);
            EXPECT_EQ(page.RxCellText(row.row, row.column), row.cell);
        }
        EXPECT_EQ(chip()->factoryRegister(row.reg), row.after);
        EXPECT_EQ(status_.entries, std::vector<StatusEntry>{row.status});
        EXPECT_EQ(clock_.delays(), row.delays);
    }
    EXPECT_EQ(readIni(), fileAtStart) << "the file's trim lists are written at page start only";
}

// A protocol object that answers the trim reads from tables, failing those the test names, and
// takes every write. With `probe` on, each call notes whether another thread could have made a
// chip access meanwhile.
class TrimChip : public CComm {
public:
    // Status that EnterFactoryMode returns: 0 is success, and 12 appears on the status line as
    // "Comm Error!".
    int factoryMode = 0;
    std::set<std::pair<int, int>> failing;  // (kind, channel); kinds 0 TxCap, 1 RxCap, 2 TxOff, 3 RxOff
    // Highest channel asked for, or -1 while nothing has been read.
    int highestTx = -1;
    int highestRx = -1;
    // Start of the answers, which are base + kind * 20 + channel % 16. With 10, the capacitance of
    // Tx2 is 10 + 0 + 1 = 11 and the offset of Rx1 is 10 + 60 + 0 = 70. Changing it between two
    // reads tells a new value from a kept one.
    std::uint8_t base = 10;
    bool probe = false;
    std::vector<std::string> calls;
    // Runs parallel to calls if probe is on before the first call. An entry is true when another
    // thread could have taken the link during that call.
    std::vector<bool> otherCouldAccess;

    CommStatus EnterFactoryMode() override { return note("factory", static_cast<CommStatus>(factoryMode)); }
    CommStatus GetTxCap(std::uint8_t c, std::uint8_t* v) override { return get(0, c, v); }
    CommStatus GetRxCap(std::uint8_t c, std::uint8_t* v) override { return get(1, c, v); }
    CommStatus GetTxOffset(std::uint8_t c, std::uint8_t* v) override { return get(2, c, v); }
    CommStatus GetRxOffset(std::uint8_t c, std::uint8_t* v) override { return get(3, c, v); }
    CommStatus SetChipVol(std::uint8_t) override { return note("vol", 0); }
    CommStatus SetGain(std::uint8_t) override { return note("gain", 0); }
    CommStatus SetTxNum(std::uint8_t) override { return note("tx", 0); }
    CommStatus SetRxNum(std::uint8_t) override { return note("rx", 0); }
    CommStatus SetTxCap(std::uint8_t, std::uint8_t) override { return note("txcap", 0); }
    CommStatus SetRxOffset(std::uint8_t, std::uint8_t) override { return note("rxoffset", 0); }

private:
    // The probe has to run inside the protocol call, while the page's job is still going on. After
    // the handler has returned the link is free again, and the answer would say nothing about the
    // job.
    CommStatus note(const char* call, CommStatus status) {
        calls.emplace_back(call);
        if (probe) {
            otherCouldAccess.push_back(OtherThreadCanTakeTheLink());
        }
        return status;
    }
    // The call and its channel are recorded before the failure check, so a request beyond the
    // arrays shows up even when it is answered with an error.
    CommStatus get(int kind, std::uint8_t channel, std::uint8_t* value) {
        note("get", 0);
        (kind == 0 || kind == 2 ? highestTx : highestRx) =
            std::max(kind == 0 || kind == 2 ? highestTx : highestRx, int(channel));
        if (failing.count({kind, channel}) != 0) {
            *value = 0xEE;  // what a failed read may leave behind
            return 5;
        }
        *value = static_cast<std::uint8_t>(base + kind * 20 + channel % 16);
        return 0;
    }
};

// Swaps in TrimChip after the base set-up and before a test calls startPage, so the first trim
// read already goes to the fake. g_pComm[0] takes ownership; chip_ is a borrowed pointer for
// setting answers and looking at the calls.
class ParamPageFailureTest : public ParamPageTest {
protected:
    void SetUp() override {
        ParamPageTest::SetUp();
        auto fake = std::make_unique<TrimChip>();
        chip_ = fake.get();
        g_pComm[0] = std::move(fake);
    }
    TrimChip* chip_ = nullptr;
};

TEST_F(ParamPageFailureTest, TrimsTheChipCouldNotGiveKeepTheirValuesAndTheGridsAndStatusLineSaySo) {
    setChipConf(0, 0, 7, 3, 2);
    ParamPageModel& page = startPage();
    ASSERT_EQ(page.TxCellText(1, 1), "11");
    ASSERT_TRUE(page.TxCellFromChip(1, 1));

    // A count change reads again; now two values fail.
    chip_->base = 50;
    // The pairs name the capacitance of Tx2 and the offset of Rx1. Three Tx and two Rx channels
    // with two trims each make 10 reads, hence "2 of 10" below.
    chip_->failing = {{0, 1}, {3, 0}};
    status_.entries.clear();
    // Index 2 means 3 channels, the count already in force; choosing it again still reads the
    // trims anew.
    page.OnSelchangeTxNum(2);
    EXPECT_EQ(page.TxCellText(0, 1), "50");
    EXPECT_EQ(page.TxCellText(1, 1), "11") << "the stored value stays, not what the failed read left";
    EXPECT_FALSE(page.TxCellFromChip(1, 1));
    EXPECT_TRUE(page.TxCellFromChip(0, 1));
    // Kept from the first read, 10 + 60 = 70. A fresh value with base 50 would have been 110.
    EXPECT_EQ(page.RxCellText(1, 1), "70");
    EXPECT_FALSE(page.RxCellFromChip(1, 1));
    ASSERT_FALSE(status_.entries.empty());
    EXPECT_EQ(status_.entries.back(),
              (StatusEntry{1, "2 of 10 trims not read from the chip: IIC Read Error!"}));

    // Factory mode refused: nothing is read, every trim in use is marked.
    chip_->factoryMode = 12;
    // A read would now give 90 for Tx1, so the 50 checked below shows that none took place.
    chip_->base = 90;
    status_.entries.clear();
    page.OnSelchangeRxNum(1);
    EXPECT_EQ(page.TxCellText(0, 1), "50");
    EXPECT_FALSE(page.TxCellFromChip(0, 1));
    EXPECT_FALSE(page.RxCellFromChip(0, 1));
    EXPECT_EQ(status_.entries.back(), (StatusEntry{1, "Trims not read from the chip: Comm Error!"}));
}

// Reads and stored trim lists are cut to the arrays, while the counts 40 and 20 go to the file as
// they came. The grids stay without rows and the count lists without a selection.
TEST_F(ParamPageFailureTest, CountsBeyondTheTrimArraysAreClampedAndTheGridsAreNotSetUp) {
    setChipConf(0, 0, 7, 40, 20);
    ParamPageModel& page = startPage();
    EXPECT_EQ(chip_->highestTx, 27) << "no read beyond the 28 Tx trims";
    EXPECT_EQ(chip_->highestRx, 15) << "no read beyond the 16 Rx trims";
    EXPECT_EQ(page.TxGrid().rows, 0);
    EXPECT_EQ(page.RxGrid().columns.size(), 1u);
    EXPECT_EQ(page.RxGrid().rows, 0);
    EXPECT_EQ(page.List(IDC_TX_NUM).selected, -1);
    EXPECT_EQ(page.List(IDC_RX_NUM).selected, -1);
    const ConfHexFile file(iniPath());
    EXPECT_EQ(file.Read("Param", "NUM_TX_LOCAL"), "40");
    EXPECT_EQ(file.Read("Param", "NUM_RX_LOCAL"), "20");
    const std::string txCaps = file.Read("Param", "TX_CAP_VALUE");
    const std::string rxCaps = file.Read("Param", "RX_CAP_VALUE");
    EXPECT_EQ(std::count(txCaps.begin(), txCaps.end(), ','), 27) << "28 values";
    EXPECT_EQ(std::count(rxCaps.begin(), rxCaps.end(), ','), 15) << "16 values";
    // An edit of a cell beyond the arrays writes nothing.
    status_.entries.clear();
    page.OnSetTxCellText(30, 1, "5");
    EXPECT_EQ(status_.entries, (std::vector<StatusEntry>{{0, "Comm OK."}}));
}

// The probe is on before startPage, so the reads at page start are covered along with the
// handlers. One true entry would mean a job that talks to the chip without holding the link.
TEST_F(ParamPageFailureTest, EveryChipJobHoldsTheLinkSoNoOtherThreadTalksToTheChipMeanwhile) {
    setChipConf(0, 0, 7, 2, 2);
    chip_->probe = true;
    ParamPageModel& page = startPage();
    page.OnSelchangeGain(3);
    page.OnSelchangeVol(1);
    page.OnSelchangeTxNum(1);
    page.OnSelchangeRxNum(1);
    page.OnSetTxCellText(0, 1, "5");
    page.OnSetRxCellText(1, 1, "5");
    // Without this check a handler that sent nothing would pass the count of zero below.
    for (const char* call : {"factory", "get", "gain", "vol", "tx", "rx", "txcap", "rxoffset"}) {
        EXPECT_NE(std::find(chip_->calls.begin(), chip_->calls.end(), call), chip_->calls.end()) << call;
    }
    ASSERT_EQ(chip_->otherCouldAccess.size(), chip_->calls.size());
    EXPECT_EQ(std::count(chip_->otherCouldAccess.begin(), chip_->otherCouldAccess.end(), true), 0);
    EXPECT_TRUE(OtherThreadCanTakeTheLink()) << "and lets it go when the job ends";
}

TEST_F(ParamPageFailureTest, WhileAnotherFlowHoldsTheLinkNothingIsSentAndTheStatusLineSaysSo) {
    setChipConf(0, 0, 7, 2, 2);
    ParamPageModel& page = startPage();
    ASSERT_EQ(page.TxCellText(0, 1), "10");

    std::latch held(1);
    std::latch done(1);
    // The hold lasts until the lambda returns, that is until done is counted down. The fatal
    // assertion stands before this line because an early return would destroy a joinable
    // std::thread, which ends the process.
    std::thread flow([&] {
        LinkHold hold = TheLinkGate().Hold(LinkGate::kAccessWait);
        held.count_down();
        done.wait();
    });
    // Without this wait the page could act before the other thread has the link, and its calls
    // would go through.
    held.wait();
    chip_->calls.clear();
    status_.entries.clear();

    page.OnSelchangeGain(3);
    page.OnSetTxCellText(0, 1, "99");
    // Index 0 leaves one Tx channel, so row 0 is still in use and its mark can be checked below.
    page.OnSelchangeTxNum(0);
    done.count_down();
    flow.join();

    EXPECT_TRUE(chip_->calls.empty());
    EXPECT_EQ(page.TxCellText(0, 1), "10") << "the edit was not taken";
    EXPECT_FALSE(page.TxCellFromChip(0, 1)) << "after the count change the trims were not read";
    // Four entries for three actions: the gain, the cell edit and the count are each refused, and
    // the trim read that follows the count change adds its own.
    EXPECT_EQ(status_.entries,
              (std::vector<StatusEntry>{{1, kLinkBusyText},
                                        {1, kLinkBusyText},
                                        {1, kLinkBusyText},
                                        {1, std::string("Trims not read from the chip: ") + kLinkBusyText}}));
}

}  // namespace
}  // namespace fwtest
