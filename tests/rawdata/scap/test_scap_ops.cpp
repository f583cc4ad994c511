// The self-capacitance chip work against a framed chip on the simulated board, on the virtual
// clock: register writes of both chip variants, the Ci reads with their waits, the Ci write, the CF
// read, "Get FW Config", the record file, and the chip's answer to the self-capacitance frame read.

#include "../EngineTestSupport.h"

#include "protocol/CComm_Qindo.h"
#include "rawdata/scap/SCapOps.h"
#include "rawdata/scap/SCapRecordFile.h"
#include "sim/SimBoard.h"
#include "sim/chips/PlainChip.h"
#include "sim/chips/SelfCapRegisters.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rawtest {
namespace {

// Reads in binary mode so that the "\r\n" line ends reach the comparison unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Adds to the base fixture a chip in self-capacitance mode and g_ChipClass at 1. SetUp is also
// called from inside a test, where the silent-board rows rebuild everything, so it must not rely
// on being run just once.
class SCapOpsTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        g_ChipClass = 1;
        chip->setSelfCapacitance(true);
    }
    // The S-Cap registers of a chip of the variant, with nothing else changed.
    void Variant(int variant) {
        // RefreshBase takes no variant argument, so the setting kept in the engine has to match
        // the one the chip plays. ApplySetting, ReadCi and WriteCi are told the variant by their
        // caller instead.
        chip->setSelfCapVariant(variant);
        engine->WithState(
            [variant](RawDataState& s) { s.scap.chipVariant = static_cast<std::uint8_t>(variant); });
    }
    std::uint8_t Reg(int reg) const { return chip->selfCapRegister(static_cast<std::uint8_t>(reg)); }
    std::array<std::uint8_t, 128> Ci() const { return State(&RawDataState::scap).ci; }
    // Self-capacitance register writes (0xF2) the chip saw.
    int SCapWrites() const {
        int n = 0;
        for (const auto& f : chip->frames()) {
            // The empty check has to come first: a frame that carried no bytes has no written[0].
            n += !f.written.empty() && f.written[0] == 0xF2 ? 1 : 0;
        }
        return n;
    }
};

// What is stored is the listed value, not the index: K1 entry 0 stores 21. For 18 channels the Cf
// value goes to nine registers on variant 0, 0x11 to 0x19, and to 0x5A on variant 1. The untouched
// registers catch a write that runs one too far (0x1A) or lands at the other variant's address
// (0x11).
TEST_F(SCapOpsTest, ListChoicesWriteTheRegistersOfTheChipVariant) {
    const struct {
        const char* name;
        int variant;
        SCapSetting setting;
        int index;
        std::vector<std::pair<int, int>> expected;  // register, value
        std::vector<int> untouched;
    } cases[] = {
        {"Cf entry 5, KR4x01, 18 channels", 0, SCapSetting::Cf, 5, {{0x11, 5}, {0x15, 5}, {0x19, 5}}, {0x1A}},
        {"Cf entry 5, KR4x04", 1, SCapSetting::Cf, 5, {{0x5A, 5}}, {0x11, 0x12}},
        {"K1 \"21\" on KR4x01", 0, SCapSetting::K1, 0, {{0xAB, 21}}, {}},
        {"VDD5 \"3\" on KR4x04", 1, SCapSetting::Vdd5, 3, {{0x59, 3}}, {0x0D}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Variant(k.variant);
        // Read after Variant, so that a change made by the switch itself would not count against
        // ApplySetting.
        std::vector<int> before;
        for (int r : k.untouched) {
            before.push_back(Reg(r));
        }
        clock.clearDelays();
        SCapOps(*engine).ApplySetting(k.variant, k.setting, k.index, 18);
        for (auto [reg, value] : k.expected) {
            EXPECT_EQ(Reg(reg), value) << "register " << reg;
        }
        for (std::size_t i = 0; i < k.untouched.size(); ++i) {
            EXPECT_EQ(Reg(k.untouched[i]), before[i]) << "register " << k.untouched[i];
        }
        // Only "Cf:" holds the acquisition (100 ms) and resumes it.
        EXPECT_EQ(clock.totalDelayedMs(), k.setting == SCapSetting::Cf ? 100 : 0);
        EXPECT_EQ(engine->StopFlag(), 0);
    }
    // Counts frames, not registers, because the last row left the chip on variant 1 while this
    // call asks for variant 0. One 0xF2 frame per register gives 0x19 - 0x11 + 1 = 9.
    chip->clearFrames();
    SCapOps(*engine).ApplySetting(0, SCapSetting::Cf, 5, 18);
    EXPECT_EQ(SCapWrites(), 9) << "0x11 to 0x19";
}

TEST_F(SCapOpsTest, CiReadsWaitAndFillTheTableOfTheVariant) {
    // Recognisable trims where the variant keeps them (the two places overlap).
    const auto trims = [&](int variant) {
        // Variant 0 gets 1 to 64 in 0x35 to 0x74, variant 1 gets 200 down to 137 in 0x11 to 0x50.
        // The two share 0x35 to 0x50, so the trims have to be laid again before each row.
        for (int i = 0; i < 64; ++i) {
            if (variant == 0) {
                chip->setSelfCapRegister(static_cast<std::uint8_t>(0x35 + i),
                                         static_cast<std::uint8_t>(i + 1));
            } else {
                chip->setSelfCapRegister(static_cast<std::uint8_t>(0x11 + i),
                                         static_cast<std::uint8_t>(200 - i));
            }
        }
    };
    // The waits fit 4 ms a read on top of a fixed 164 ms: 64 * 4 + 164 = 420 and 127 * 4 + 164 =
    // 672. Entry 63 is 64 from register 0x74, or 200 - 63 = 137. In mode 0 entry 64 gets 2, the
    // trim laid in 0x36.
    const struct {
        const char* name;
        int variant;
        int mode;
        std::int64_t waitedMs;
        int entry0;
        int entry63;
        int entry64;  // the second set's first (as it was when not read)
    } cases[] = {
        {"KR4x01, mode 1: 64 values", 0, 1, 420, 1, 64, 7},
        {"KR4x01, mode 0: 127 values", 0, 0, 672, 1, 64, 2},
        {"KR4x04, mode 1 from 0x11 + i", 1, 1, 420, 200, 137, 7},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        trims(k.variant);
        // The 7 marks entries that were not written: after mode 1, entries 64 and 127 must still
        // hold it.
        engine->WithState([](RawDataState& s) { s.scap.ci.fill(7); });
        std::vector<std::string> texts;
        clock.clearDelays();
        // The callback notes the status text while ReadCi is running, since the text is empty
        // again once it has returned.
        SCapOps(*engine, [&] {
            texts.push_back(State(&RawDataState::statusText));
        }).ReadCi(k.variant, k.mode);
        EXPECT_EQ(clock.totalDelayedMs(), k.waitedMs);
        const auto ci = Ci();
        EXPECT_EQ(ci[0], k.entry0);
        EXPECT_EQ(ci[63], k.entry63);
        EXPECT_EQ(ci[64], k.entry64);
        EXPECT_EQ(ci[127], k.mode == 1 ? 7 : 0) << "mode 1 leaves the second half";
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "Get CI...");
        EXPECT_EQ(State(&RawDataState::statusText), "");
        EXPECT_FALSE(State(&RawDataState::progress).visible);
        EXPECT_EQ(engine->StopFlag(), 0);
    }
    // A read the chip refuses leaves its entry 0; the reads go on.
    trims(0);
    // Raised beforehand so that the 0 checked below has to come from ReadCi.
    engine->SetStopFlag(1);
    board->faults().add(sim::Fault::error(sim::board_error::kI2cReadNack, 0x21));
    SCapOps(*engine).ReadCi(0, 1);
    // Entry 0 held 200 from the last row, so a refused read overwrites the old value with 0 and
    // does not keep it.
    EXPECT_EQ(Ci()[0], 0);
    EXPECT_EQ(Ci()[1], 2);
    EXPECT_EQ(engine->StopFlag(), 0) << "the reads resume the acquisition";
}

// Entry 2 lives at 0x35 + 2 = 0x37 on variant 0 and at 0x11 + 2 = 0x13 on variant 1; a row's
// untouched register is the other variant's place. The text has to be limited before it is
// narrowed to a byte: cut to eight bits, 300 would become 44 and -1 would become 255.
TEST_F(SCapOpsTest, AnEditedCiIsLimitedKeptAndWrittenWhereTheVariantKeepsIt) {
    const struct {
        const char* name;
        int variant;
        const char* text;
        std::uint8_t value;
        int reg;
        int untouched;
    } cases[] = {
        {"KR4x01: \"300\" becomes 255 in 0x35 + 2", 0, "300", 255, 0x37, 0x13},
        {"KR4x01: \"-1\" becomes 0, never 255", 0, "-1", 0, 0x37, 0x13},
        {"KR4x04: the trim register 0x11 + 2, not the channel-number table", 1, "300", 255, 0x13, 0x37},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Variant(k.variant);
        const std::uint8_t before = Reg(k.untouched);
        // The flag starts at 1 because a write that resumed the acquisition, as ReadCi does, would
        // otherwise go unnoticed.
        engine->SetStopFlag(1);
        clock.clearDelays();
        EXPECT_EQ(SCapOps(*engine).WriteCi(k.variant, 2, k.text), 0);
        EXPECT_EQ(Ci()[2], k.value);
        EXPECT_EQ(Reg(k.reg), k.value);
        EXPECT_EQ(Reg(k.untouched), before);
        EXPECT_EQ(clock.totalDelayedMs(), 500);
        EXPECT_EQ(engine->StopFlag(), 1) << "the stop flag as it was";
    }
}

TEST_F(SCapOpsTest, TheCfFactorIsTakenOnlyFrom1To15AndABadOneStopsTheRefresh) {
    const struct {
        int variant;
        std::uint8_t value;
        bool taken;
    } cases[] = {{0, 15, true}, {0, 4, true}, {0, 0, false}, {0, 16, false}, {1, 9, true}, {1, 0, false}};
    for (const auto& k : cases) {
        // The braces widen the byte to int; streamed as a uint8_t, 15 would come out as a control
        // character.
        SCOPED_TRACE(::testing::Message() << "variant " << k.variant << ", CF " << int{k.value});
        Variant(k.variant);
        // No row offers a CF of 2, so finding 2 afterwards shows that a refused value left the old
        // factor in place.
        engine->WithState([](RawDataState& s) { s.scap.cfFactor = 2; });
        chip->setSelfCapRegister(k.variant == 1 ? 0x5A : 0x11, k.value);
        engine->RefreshBase();
        EXPECT_EQ(State(&RawDataState::baseRefresh), k.taken);
        EXPECT_EQ(State(&RawDataState::scap).cfFactor, k.taken ? k.value : 2);
        // A taken CF leaves baseRefresh set, and a refused row after it would then read true.
        engine->WithState([](RawDataState& s) { s.baseRefresh = false; });
    }
}

TEST_F(SCapOpsTest, GetFwConfigTakesWhatTheListsHave) {
    SCapChannelNumbers numbers{};
    numbers.fill(0xFF);
    // A chip as it leaves the factory: every setting listable.
    SCapOps::FwConfig read = SCapOps(*engine).GetFwConfig(0, 10, 3, numbers);
    EXPECT_EQ(read[SCapField::Channels], sim::kSelfCapDefaultChannels);
    EXPECT_EQ(read[SCapField::Cf], sim::kSelfCapDefaultCf);
    // K1, K2 and Vdd5 come back as list indexes, not register values: K1 0 on KR4x01 is the entry
    // "21".
    EXPECT_EQ(read[SCapField::K1], 0);
    EXPECT_EQ(read[SCapField::K2], 1);
    EXPECT_EQ(read[SCapField::Vdd5], 7);
    EXPECT_EQ(read[SCapField::Keys], std::nullopt) << "KR4x01 keeps no key count";
    EXPECT_FALSE(read.unlistable);
    EXPECT_EQ(engine->StopFlag(), 0);

    // Values a list has no entry for are not taken; the channel numbers are read for the counts.
    chip->setSelfCapRegister(0xAB, 5);
    // 0x59 + 20 holds the channel number with index 20, past the 10 + 3 = 13 numbers that the
    // counts passed in would cover. Getting 33 back shows that the read went by the 21 channels
    // just found in 0x0A.
    chip->setSelfCapRegister(0x59 + 20, 33);
    chip->setSelfCapRegister(0x0A, 21);
    read = SCapOps(*engine).GetFwConfig(0, 10, 3, numbers);
    EXPECT_EQ(read[SCapField::K1], std::nullopt);
    EXPECT_TRUE(read.unlistable);
    EXPECT_EQ(read.numbers[20], 33) << "21 channels, then the keys' numbers";

    // KR4x04: 40 channels and 30 keys are more than 64 together: neither is taken.
    Variant(1);
    // 40 + 30 = 70 drops both counts, though 40 alone would fit. The 24 keys set below make
    // exactly 64, the largest sum taken.
    chip->setSelfCapRegister(0x0A, 40);
    chip->setSelfCapRegister(0x0B, 30);
    read = SCapOps(*engine).GetFwConfig(1, 18, 0, numbers);
    EXPECT_EQ(read[SCapField::Channels], std::nullopt);
    EXPECT_EQ(read[SCapField::Keys], std::nullopt);
    EXPECT_TRUE(read.unlistable);
    chip->setSelfCapRegister(0x0B, 24);
    read = SCapOps(*engine).GetFwConfig(1, 18, 0, numbers);
    EXPECT_EQ(read[SCapField::Channels], 40);
    EXPECT_EQ(read[SCapField::Keys], 24);
    EXPECT_EQ(read[SCapField::K1], 0) << "KR4x04's K1 starts at 7";
}

// A board that stops answering ends each run of self-capacitance accesses at the first access whose
// reply never came: one reply waited for, nothing sent after it, and the message says how far the
// run came.
TEST_F(SCapOpsTest, ABoardThatStopsAnsweringEndsEachRunAtItsFirstSilentAccess) {
    const struct {
        const char* name;
        // ReadCi and ApplySetting return the message itself, while GetFwConfig puts it in linkDown
        // of its result; the lambdas bring the three to one string.
        std::function<std::string(SCapOps&)> run;
        std::string text;
    } cases[] = {
        {"Get CI, 127 reads", [](SCapOps& o) { return o.ReadCi(0, 0); },
         "Get CI stopped: Wait Response Timeout! The link stopped answering after 2 of 127 accesses went "
         "through; nothing more was sent."},
        {"Get FW Config, the settings and 13 channel numbers",
         [](SCapOps& o) { return o.GetFwConfig(0, 10, 3, SCapChannelNumbers{}).linkDown; },
         "Get FW Config stopped: Wait Response Timeout! The link stopped answering after 2 of 28 "
         "accesses went through; nothing more was sent."},
        {"\"Cf:\" with 18 channels, 9 writes",
         [](SCapOps& o) { return o.ApplySetting(0, SCapSetting::Cf, 5, 18); },
         "Write settings stopped: Wait Response Timeout! The link stopped answering after 2 of 9 "
         "accesses went through; nothing more was sent."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each row needs a new board, because the fault added below would still silence the chip
        // in the next row.
        TearDown();
        SetUp();
        sim::Fault silent = sim::Fault::drop(0x21, -1);
        // Two accesses pass and the replies stop from the third on, hence "2 of" in the messages.
        // The 28 accesses of "Get FW Config" are 13 channel numbers and 15 others.
        silent.skip = 2;
        board->faults().add(silent);
        // Cleared after SetUp, so that its own traffic stays out of the counts. The 3 frames are
        // the two answered and the silent one.
        board->clearLog();
        chip->clearFrames();
        SCapOps ops(*engine);
        EXPECT_EQ(k.run(ops), k.text);
        EXPECT_EQ(board->log().count(sim::LogEntry::Kind::Withheld), 1u) << "one reply waited for";
        EXPECT_EQ(chip->frames().size(), 3u) << "nothing after the access that got no reply";
        EXPECT_EQ(engine->StopFlag(), 0);
    }
}

TEST_F(SCapOpsTest, ASelfCapacitanceChipAnswersTheFrameReadAndTheRecordFileGetsItsLines) {
    engine->WithState([](RawDataState& s) {
        s.scap.channels = 3;
        s.scap.keys = 1;
    });
    chip->setSelfCapValues({8001, 8002, 8003, 9004});
    const auto path = std::filesystem::temp_directory_path() / "tactilab_scap_record_test.txt";
    // A file left behind by a run that failed halfway would upset the exists() check below.
    std::filesystem::remove(path);
    SCapRecorder recorder(*engine);
    ASSERT_TRUE(recorder.Open(path.string()));
    Run();
    EXPECT_EQ(Fire(), 1);
    const SCapValues raw = State(&RawDataState::scapRaw);
    EXPECT_EQ((std::vector<int>{raw[0], raw[1], raw[2], raw[3], raw[4]}),
              (std::vector<int>{8001, 8002, 8003, 9004, 0}));
    // Other figures than in the first frame, so that a repeated or lost frame shows in the
    // comparison.
    chip->setSelfCapValues({7, 8, 9, 10});
    Fire();
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file takes its name when recording stops";
    ASSERT_TRUE(recorder.Close());
    // Fired before the file is compared, so that a line added after Close would show as a
    // difference.
    Fire();  // no longer recorded
    EXPECT_EQ(Contents(path), Contents(std::filesystem::path(RAWDATA_FIXTURES) / "scap_record.txt"));
    std::filesystem::remove(path);

    EXPECT_FALSE(recorder.Open(std::string(256, 'a'))) << "a path longer than 255 characters";
    EXPECT_FALSE(
        recorder.Open((std::filesystem::temp_directory_path() / "no-such-folder" / "x.txt").string()));
    EXPECT_FALSE(recorder.IsOpen());
}

// The plain register-map protocol reads the frame as its self-capacitance block.
TEST_F(SCapOpsTest, OnThePlainProtocolTheFrameComesFromTheSelfCapacitanceBlock) {
    board->detachAll();
    auto plain = std::make_shared<sim::PlainChip>(nullptr);
    board->attachI2c(0x70, plain);
    plain->setSelfCapValues({8101, 8102, 8103, 8104, 8105});
    // Shares the device handle that comm already holds. It has to be declared before plainEngine,
    // whose lambda hands out its address: locals are destroyed in reverse order, so the engine
    // goes first.
    CComm_Qindo qindo;
    qindo.m_hDevice = comm.m_hDevice;
    ASSERT_EQ(qindo.SetInterface(0), 0);
    g_LinkConf.nProtocol = 1;
    RawDataEngine plainEngine([&] { return &qindo; }, std::make_unique<platform::ManualTimer>());
    plainEngine.WithState([](RawDataState& s) {
        s.scap.channels = 4;
        s.scap.keys = 1;
    });
    ASSERT_TRUE(plainEngine.StartTicking());
    // The timer procedure is called by hand in place of a tick, so one call has to bring the whole
    // frame.
    plainEngine.RawDataTimerProc();
    const SCapValues raw = plainEngine.WithState([](const RawDataState& s) { return s.scapRaw; });
    // 4 channels and 1 key make five values; the entry after them stays 0.
    EXPECT_EQ((std::vector<int>{raw[0], raw[1], raw[2], raw[3], raw[4], raw[5]}),
              (std::vector<int>{8101, 8102, 8103, 8104, 8105, 0}));
    plainEngine.StopTicking();
}

}  // namespace
}  // namespace rawtest
