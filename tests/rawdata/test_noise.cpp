// The noise test as the engine's noise hook, against a framed chip on the simulated board and the
// virtual clock: the collection over N ticks and the result in the tick after, the frame count,
// what a start does and refuses, and what ends a test without a result.

#include "CaseName.h"
#include "EngineTestSupport.h"

#include "rawdata/noise/NoiseResultFile.h"
#include "rawdata/noise/NoiseTest.h"

#include <functional>
#include <string>

namespace rawtest {
namespace {

// The count is read as a leading integer: blanks and a plus sign before it are accepted and text
// after it is dropped, so " 17x" gives 17. No digits, zero and negative numbers all fall back to
// 8. 5000 is still kept as typed, and the eleven-digit row, too large for a 32-bit int, must end
// at the bound instead of wrapping.
TEST(NoiseFrameCount, ReadsTheTypedCountWithEightForNothingPositiveAndABound) {
    const struct {
        const char* text;
        int frames;
    } rows[] = {
        {"2", 2},
        {"200", 200},
        {"0", 8},
        {"abc", 8},
        {"", 8},
        {"-5", 8},
        {" 17x", 17},
        {"+30", 30},
        {"5000", 5000},
        {"5001", kMaxNoiseFrames},
        {"99999999999", kMaxNoiseFrames},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NoiseFrameCount(row.text), row.frames) << '"' << row.text << '"';
    }
}

TEST(NoiseSampleCount, ASizeBeyondTheAddressSpaceIsRefused) {
    EXPECT_EQ(NoiseTest::SampleCount(200, 6400), 200u * 6400u);
    EXPECT_EQ(NoiseTest::SampleCount(kMaxNoiseFrames, 80 * 80), std::size_t{kMaxNoiseFrames} * 6400u);
    // The limit is on bytes, not samples: 2 * (SIZE_MAX / 4) still fits a size_t, but at four
    // bytes for each std::int32_t sample the buffer would not.
    EXPECT_FALSE(NoiseTest::SampleCount(2, SIZE_MAX / 4));
    // Zero frames yield no count either, so a caller cannot go on to ask for an empty buffer.
    EXPECT_FALSE(NoiseTest::SampleCount(0, 12));
}

// The members are public because the stories are lambdas outside the class and reach them through
// a reference to the fixture.
class NoiseEngineTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        // The empty allocator leaves NoiseTest to get its own buffer; only the story about missing
        // memory passes one in. The base SetUp has to come first, as the hook is set on its
        // engine.
        InstallNoise({});
    }

    // The fixture and the engine must hold the same object: StartNoise calls it directly, while
    // the ticks reach it as the engine's hook. A second call replaces both, which a story does
    // before it starts the engine.
    void InstallNoise(NoiseTest::SampleAllocator allocate) {
        noise = std::make_shared<NoiseTest>(std::move(allocate));
        engine->SetNoiseHook(noise);
    }

    // Start takes no frame count of its own, so the count goes into the state first. It is written
    // even when Start then refuses, so a refused call still changes noiseFrameCount.
    NoiseStart StartNoise(int frames) {
        engine->WithState([frames](RawDataState& s) { s.noiseFrameCount = frames; });
        return noise->Start(*engine);
    }

    float Noise(int t, int r) const {
        return engine->WithState([&](const RawDataState& s) { return s.noise[t][r]; });
    }

    // The three summary figures as the result file writes them.
    std::string Summary() const {
        // One WithState call reads all three, in the order maximum, average, minimum.
        return engine->WithState([](const RawDataState& s) {
            return FixedTwo(s.noiseMax) + " " + FixedTwo(s.noiseAvg) + " " + FixedTwo(s.noiseMin);
        });
    }

    std::shared_ptr<NoiseTest> noise;
};

// The name becomes the test's name through CaseName, so two stories must not reduce to the same
// one.
struct NoiseStory {
    const char* name;
    std::function<void(NoiseEngineTest&)> run;
};

class NoiseStories : public NoiseEngineTest, public ::testing::WithParamInterface<NoiseStory> {};

TEST_P(NoiseStories, Run) {
    // A failed ASSERT inside a story returns from its lambda only, so nothing that relies on the
    // story's success may follow this call.
    GetParam().run(*this);
}

const NoiseStory kNoiseStories[] = {
    {"N = 2 with a node reading 100 then 104: its noise 2.00, the rest 0.00",
     [](NoiseEngineTest& t) {
         // Two frames are collected and the third is left for the result tick. If that tick added
         // the 555 as a sample, no node would come out at 0.00.
         t.chip->queueRawFrames(
             {EngineTest::Frame(100), EngineTest::Frame(100, {{1, 1, 104}}), EngineTest::Frame(555)});
         t.Run();
         ASSERT_EQ(t.StartNoise(2), NoiseStart::Started);
         EXPECT_EQ(t.State(&RawDataState::headerSelection), 1) << "the header switched to Noise";
         EXPECT_TRUE(t.State(&RawDataState::noiseRunning));
         EXPECT_EQ(t.State(&RawDataState::statusText), "Noise Testing...");
         // The fields are visibility, total and position: the total stays 2 while the position
         // goes from 0 to 2 with the frames.
         EXPECT_EQ(t.State(&RawDataState::progress), (ProgressState{true, 2, 0}));
         EXPECT_EQ(t.Fire(2), 2);
         EXPECT_EQ(t.State(&RawDataState::progress), (ProgressState{true, 2, 2}));
         EXPECT_FLOAT_EQ(t.Noise(1, 1), 204.0f) << "while collecting the matrix holds the sums";
         EXPECT_TRUE(t.State(&RawDataState::noiseRunning)) << "the result comes in the tick after";
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_FALSE(t.State(&RawDataState::noiseRunning));
         EXPECT_TRUE(t.State(&RawDataState::noiseDone));
         EXPECT_FLOAT_EQ(t.Noise(1, 1), 2.0f) << "mean 102, sqrt((4 + 4) / 2)";
         EXPECT_FLOAT_EQ(t.Noise(0, 0), 0.0f);
         // One node of 2.00 among twelve gives 2 / 12 = 0.1667, written as 0.17.
         EXPECT_EQ(t.Summary(), "2.00 0.17 0.00") << "the average over 4 x 3 nodes";
         EXPECT_EQ(t.State(&RawDataState::noiseFrameIndex), 0);
         EXPECT_FALSE(t.State(&RawDataState::progress).visible);
         EXPECT_EQ(t.State(&RawDataState::statusText), "");
     }},
    {"a panel reading constant values: 0.00 everywhere",
     [](NoiseEngineTest& t) {
         t.Run();
         t.chip->setRawFrame(EngineTest::Frame(8123));
         ASSERT_EQ(t.StartNoise(5), NoiseStart::Started);
         // Five ticks collect and the sixth computes. Equal samples leave every deviation from the
         // mean at zero, whatever the level.
         EXPECT_EQ(t.Fire(6), 6);
         EXPECT_TRUE(t.State(&RawDataState::noiseDone));
         EXPECT_EQ(t.Summary(), "0.00 0.00 0.00");
         EXPECT_FLOAT_EQ(t.Noise(3, 2), 0.0f);
     }},
    {"frame count 8 takes 8 ticks to collect and a 9th for the result",
     [](NoiseEngineTest& t) {
         t.Run();
         ASSERT_EQ(t.StartNoise(NoiseFrameCount("abc")), NoiseStart::Started);
         EXPECT_EQ(t.Fire(8), 8);
         EXPECT_TRUE(t.State(&RawDataState::noiseRunning));
         // The index has reached the frame count while the test still counts as running; it goes
         // back to 0 only with the result.
         EXPECT_EQ(t.State(&RawDataState::noiseFrameIndex), 8);
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_FALSE(t.State(&RawDataState::noiseRunning));
         EXPECT_TRUE(t.State(&RawDataState::noiseDone));
     }},
    {"a start while a test runs is ignored and the test goes on with its own frame count",
     [](NoiseEngineTest& t) {
         t.Run();
         ASSERT_EQ(t.StartNoise(3), NoiseStart::Started);
         EXPECT_EQ(t.Fire(2), 2);
         // StartNoise has by now put 50 into the state. The test still ends two ticks later, one
         // for the third frame and one for the result, so it must work from the count taken at its
         // start.
         EXPECT_EQ(t.StartNoise(50), NoiseStart::AlreadyRunning);
         EXPECT_EQ(t.State(&RawDataState::noiseFrameIndex), 2) << "not started again";
         EXPECT_EQ(t.Fire(2), 2);
         EXPECT_TRUE(t.State(&RawDataState::noiseDone)) << "finished after its own 3 frames";
     }},
    {"nothing happens while a base refresh runs; the steps wait for it",
     [](NoiseEngineTest& t) {
         t.Run();
         t.engine->RefreshBase();
         EXPECT_EQ(t.StartNoise(2), NoiseStart::RefreshRunning);
         EXPECT_FALSE(t.State(&RawDataState::noiseRunning));
         EXPECT_EQ(t.State(&RawDataState::headerSelection), 0);
         // The refresh takes nine ticks. Once it is over the same start is accepted, so the
         // refusal left nothing behind.
         EXPECT_EQ(t.Fire(9), 9);
         ASSERT_EQ(t.StartNoise(2), NoiseStart::Started);
         t.engine->RefreshBase();
         EXPECT_EQ(t.Fire(8), 8);
         EXPECT_EQ(t.State(&RawDataState::noiseFrameIndex), 0) << "no step while the refresh runs";
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.State(&RawDataState::noiseFrameIndex), 1) << "the tick that ends the refresh steps";
         EXPECT_FALSE(t.State(&RawDataState::noiseDone));
         // One tick for the second frame and one for the result.
         EXPECT_EQ(t.Fire(2), 2);
         EXPECT_TRUE(t.State(&RawDataState::noiseDone));
     }},
    {"a buffer that cannot be had starts nothing",
     [](NoiseEngineTest& t) {
         // A null buffer stands for a failed allocation. Start has to find this out before it
         // touches the state, since header, status text and progress are all expected unchanged.
         t.InstallNoise([](std::size_t) { return std::unique_ptr<std::int32_t[]>(); });
         t.Run();
         EXPECT_EQ(t.StartNoise(200), NoiseStart::NoMemory);
         EXPECT_FALSE(t.State(&RawDataState::noiseRunning));
         EXPECT_EQ(t.State(&RawDataState::headerSelection), 0);
         EXPECT_EQ(t.State(&RawDataState::statusText), "");
         EXPECT_FALSE(t.State(&RawDataState::progress).visible);
     }},
    {"a change of the channel counts ends the test without a result",
     [](NoiseEngineTest& t) {
         t.Run();
         ASSERT_EQ(t.StartNoise(4), NoiseStart::Started);
         EXPECT_EQ(t.Fire(2), 2);
         // The counts change under a running test whose samples were taken for the old size. The
         // next tick must notice this and drop the sums already in the matrix.
         g_PanelConf.nRxNum = EngineTest::kRx - 1;
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_FALSE(t.State(&RawDataState::noiseRunning));
         EXPECT_FALSE(t.State(&RawDataState::noiseDone));
         EXPECT_FLOAT_EQ(t.Noise(0, 0), 0.0f);
         EXPECT_FALSE(t.State(&RawDataState::progress).visible);
         EXPECT_EQ(t.State(&RawDataState::statusText), "");
         // Five ticks are more than the three the test still needed, so a result that was merely
         // delayed would show here.
         EXPECT_EQ(t.Fire(5), 5);
         EXPECT_FALSE(t.State(&RawDataState::noiseDone));
     }},
    {"a change of the chip class ends the test without a result",
     [](NoiseEngineTest& t) {
         t.Run();
         ASSERT_EQ(t.StartNoise(4), NoiseStart::Started);
         EXPECT_EQ(t.Fire(), 1);
         // The channel counts stay the same here, so the class must be checked for itself.
         g_ChipClass = 2;
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_FALSE(t.State(&RawDataState::noiseRunning));
         EXPECT_FALSE(t.State(&RawDataState::noiseDone));
     }},
    {"deactivation ends the test without a result; the next start runs whole",
     [](NoiseEngineTest& t) {
         t.Run();
         ASSERT_EQ(t.StartNoise(3), NoiseStart::Started);
         EXPECT_EQ(t.Fire(2), 2);
         t.engine->Deactivate();
         // No tick is fired in between: Deactivate itself ends the test and clears the sums and
         // the status text.
         EXPECT_FALSE(t.State(&RawDataState::noiseRunning));
         EXPECT_FALSE(t.State(&RawDataState::noiseDone));
         EXPECT_FLOAT_EQ(t.Noise(1, 1), 0.0f);
         EXPECT_EQ(t.State(&RawDataState::statusText), "") << "no stale \"Noise Testing...\"";
         t.engine->SetStopFlag(0);
         t.Run();
         ASSERT_EQ(t.StartNoise(3), NoiseStart::Started);
         EXPECT_EQ(t.Fire(4), 4);
         EXPECT_TRUE(t.State(&RawDataState::noiseDone));
     }},
    {"self-capacitance: the channels and keys, averaged over their number",
     [](NoiseEngineTest& t) {
         g_ChipClass = 1;
         t.engine->WithState([](RawDataState& s) {
             // Two channels and one key make three values, read from the start of row 0 of the
             // frame.
             s.scap.channels = 2;
             s.scap.keys = 1;
         });
         t.Run();
         ASSERT_EQ(t.StartNoise(2), NoiseStart::Started);
         t.chip->setRawFrame(EngineTest::Frame(700, {{0, 0, 500}, {0, 1, 600}}));
         EXPECT_EQ(t.Fire(), 1);
         // Value 1 reads 600 and then 606: mean 603, sqrt((9 + 9) / 2) = 3. The other two do not
         // change, so the average is 3 / 3 = 1.00.
         t.chip->setRawFrame(EngineTest::Frame(700, {{0, 0, 500}, {0, 1, 606}}));
         EXPECT_EQ(t.Fire(), 1);
         EXPECT_EQ(t.Fire(), 1);
         ASSERT_TRUE(t.State(&RawDataState::noiseDone));
         const SCapNoise n = t.State(&RawDataState::scapNoise);
         EXPECT_FLOAT_EQ(n[1], 3.0f);
         EXPECT_FLOAT_EQ(n[0], 0.0f);
         EXPECT_FLOAT_EQ(n[2], 0.0f);
         EXPECT_EQ(t.Summary(), "3.00 1.00 0.00");
         EXPECT_FLOAT_EQ(t.Noise(0, 1), 0.0f) << "the matrix is not touched";
     }},
};

// GoogleTest allows only letters, digits and underscores in a parameter's name, so the sentences
// go through CaseName.
INSTANTIATE_TEST_SUITE_P(Noise, NoiseStories, ::testing::ValuesIn(kNoiseStories),
                         [](const auto& story) { return CaseName(story.param.name); });

TEST_F(NoiseEngineTest, BeforeAnyTestTheResultIsZeros) {
    const NoiseResult r =
        engine->WithState([](const RawDataState& s) { return NoiseResultOf(s, false, 2, 2); });
    // Rows and columns are numbered from 1, each line ends in a comma and CR LF, and the column
    // header opens with a tab even in the CSV form.
    EXPECT_EQ(FormatNoiseResult(r, NoiseFileForm::Csv),
              "NoiseMax:,0.00, NoiseAvr:,0.00, NoiseMin:,0.00,\r\n"
              "\t,1,2,\r\n"
              "1,0.00,0.00,\r\n"
              "2,0.00,0.00,\r\n");
}

}  // namespace
}  // namespace rawtest
