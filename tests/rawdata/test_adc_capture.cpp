// The ADC data capture without its dialog: the files' names and pieces, a whole capture from the
// default simulated board against golden files, its failures, its hold on the link, and the stop
// of its worker between two page reads, on the virtual clock.

#include "AdcTestSupport.h"

#include "FileSizeLimit.h"
#include "core/LinkGate.h"
#include "platform/AtomicFile.h"
#include "rawdata/adc/AdcCaptureWorker.h"
#include "rawdata/adc/AdcFileNames.h"
#include "rawdata/adc/AdcText.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace adctest {
namespace {

using namespace rawdata;
namespace fs = std::filesystem;

constexpr int kSetPages = 8 * 32 * 8;

TEST(AdcFileNames, EachCycleHasItsOwnDecodedAndRawFileAndTheChosenNameStays) {
    struct Case {
        const char* chosen;
        int cycles;
        int cycle;
        AdcFileNames names;
    };
    const Case cases[] = {
        {"/d/adc.txt", 1, 1, {"/d/adc.txt", "/d/adc_Raw.txt"}},
        {"/d/adc.txt", 0, 1, {"/d/adc.txt", "/d/adc_Raw.txt"}},
        {"/d/adc.txt", 3, 1, {"/d/adc_1.txt", "/d/adc_1_Raw.txt"}},
        {"/d/adc.txt", 3, 3, {"/d/adc_3.txt", "/d/adc_3_Raw.txt"}},
        // The real extension is replaced, whatever its length; without one the ending is appended.
        {"/d/adc.data", 1, 1, {"/d/adc.data", "/d/adc_Raw.txt"}},
        {"/d/adc", 1, 1, {"/d/adc", "/d/adc_Raw.txt"}},
        {"/d/adc", 2, 2, {"/d/adc_2.txt", "/d/adc_2_Raw.txt"}},
        {"/d.v2/adc", 1, 1, {"/d.v2/adc", "/d.v2/adc_Raw.txt"}},
        {"/d/.txt", 1, 1, {"/d/.txt", "/d/.txt_Raw.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " cycle " + std::to_string(c.cycle) + " of " +
                     std::to_string(c.cycles));
        EXPECT_EQ(AdcFileNamesFor(c.chosen, c.cycles, c.cycle), c.names);
    }
}

TEST(AdcText, HeadersAndPagesAsTheFilesHoldThem) {
    EXPECT_EQ(
        AdcFrameHeader(3),
        "\r\n//*********************************************************\r\n//\r\n//  Frame: 3\r\n//\r\n"
        "//*********************************************************");
    EXPECT_EQ(AdcSegmentHeader(8, 32),
              "\r\n\r\n//======================================== Frame: 8,  Segment: 32");
    EXPECT_EQ(AdcPageText(1, 2, 3), " Frame: 1, Segment: 2, Page: 3");

    std::array<std::int32_t, kAdcSamples> samples{};
    std::iota(samples.begin(), samples.end(), -8);  // -8 .. 247: widths 1 to 3
    const std::string decoded = AdcDecodedPage(samples);
    // The first line holds samples 0 to 3; an empty line separates 127 and 128; the page ends
    // with the line of the last sample.
    EXPECT_EQ(decoded.substr(0, 36), "\r\n -8      -7      -6      -5     \r\n");
    EXPECT_NE(decoded.find("\r\n116     117     118     119     \r\n\r\n120     "), std::string::npos);
    EXPECT_EQ(decoded.substr(decoded.size() - 34), "244     245     246     247     \r\n");
    EXPECT_EQ(std::count(decoded.begin(), decoded.end(), '\n'), 64 + 2);

    std::array<std::uint32_t, kAdcBytes> bytes{};
    std::iota(bytes.begin(), bytes.end(), 128u);
    const std::string raw = AdcRawPage(bytes);
    EXPECT_EQ(raw.substr(0, 18), "\r\n128     129     ");
    EXPECT_EQ(raw.substr(raw.size() - 20), "\r\n254     255     \r\n");
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 64 + 1);
}

// A whole set from the default board: frame 1 of both files byte for byte as the golden files,
// every page in order, the chosen frequency's mode frame, and 2048 waits of 5 ms.
TEST_F(AdcTest, AWholeSetFromTheDefaultBoardMatchesTheGoldenFiles) {
    const AdcCaptureOutcome outcome = Capture("adc.txt", 1, 3);  // "90"
    ASSERT_EQ(outcome, (AdcCaptureOutcome{AdcCaptureEnd::Succeeded, 0}));

    const std::string decoded = ReadFile(dir / "adc.txt");
    const std::string raw = ReadFile(dir / "adc_Raw.txt");
    const std::string frame2 = AdcFrameHeader(2);
    ASSERT_NE(decoded.find(frame2), std::string::npos);
    EXPECT_TRUE(SameText(decoded.substr(0, decoded.find(frame2)), Fixture("adc_frame1.txt")));
    EXPECT_TRUE(SameText(raw.substr(0, raw.find(frame2)), Fixture("adc_frame1_Raw.txt")));
    // Every frame and segment once, in order; the files end with the last page.
    std::size_t at = 0;
    for (int f = 1; f <= 8; ++f) {
        for (int s = 1; s <= 32; ++s) {
            at = decoded.find(AdcSegmentHeader(f, s), at);
            ASSERT_NE(at, std::string::npos) << "frame " << f << " segment " << s;
        }
    }
    // Every frame as long as the first (one-digit frame numbers).
    EXPECT_EQ(decoded.size(), 8 * Fixture("adc_frame1.txt").size());
    EXPECT_EQ(raw.size(), 8 * Fixture("adc_frame1_Raw.txt").size());

    EXPECT_EQ(ModeFrames(), (std::vector<Bytes>{{0x01, 0xD9}}));
    EXPECT_EQ(PageReads(), kSetPages);
    const std::vector<std::int64_t> delays = clock.delays();
    ASSERT_GE(delays.size(), static_cast<std::size_t>(kSetPages));
    EXPECT_TRUE(std::all_of(delays.end() - kSetPages, delays.end(), [](std::int64_t d) { return d == 5; }));
    EXPECT_EQ(std::count(delays.begin(), delays.end(), 5), kSetPages) << "no other wait of 5 ms";
    EXPECT_EQ(std::accumulate(delays.end() - kSetPages, delays.end(), std::int64_t{0}), 10240);

    EXPECT_EQ(reporter.Boxes(), (std::vector<AdcCaptureBox>{{"Succeed in Getting ADC Data!", false}}));
    EXPECT_EQ(reporter.LastPage(), " Frame: 8, Segment: 32, Page: 8");
    EXPECT_EQ(reporter.Pages(), kSetPages);
    const std::vector<int> positions = reporter.Positions();
    ASSERT_EQ(positions.size(), 256u);
    EXPECT_EQ(positions.front(), 1);
    EXPECT_EQ(positions[32], 33) << "32 (f - 1) + s: frame 2, segment 1";
    EXPECT_EQ(positions.back(), 256);
    EXPECT_FALSE(reporter.ProgressShown()) << "hidden after success";
}

// Three cycles, stopped in the second: the first cycle's decoded and raw files are whole sets, the
// second's hold what it read, and the chosen file is never written.
TEST_F(AdcTest, EachCycleWritesItsOwnDecodedAndRawFile) {
    std::stop_source stop;
    reporter.StopAtPage(kSetPages + 2, stop);
    EXPECT_EQ(Capture("adc.txt", 3, 0, stop.get_token()).end, AdcCaptureEnd::Stopped);
    const std::string frame1 = Fixture("adc_frame1.txt");
    const std::string raw1 = Fixture("adc_frame1_Raw.txt");
    const std::string decoded = ReadFile(dir / "adc_1.txt");
    EXPECT_TRUE(SameText(decoded.substr(0, frame1.size()), frame1));
    EXPECT_EQ(decoded.size(), 8 * frame1.size());
    EXPECT_EQ(ReadFile(dir / "adc_1_Raw.txt").size(), 8 * raw1.size());
    EXPECT_TRUE(SameText(ReadFile(dir / "adc_2.txt"), FirstPages(2)));
    EXPECT_TRUE(SameText(ReadFile(dir / "adc_2_Raw.txt"), FirstRawPages(2)));
    for (const char* name : {"adc.txt", "adc_Raw.txt", "adc_3.txt", "adc_3_Raw.txt"}) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    EXPECT_TRUE(reporter.Boxes().empty());
}

// A page out of place ends the capture with its message naming both triples and result 8; what
// was read before it stays in the files.
TEST_F(AdcTest, APageOutOfPlaceEndsTheCaptureWithTheMismatchAndKeepsWhatWasWritten) {
    chip->scriptAdc([](sim::AdcPages& pages) { pages.jumpAt(1, 1, 2, 1); });
    EXPECT_EQ(Capture("adc.txt"), (AdcCaptureOutcome{AdcCaptureEnd::Failed, 8}));
    EXPECT_EQ(
        reporter.Boxes(),
        (std::vector<AdcCaptureBox>{
            {"The returned value of ADC data is ERROR!\r\n\r\nThe Required value:\tFrame: 1, Segment: 1, "
             "Page: 2\r\nThe returned value:\tFrame: 1, Segment: 2, Page: 1",
             false}}));
    // The frame and segment headers and page 1: the golden files up to the second page.
    EXPECT_TRUE(SameText(ReadFile(dir / "adc.txt"), FirstPages(1)));
    EXPECT_TRUE(SameText(ReadFile(dir / "adc_Raw.txt"), FirstRawPages(1)));
    EXPECT_EQ(reporter.LastPage(), " Frame: 1, Segment: 1, Page: 1");
    EXPECT_TRUE(reporter.ProgressShown()) << "left as it was";
}

// Each failure shows its one message and ends the capture at once.
TEST_F(AdcTest, EachFailureShowsItsMessageAndEndsTheCapture) {
    struct Case {
        const char* name;
        std::function<void(AdcTest&)> arrange;
        const char* file;
        AdcCaptureBox box;
        int pagesRead;
        // The file a "Create file failed!" names on its second line.
        const char* named = nullptr;
    };
    const Case cases[] = {
        {"a read that fails at page 6",
         [](AdcTest& t) { t.chip->scriptAdc([](sim::AdcPages& p) { p.failReadAt(5); }); },
         "adc.txt",
         {"Failed to Read ADC Data!", false},
         6},
        {"a chip that does not answer",
         [](AdcTest& t) { t.chip->setResponding(false); },
         "adc.txt",
         {"Failed to Enter Factory Mode!", false},
         0},
        {"SPI: the ADC mode is I2C's",
         [](AdcTest& t) { ASSERT_EQ(t.comm.SetInterface(kInterfaceSpi), 0); },
         "adc.txt",
         {"Failed to enter ADC mode!", false},
         0},
        {"no protocol object's device",
         [](AdcTest& t) { t.comm.m_hDevice = 0; },
         "adc.txt",
         {"Failed to Enter Factory Mode!", false},
         0},
        {"a folder that is not there",
         [](AdcTest&) {},
         "missing/adc.txt",
         {"Create file failed!", true},
         0,
         "missing/adc.txt"},
        {"a folder in the file's place",
         [](AdcTest& t) { fs::create_directory(t.dir / "adc.txt"); },
         "adc.txt",
         {"Create file failed!", true},
         0,
         "adc.txt"},
        {"a folder in the raw file's place",
         [](AdcTest& t) { fs::create_directory(t.dir / "adc_Raw.txt"); },
         "adc.txt",
         {"Create file failed!", true},
         0,
         "adc_Raw.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        reporter.Clear();
        c.arrange(*this);
        EXPECT_EQ(Capture(c.file).end, AdcCaptureEnd::Failed);
        AdcCaptureBox box = c.box;
        if (c.named != nullptr) {
            box.text += "\r\n" + (dir / c.named).string();
        }
        EXPECT_EQ(reporter.Boxes(), std::vector<AdcCaptureBox>{box});
        EXPECT_EQ(PageReads(), c.pagesRead);
    }
}

// A cycle's two files take their places together or not at all: when the disk fills up, or one of
// them cannot be put in place, the pair of the capture before stays as it was, and the message
// names the file.
TEST_F(AdcTest, AFileThatCannotBeWrittenWholeLeavesTheEarlierPairOfTheCycleAsItWas) {
    struct Case {
        const char* name;
        int cycles;
        // Makes the capture's files fail; undone by the test.
        std::function<void(AdcTest&)> fault;
        const char* named;
        // The files afterwards (relative to the folder), with what they hold: "old" the content
        // before, "new" a whole set of this capture.
        std::vector<std::pair<const char*, const char*>> files;
    };
    const Case cases[] = {
        {"the disk fills while the files are written",
         1,
         {},  // the file size limit below
         "adc.txt",
         {{"adc.txt", "old"}, {"adc_Raw.txt", "old"}}},
        {"the raw file cannot take its place after the decoded one did",
         1,
         [](AdcTest& t) { platform::test_hooks::failRenameOnto(t.dir / "adc_Raw.txt", ENOSPC); },
         "adc_Raw.txt",
         {{"adc.txt", "old"}, {"adc_Raw.txt", "old"}}},
        {"the decoded file cannot take its place",
         1,
         [](AdcTest& t) { platform::test_hooks::failRenameOnto(t.dir / "adc.txt", ENOSPC); },
         "adc.txt",
         {{"adc.txt", "old"}, {"adc_Raw.txt", "old"}}},
        {"the second cycle's raw file cannot take its place",
         2,
         [](AdcTest& t) { platform::test_hooks::failRenameOnto(t.dir / "adc_2_Raw.txt", ENOSPC); },
         "adc_2_Raw.txt",
         {{"adc_1.txt", "new"}, {"adc_1_Raw.txt", "new"}, {"adc_2.txt", "old"}, {"adc_2_Raw.txt", "old"}}},
    };
    const std::size_t setBytes = 8 * Fixture("adc_frame1.txt").size();
    const std::size_t rawSetBytes = 8 * Fixture("adc_frame1_Raw.txt").size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        reporter.Clear();
        for (const auto& [name, content] : c.files) {
            if (std::string_view(content) == "old") {
                std::ofstream(dir / name, std::ios::binary) << "old " << name;
            }
        }
        AdcCaptureOutcome outcome;
        if (c.fault) {
            c.fault(*this);
            outcome = Capture("adc.txt", c.cycles);
            platform::test_hooks::failRenameOnto({}, 0);
        } else {
            // 64 KiB: a few pages into the first segment.
            const testsupport::FileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.ok());
            outcome = Capture("adc.txt", c.cycles);
        }
        EXPECT_EQ(outcome, (AdcCaptureOutcome{AdcCaptureEnd::Failed, 0}));
        EXPECT_EQ(reporter.Boxes(),
                  (std::vector<AdcCaptureBox>{{"Create file failed!\r\n" + (dir / c.named).string(), true}}));
        std::vector<std::string> expectedNames;
        for (const auto& [name, content] : c.files) {
            expectedNames.emplace_back(name);
            const std::string now = ReadFile(dir / name);
            if (std::string_view(content) == "old") {
                EXPECT_EQ(now, std::string("old ") + name) << name;
            } else {
                const bool raw = std::string_view(name).find("_Raw") != std::string_view::npos;
                EXPECT_EQ(now.size(), raw ? rawSetBytes : setBytes) << name;
            }
        }
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(names, expectedNames) << "no temporary file or backup left behind";
    }
}

// ---- The worker: restart and close stop it between two page reads -------------------------------

class AdcWorkerTest : public AdcTest {
protected:
    // Moves the held clock on until the capture has read `pages` pages; it then waits before the next.
    bool ReadPages(int pages) {
        return testsupport::waitFor(
            [&] {
                clock.advanceMs(1);
                return reporter.Pages() >= pages;
            },
            std::chrono::seconds(10));
    }
    AdcCaptureRequest Request(const char* name, int cycles = 1) const {
        return {(dir / name).string(), cycles, 0};
    }
};

TEST_F(AdcWorkerTest, ACaptureHoldsTheLinkAndACloseStopsItBetweenTwoPageReads) {
    clock.setAutoAdvance(false);
    AdcCaptureWorker worker([this] { return &comm; }, reporter);
    worker.Start(Request("adc.txt"));
    ASSERT_TRUE(ReadPages(3));
    EXPECT_TRUE(TheLinkGate().HeldElsewhere());
    EXPECT_FALSE(TheLinkGate().Take(std::chrono::milliseconds(0))) << "no other thread's access";

    worker.Stop();
    EXPECT_EQ(worker.LastOutcome(), (AdcCaptureOutcome{AdcCaptureEnd::Stopped, 0}));
    EXPECT_FALSE(TheLinkGate().HeldElsewhere());
    EXPECT_TRUE(reporter.Boxes().empty());
    // Every page the chip gave was written: none was cut off in its transfer.
    const int pages = reporter.Pages();
    EXPECT_LT(pages, 8);
    EXPECT_EQ(PageReads(), pages);
    EXPECT_TRUE(SameText(ReadFile(dir / "adc.txt"), FirstPages(pages)));
}

// "Start" again: the running capture ends between two page reads, keeping what it read; the new
// one starts a new scan and its own files from the first page.
TEST_F(AdcWorkerTest, ARestartStopsTheRunningCaptureAndStartsAnew) {
    clock.setAutoAdvance(false);
    AdcCaptureWorker worker([this] { return &comm; }, reporter);
    worker.Start(Request("adc.txt", 3));
    ASSERT_TRUE(ReadPages(2));
    worker.Start(Request("other.txt"));
    const int first = reporter.Pages();
    ASSERT_TRUE(ReadPages(first + 3));
    worker.Stop();
    const int second = reporter.Pages() - first;
    EXPECT_EQ(PageReads(), first + second) << "no page read was cut off";
    EXPECT_TRUE(SameText(ReadFile(dir / "adc_1.txt"), FirstPages(first)));
    EXPECT_TRUE(SameText(ReadFile(dir / "other.txt"), FirstPages(second)));
    EXPECT_TRUE(SameText(ReadFile(dir / "other_Raw.txt"), FirstRawPages(second)));
    EXPECT_FALSE(fs::exists(dir / "adc_2.txt"));
    EXPECT_EQ(chip->scansStarted(), 2);
    EXPECT_TRUE(reporter.Boxes().empty());
}

// The link changes under the capture (a board reopen): the capture ends with the reason.
TEST_F(AdcWorkerTest, ALinkChangeEndsTheCaptureWithItsReason) {
    clock.setAutoAdvance(false);
    AdcCaptureWorker worker([this] { return &comm; }, reporter);
    worker.Start(Request("adc.txt"));
    ASSERT_TRUE(ReadPages(2));
    {
        const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::BoardReopened);
        EXPECT_TRUE(change);
    }
    ASSERT_TRUE(
        testsupport::waitFor([&] { return worker.LastOutcome().has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(worker.LastOutcome(), (AdcCaptureOutcome{AdcCaptureEnd::Failed, 0}));
    EXPECT_EQ(reporter.Boxes(),
              (std::vector<AdcCaptureBox>{{LinkLostText(LinkLostReason::BoardReopened), true}}));
    EXPECT_TRUE(SameText(ReadFile(dir / "adc.txt"), FirstPages(reporter.Pages())));
}

// ---- Back to raw data when the dialog closes ----------------------------------------------------

TEST_F(AdcTest, LeavingTheAdcModeWritesItsFrameOnlyOnI2cWithADevice) {
    struct Case {
        const char* name;
        std::function<void(AdcTest&)> arrange;
        bool sent;
    };
    const Case cases[] = {
        {"I2C with a device", [](AdcTest&) {}, true},
        {"SPI", [](AdcTest& t) { ASSERT_EQ(t.comm.SetInterface(kInterfaceSpi), 0); }, false},
        {"no device", [](AdcTest& t) { t.comm.m_hDevice = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        chip->setMode(sim::FramedChip::Mode::Factory);  // as the acquisition leaves it
        c.arrange(*this);
        chip->clearFrames();
        const CommStatus st = LeaveAdcMode(&comm);
        EXPECT_EQ(st == 0, c.sent);
        const std::vector<Bytes> expected = c.sent ? std::vector<Bytes>{{0x01, 0xC6}} : std::vector<Bytes>{};
        EXPECT_EQ(ModeFrames(), expected);
    }
    EXPECT_NE(LeaveAdcMode(nullptr), 0);
}

}  // namespace
}  // namespace adctest
