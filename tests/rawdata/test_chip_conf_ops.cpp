// The chip configuration operations against a framed chip on the simulated board, on the virtual
// clock: "Get Conf All" with its waits, retries, status texts and failures; the settings, the chip's
// own calibration and its store; the Tx order. And the M-Cap configuration page's lists and
// Tx-order table.

#include "CaseName.h"
#include "EngineTestSupport.h"

#include "rawdata/conf/ChipConfOps.h"
#include "rawdata/conf/ConfPageLists.h"
#include "rawdata/conf/TxOrderTable.h"
#include "sim/SimBoard.h"

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace rawtest {
namespace {

using Mode = sim::FramedChip::Mode;

// The operations over the test's engine, with what they showed.
class ConfOpsTest : public EngineTest {
public:
    // Builds fresh operations over the fixture's engine on each call. The view's callbacks capture
    // `this` and append to the vectors below, so what is shown adds up over several calls until a
    // test clears it.
    ChipConfOps Ops() {
        return ChipConfOps(*engine, ConfOpsView{
                                        .status = [this](const StatusLine& l) { lines.push_back(l); },
                                        .showNow =
                                            [this] {
                                                // The text and the stop flag are sampled in the same
                                                // call, so entry n of both vectors describes the
                                                // same moment. That is how a test tells whether a
                                                // text was shown inside or outside the pause.
                                                shownTexts.push_back(State(&RawDataState::statusText));
                                                shownStopFlags.push_back(engine->StopFlag());
                                            },
                                    });
    }
    ChipConfig Config() const { return State(&RawDataState::config); }
    // With nothing shown this gives a default line, so a test compares and fails instead of
    // calling back() on an empty vector, which is undefined.
    StatusLine LastLine() const { return lines.empty() ? StatusLine{} : lines.back(); }
    // Factory register reads (0xF3 with the read bit) the chip saw.
    int FactoryReads() const {
        int n = 0;
        for (const auto& f : chip->frames()) {
            n += f.written.size() == 2 && f.written[0] == 0xF3 && (f.written[1] & 0x80) ? 1 : 0;
        }
        return n;
    }
    // The next I2C transfer after `skip` good ones is refused by the chip.
    void NackAfter(int skip, std::uint8_t code) {
        sim::Fault nack = sim::Fault::error(code, 0x21);
        // The first `skip` matching transfers pass and the next one gets the error. With skip 1
        // the first write succeeds and the second reports `code`.
        nack.skip = skip;
        board->faults().add(nack);
    }
    // A chip with tx x rx channels and recognisable settings and trims.
    void Configure(int tx, int rx) {
        chip->setFactoryRegister(0x0A, static_cast<std::uint8_t>(tx));
        chip->setFactoryRegister(0x0B, static_cast<std::uint8_t>(rx));
        chip->setFactoryRegister(0x0C, 3);
        chip->setFactoryRegister(0x0D, 4);
        chip->setFactoryRegister(0x0E, 0xA3);
        for (int i = 0; i < tx && 0x36 + i <= 0x7F; ++i) {
            chip->setFactoryRegister(static_cast<std::uint8_t>(0x36 + i), static_cast<std::uint8_t>(100 + i));
            // The order is reversed, 5 down to 0 for six channels, so that a reader that mixed up
            // the channel index and its order entry would be noticed.
            chip->setFactoryRegister(static_cast<std::uint8_t>(0x1A + i),
                                     static_cast<std::uint8_t>(tx - 1 - i));
        }
        // One register holds the trims of two channels, the even one in the low four bits and the
        // odd one in the high four. The loop stops at 0x7F, which is k = 29, so channel 59 is the
        // last with a trim register.
        for (int k = 0; k < 40 && 0x62 + k <= 0x7F; ++k) {
            chip->setFactoryRegister(static_cast<std::uint8_t>(0x62 + k), 0x21);  // even 1, odd 2
        }
        // The bound keeps the Rx values below 0x62, where the Tx trims begin, which leaves room
        // for 16 channels.
        for (int j = 0; j < rx && 0x52 + j < 0x62; ++j) {
            chip->setFactoryRegister(static_cast<std::uint8_t>(0x52 + j), static_cast<std::uint8_t>(50 + j));
        }
        // Must come after the Tx trim loop, which also fills 0x70 to 0x77. In the other order the
        // Rx trims would read back as 1 and 2 instead of 3 and 4.
        for (int k = 0; k < 8; ++k) {
            chip->setFactoryRegister(static_cast<std::uint8_t>(0x70 + k), 0x43);  // even 3, odd 4
        }
    }

    // Status lines in the order they were shown, across calls of Ops().
    std::vector<StatusLine> lines;
    std::vector<std::string> shownTexts;
    std::vector<std::uint8_t> shownStopFlags;
};

// ---- Get Conf All ----------------------------------------------------------------------------------

struct ReadAllRow {
    const char* name;
    std::uint32_t chipClass;
    // Runs after the common configuration and the switch to factory mode, so a row can override
    // either of them.
    std::function<void(ConfOpsTest&)> setup;
    // The exact waits in milliseconds on the virtual clock, in order. A missing, extra or
    // reordered wait fails the row.
    std::vector<std::int64_t> waits;
    ChipConfOps::ReadEnd end;
    StatusLine last;
};

class GetConfAll : public ConfOpsTest, public ::testing::WithParamInterface<ReadAllRow> {};

// Runs one row: a common 6 x 5 chip, the row's changes, then the whole read. A failed read must
// leave the panel counts alone. A finished one must hand over the counts once and fill the
// configuration with the values Configure() wrote.
TEST_P(GetConfAll, Runs) {
    const ReadAllRow& row = GetParam();
    Configure(6, 5);
    chip->setMode(Mode::Factory);
    // Set for each row, because it is a global that chooses the first wait: 500 ms for class 0 and
    // 1200 ms for class 2.
    g_ChipClass = row.chipClass;
    row.setup(*this);
    struct Applied {
        std::uint32_t tx, rx;
        std::uint8_t extra;
        std::uint8_t stopFlag;
    };
    std::vector<Applied> applied;
    // Cleared after the setup, so that the waits compared below come from the read alone.
    clock.clearDelays();
    chip->clearFrames();
    // Starts from a known 0, so the check for 0 after the read shows that the flag was put back.
    engine->SetStopFlag(0);

    const auto end = Ops().ReadAllConf([&](std::uint32_t tx, std::uint32_t rx, std::uint8_t extra) {
        // The stop flag is taken at the moment of the callback. After ReadAllConf returns it is 0
        // again and would say nothing about the pause.
        applied.push_back({tx, rx, extra, engine->StopFlag()});
    });

    EXPECT_EQ(end, row.end);
    EXPECT_EQ(clock.delays(), row.waits);
    EXPECT_EQ(LastLine(), row.last);
    EXPECT_EQ(engine->StopFlag(), 0) << "the stop flag is put back";
    const ChipConfig c = Config();
    // Failed reads end here. The panel counts must still be the fixture's kTx and kRx, not the 6
    // and 5 set on the chip.
    if (end != ChipConfOps::ReadEnd::Done) {
        EXPECT_TRUE(applied.empty()) << "no counts without the whole read";
        EXPECT_EQ(g_PanelConf.nTxNum, kTx);
        EXPECT_EQ(g_PanelConf.nRxNum, kRx);
        return;
    }
    // An assertion that stops the test, since the lines below index applied[0]. It also shows that
    // the counts are handed over exactly once.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].tx, 6u);
    EXPECT_EQ(applied[0].rx, 5u);
    EXPECT_EQ(applied[0].extra, 0);
    EXPECT_EQ(applied[0].stopFlag, 1) << "the grids are rebuilt inside the pause";
    EXPECT_EQ(c.voltage, 3);
    EXPECT_EQ(c.startRx, 4);
    EXPECT_EQ(c.gain, 0xA3) << "the whole gain register";
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c.txCap[i], 100 + i);
        EXPECT_EQ(c.txOrder[i], 5 - i);
        EXPECT_EQ(c.txOffset[i], i % 2 ? 2 : 1);
    }
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(c.rxCap[j], 50 + j);
        EXPECT_EQ(c.rxOffset[j], j % 2 ? 4 : 3);
    }
    // The first five reads say "Comm OK.", each channel read "Comm Ok".
    std::vector<StatusLine> expected(5, StatusLine{"Comm OK.", false});
    // resize() fills just the new places, so the first five lines keep their own spelling. Three
    // reads per Tx channel and two per Rx channel give 5 + 18 + 10 = 33 lines.
    expected.resize(5 + 6 * 3 + 5 * 2, StatusLine{"Comm Ok", false});
    EXPECT_EQ(lines, expected);
}

const ReadAllRow kReadAllRows[] = {
    {"a chip in factory mode: one wait, everything read",
     0,
     [](ConfOpsTest&) {},
     {500},
     ChipConfOps::ReadEnd::Done,
     {"Comm Ok", false}},
    {"the first mode switch refused: 2000 ms, the second try succeeds",
     0,
     [](ConfOpsTest& t) {
         // The chip has to leave factory mode first. In the row above it is already there, and the
         // read goes through after a single wait.
         t.chip->setMode(Mode::Work);
         // One refusal makes the first try fail and the second succeed, which adds the 2000 ms
         // wait between them.
         t.chip->refuseFactorySwitches(1);
     },
     {500, 2000},
     ChipConfOps::ReadEnd::Done,
     {"Comm Ok", false}},
    {"class 2 waits 1200 ms; its Rx trims through the bank read",
     2,
     [](ConfOpsTest& t) {
         t.chip->setMode(Mode::Work);
         t.chip->refuseFactorySwitches(1);
     },
     {1200, 2000},
     ChipConfOps::ReadEnd::Done,
     {"Comm Ok", false}},
    {"both mode switches refused: \"Enter factory mode error\", nothing read",
     0,
     [](ConfOpsTest& t) {
         t.chip->setMode(Mode::Work);
         // No switch succeeds now, so the second try fails as well and the read ends before any
         // register is fetched.
         t.chip->setModeSwitching(false);
     },
     {500, 2000},
     ChipConfOps::ReadEnd::NoFactoryMode,
     {"Enter factory mode error", true}},
    {"class 2 refused twice",
     2,
     [](ConfOpsTest& t) {
         t.chip->setMode(Mode::Work);
         t.chip->setModeSwitching(false);
     },
     {1200, 2000},
     ChipConfOps::ReadEnd::NoFactoryMode,
     {"Enter factory mode error", true}},
    {"a board that stops answering: no second try, so no 2000 ms and no second reply timeout",
     0,
     [](ConfOpsTest& t) { t.board->faults().add(sim::Fault::drop(0x21, -1)); },
     {500},
     ChipConfOps::ReadEnd::NoFactoryMode,
     {"Enter factory mode error", true}},
    {"62 Tx: this register map has no Tx Offset 60, the counts stay",
     0,
     [](ConfOpsTest& t) { t.Configure(62, 5); },
     {500},
     ChipConfOps::ReadEnd::ReadFailed,
     {"Invalid Parameter!", true}},
    {"a count above 80 is refused before any channel is read",
     0,
     [](ConfOpsTest& t) { t.chip->setFactoryRegister(0x0B, 81); },
     {500},
     ChipConfOps::ReadEnd::ReadFailed,
     {"Invalid Parameter!", true}},
    {"the first Tx read not answered: its error, the counts stay",
     0,
     [](ConfOpsTest& t) { t.NackAfter(6, sim::board_error::kI2cReadNack); },
     {500},
     ChipConfOps::ReadEnd::ReadFailed,
     {"IIC Read Error!", true}},
};

// Makes one test per row and derives its name from the row's text through CaseName.
INSTANTIATE_TEST_SUITE_P(Rows, GetConfAll, ::testing::ValuesIn(kReadAllRows),
                         [](const auto& row) { return CaseName(row.param.name); });

// A Tx channel is read as value, trim, then order. Channel 60 would need trim register 0x62 + 30 =
// 0x80, one past the map, so the read stops between its value and its order. What came before
// stays in the configuration.
TEST_F(ConfOpsTest, AFailedReadKeepsWhatWasReadBeforeIt) {
    Configure(62, 5);
    chip->setMode(Mode::Factory);
    // An empty callback will do here, because a read that fails does not reach the point where the
    // counts are handed over.
    ASSERT_EQ(Ops().ReadAllConf({}), ChipConfOps::ReadEnd::ReadFailed);
    const ChipConfig c = Config();
    EXPECT_EQ(c.voltage, 3);
    EXPECT_EQ(c.gain, 0xA3);
    // (With this many channels the Tx registers of this map overlap one another.)
    for (int i = 0; i < 60; ++i) {
        // Compared with the chip's registers and not with Configure()'s formulas, since the
        // overlap has replaced many of the values written first.
        EXPECT_EQ(c.txCap[i], chip->factoryRegister(static_cast<std::uint8_t>(0x36 + i))) << i;
        EXPECT_EQ(c.txOrder[i], chip->factoryRegister(static_cast<std::uint8_t>(0x1A + i))) << i;
    }
    EXPECT_EQ(c.txCap[60], chip->factoryRegister(0x36 + 60)) << "read before its offset failed";
    EXPECT_EQ(c.txOrder[60], 0xFF) << "not read";
    EXPECT_EQ(c.txCap[61], 0) << "not read";
    // Index 4 is the fifth and last of the general reads, the ones that include the two channel
    // counts.
    EXPECT_EQ(lines[4], (StatusLine{"Comm OK.", false})) << "the counts were read";
    EXPECT_EQ(g_PanelConf.nTxNum, kTx) << "but not applied";
}

TEST_F(ConfOpsTest, NoAcquisitionTickRunsInsideGetConfAll) {
    chip->setMode(Mode::Factory);
    Run();
    // Shows that a tick does start work before the pause. Without this, an unchanged scan count
    // inside the read would prove nothing.
    EXPECT_EQ(Fire(), 1);
    const int scans = chip->scansStarted();
    // Fires three ticks from the callback, the one place where the test can act while the read
    // holds the acquisition paused.
    ChipConfOps::ApplyCounts fireInside = [&](std::uint32_t, std::uint32_t, std::uint8_t) { Fire(3); };
    ASSERT_EQ(Ops().ReadAllConf(fireInside), ChipConfOps::ReadEnd::Done);
    EXPECT_EQ(chip->scansStarted(), scans) << "the ticks did nothing while paused";
    // The same tick starts a scan again, so the pause has ended and has not stopped the
    // acquisition for good.
    EXPECT_EQ(Fire(), 1);
    EXPECT_EQ(chip->scansStarted(), scans + 1);
}

// ---- Settings --------------------------------------------------------------------------------------

TEST_F(ConfOpsTest, SettingsAreKeptAndWrittenAfterThePause) {
    chip->setMode(Mode::Factory);
    const struct {
        const char* name;
        std::uint8_t chipType;
        std::uint32_t chipClass;
        std::uint8_t gainBefore;
        std::function<CommStatus(ChipConfOps&)> op;
        std::uint8_t reg;
        std::uint8_t written;
        std::int64_t wait;
    } rows[] = {
        {"gain 5 over register 0xA3: 0xA5", 4, 0, 0xA3, [](ChipConfOps& o) { return o.SetGain(5); }, 0x0E,
         0xA5, 500},
        {"gain 31 with type 0: the low bits limited to 15", 0, 0, 0xA3,
         [](ChipConfOps& o) { return o.SetGain(31); }, 0x0E, 0xAF, 500},
        {"gain with chip class 2: 1200 ms", 5, 2, 0x07, [](ChipConfOps& o) { return o.SetGain(20); }, 0x0E,
         0x14, 1200},
        {"voltage 3", 4, 0, 0, [](ChipConfOps& o) { return o.SetChipVoltage(3); }, 0x0C, 3, 500},
        {"start Rx 2", 4, 0, 0, [](ChipConfOps& o) { return o.SetStartRx(2); }, 0x0D, 2, 500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Type and old gain are put in the state, not on the chip, because the new register value
        // is built from the kept configuration.
        engine->WithState([&](RawDataState& s) {
            ApplyChipType(s.config, row.chipType);
            s.config.gain = row.gainBefore;
        });
        g_ChipClass = row.chipClass;
        clock.clearDelays();
        lines.clear();
        // A named object is needed, as the row's function takes a non-const reference and a
        // temporary would not bind to it.
        ChipConfOps ops = Ops();
        EXPECT_EQ(row.op(ops), 0);
        EXPECT_EQ(chip->factoryRegister(row.reg), row.written);
        EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{row.wait});
        EXPECT_EQ(lines, (std::vector<StatusLine>{{"Comm OK.", false}}));
        EXPECT_EQ(engine->StopFlag(), 0);
    }
    // The rows share one engine, so the voltage set by the fourth row must have survived the start
    // Rx row after it.
    const ChipConfig c = Config();
    EXPECT_EQ(c.voltage, 3);
    EXPECT_EQ(c.startRx, 2);
}

TEST_F(ConfOpsTest, AFailedSettingWriteIsShownAsAnError) {
    chip->setResponding(false);
    // 4 is the status of a failed write, against 0 for success. WriteTxOrder returns the same
    // value in its failing case below.
    EXPECT_EQ(Ops().SetChipVoltage(2), 4);
    EXPECT_EQ(Config().voltage, 2) << "the member keeps what was set";
    EXPECT_EQ(LastLine(), (StatusLine{"IIC Write Error!", true}));
}

// ---- The chip's calibration --------------------------------------------------------------------

TEST_F(ConfOpsTest, AutoCalibrationShowsItsTextWhileTheChipCalibrates) {
    const struct {
        const char* name;
        std::optional<int> polls;  // the chip's reads until done; none: never done
        bool done;
        std::size_t waits;  // 500 ms pause, then one 500 ms wait per poll
    } rows[] = {
        {"done at the third poll", 3, true, 4},
        {"never done: 40 polls", std::nullopt, false, 41},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        chip->setMode(Mode::Factory);
        chip->setCalibrationPolls(row.polls);
        clock.clearDelays();
        shownTexts.clear();
        shownStopFlags.clear();
        lines.clear();
        EXPECT_EQ(Ops().AutoCalibrateFw(), row.done);
        EXPECT_EQ(clock.delays(), std::vector<std::int64_t>(row.waits, 500));
        // Two redraws per run, one to put the text up and one after the calibration, also when the
        // chip never finishes.
        EXPECT_EQ(shownTexts, (std::vector<std::string>{"Auto calibration...", ""}));
        // Both redraws happen with the flag at 0, so neither falls inside the pause.
        EXPECT_EQ(shownStopFlags, (std::vector<std::uint8_t>{0, 0}));
        // A calibration that never ends adds no error line. The caller learns of it from the
        // returned false alone.
        EXPECT_EQ(lines, (std::vector<StatusLine>{{"Comm OK.", false}}));
        EXPECT_EQ(engine->StopFlag(), 0);
    }
}

TEST_F(ConfOpsTest, StoringTheCalibrationWaitsForTheChipOrReportsWhilePaused) {
    chip->setMode(Mode::Factory);
    int failures = 0;
    // Starts at 0, so a callback that never ran could not pass the later check for 1.
    std::uint8_t stopFlagAtFailure = 0;
    const auto onFailure = [&] {
        ++failures;
        stopFlagAtFailure = engine->StopFlag();
    };
    clock.clearDelays();
    EXPECT_TRUE(Ops().StoreClbResult(onFailure));
    EXPECT_EQ(chip->storedCalibrations(), 1);
    // The first 500 ms is the pause and the second the wait for the chip to store. The failing
    // call below stops after the pause, so it has one wait.
    EXPECT_EQ(clock.delays(), (std::vector<std::int64_t>{500, 500}));
    EXPECT_EQ(failures, 0);

    chip->setResponding(false);
    clock.clearDelays();
    EXPECT_FALSE(Ops().StoreClbResult(onFailure));
    EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{500});
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(stopFlagAtFailure, 1) << "the message comes while the acquisition is paused";
    EXPECT_EQ(engine->StopFlag(), 0);
}

// ---- Tx order --------------------------------------------------------------------------------------

TEST_F(ConfOpsTest, TxOrderSkipsUnsetEntriesAndStopsAtTheFirstFailure) {
    chip->setMode(Mode::Factory);
    for (int i = 0; i < 6; ++i) {
        // A marker value that no entry below uses, so a register the operation left alone can be
        // recognised.
        chip->setFactoryRegister(static_cast<std::uint8_t>(0x1A + i), 0x55);
    }
    // Gives channel 1 a member of its own, to tell a skipped channel from one overwritten with the
    // unset mark.
    engine->WithState([](RawDataState& s) { s.config.txOrder[1] = 9; });
    std::array<std::uint8_t, kMaxChannels> order;
    // 0xFF marks an entry as unset. Channels 1 and 4 keep it and are skipped, while 0 is a real
    // entry: order[2] = 0 must reach the chip.
    order.fill(0xFF);
    order[0] = 3;
    order[2] = 0;
    order[3] = 1;
    order[5] = 7;  // beyond the 4 used channels
    clock.clearDelays();
    EXPECT_EQ(Ops().WriteTxOrder(order), 0);
    EXPECT_EQ(clock.delays(), std::vector<std::int64_t>{500});
    const std::uint8_t onChip[] = {3, 0x55, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chip->factoryRegister(static_cast<std::uint8_t>(0x1A + i)), onChip[i]) << i;
    }
    EXPECT_EQ(chip->factoryRegister(0x1F), 0x55) << "channel 5 is not used";
    const ChipConfig c = Config();
    EXPECT_EQ(c.txOrder[0], 3);
    EXPECT_EQ(c.txOrder[1], 9) << "a skipped channel keeps its member";
    // The 7 given for channel 5 is not kept in the configuration either, so the limit holds for
    // the member as well as for the register.
    EXPECT_EQ(c.txOrder[5], 0xFF);
    // Three lines for channels 0, 2 and 3. Skipped channels show no status.
    EXPECT_EQ(lines, std::vector<StatusLine>(3, StatusLine{"Comm Ok", false}));

    // The second write fails (the chip took it, the board reports an error): the third is not tried.
    lines.clear();
    order[0] = 10;
    order[2] = 11;
    order[3] = 12;
    // Channel 1 is still unset, so the second write is the one for channel 2, and channel 3 would
    // be the third.
    NackAfter(1, sim::board_error::kI2cWriteNack);
    EXPECT_EQ(Ops().WriteTxOrder(order), 4);
    EXPECT_EQ(chip->factoryRegister(0x1A), 10);
    // Register 0x1D belongs to channel 3 and still holds the 1 from the first call, not the new
    // 12.
    EXPECT_EQ(chip->factoryRegister(0x1D), 1);
    EXPECT_EQ(lines, (std::vector<StatusLine>{{"Comm Ok", false}, {"IIC Write Error!", true}}));
    EXPECT_EQ(engine->StopFlag(), 0);
}

// ---- The page's lists and Tx-order table ------------------------------------------------------------

TEST(ConfPageLists, ListsFollowTheChipType) {
    const struct {
        std::uint8_t type;
        std::size_t entries;
        const char* first;
        const char* last;
    } rows[] = {
        {0, 3, "1", "3"}, {3, 3, "1", "3"}, {4, 13, "3", "15"}, {5, 23, "9", "31"}, {6, 49, "0", "48"}};
    for (const auto& row : rows) {
        const auto list = ScanFreqList(row.type);
        // Must stop the test on a wrong size, because front() and back() on an empty list are
        // undefined.
        ASSERT_EQ(list.size(), row.entries) << int(row.type);
        EXPECT_EQ(list.front(), row.first);
        EXPECT_EQ(list.back(), row.last);
    }
    // A type without a list gives an empty one rather than another type's entries.
    EXPECT_TRUE(ScanFreqList(9).empty());

    const auto touch = TouchPosList();
    // 100 to 1000 in steps of 50 makes 19 entries. Index 8 is 100 + 8 * 50 = 500.
    ASSERT_EQ(touch.size(), 19u);
    EXPECT_EQ(touch[0], "100");
    EXPECT_EQ(touch[8], "500") << "the default \"TouchMax\" 8";
    EXPECT_EQ(touch[18], "1000");
    EXPECT_EQ(TouchThreshold(0), 100);
    // Both ends belong to the list, so 0 to 3 gives four entries.
    EXPECT_EQ(NumberList(0, 3), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(kChipTypeNames[5], std::string("KR3404 | KR3304 | KR3154"));
}

// The edits run in order on one table, so later rows build on earlier ones: the second is a
// duplicate because the first stored a 4. A duplicate stays in the table but is not reported as a
// write, and a refused text leaves the old entry.
TEST(TxOrderTable, EditsAreCheckedForDuplicatesAndRange) {
    const struct {
        const char* name;
        // Counted from 0, whereas the two rows reported for a duplicate count from 1: rows 1 and 4
        // come back as 2 and 5.
        int row;
        int column;
        const char* text;
        TxOrderTable::EditResult::Kind kind;
        int first, second;
        // 255 stands for an unset entry, which is why the text "255" is refused and 254 is the
        // highest value taken.
        std::uint8_t entry;  // of the edited row afterwards
    } edits[] = {
        {"row 2 := 4", 1, 1, "4", TxOrderTable::EditResult::Write, 0, 0, 4},
        {"row 5 := 4: R2 and R5", 4, 1, "4", TxOrderTable::EditResult::Duplicate, 2, 5, 4},
        {"row 5 cleared: written", 4, 1, "", TxOrderTable::EditResult::Write, 0, 0, 255},
        {"\"300\" refused", 2, 1, "300", TxOrderTable::EditResult::Refused, 0, 0, 255},
        {"\"-1\" refused", 2, 1, "-1", TxOrderTable::EditResult::Refused, 0, 0, 255},
        {"\"255\" refused", 2, 1, "255", TxOrderTable::EditResult::Refused, 0, 0, 255},
        {"\"254\" taken", 2, 1, "254", TxOrderTable::EditResult::Write, 0, 0, 254},
        {"\"abc\" is 0", 3, 1, "abc", TxOrderTable::EditResult::Write, 0, 0, 0},
        {"the panel column: written as it is", 0, 0, "9", TxOrderTable::EditResult::Write, 0, 0, 255},
        {"a row beyond the used channels: written as it is", 6, 1, "4", TxOrderTable::EditResult::Write, 0, 0,
         255},
    };
    TxOrderTable table;
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // With 6 used channels, rows 0 to 5 are checked. Row 6 takes a 4 without a duplicate
        // although row 1 holds one, and its entry stays unset.
        const auto result = table.EndEdit(e.row, e.column, e.text, 6);
        EXPECT_EQ(result.kind, e.kind);
        EXPECT_EQ(result.firstRow, e.first);
        EXPECT_EQ(result.secondRow, e.second);
        EXPECT_EQ(table.Entry(e.row), e.entry);
    }
    EXPECT_EQ(TxOrderDuplicateMessage(2, 5), "Tx order setting is invalid, please check R2 and R5!");
    // Column 0 shows the row number counted from 1, column 1 the stored entry.
    EXPECT_EQ(table.CellText(1, 0, 6), "2");
    EXPECT_EQ(table.CellText(1, 1, 6), "4");
    EXPECT_EQ(table.CellText(4, 1, 6), "") << "not set";
    // The same cell showed "4" with six channels in use. The text depends on the count passed in,
    // and the entry itself is not lost.
    EXPECT_EQ(table.CellText(1, 1, 1), "") << "beyond the used channels";
    // Row 5 is the last one in use with six channels. Row 6 and the panel column cannot be edited.
    EXPECT_TRUE(TxOrderTable::Editable(5, 1, 6));
    EXPECT_FALSE(TxOrderTable::Editable(6, 1, 6));
    EXPECT_FALSE(TxOrderTable::Editable(0, 0, 6));
}

}  // namespace
}  // namespace rawtest
