// The recording without a window: RecordData.CSV and the record text file byte for byte, the
// recorder as the engine's record hook against a framed chip on the simulated board (what it stores,
// when it completes, what ends it without a result, what it refuses), the distribution chart's
// content from the CSV, and the BMP file of "Save Chart".

#include "CommaLocale.h"
#include "EngineTestSupport.h"
#include "FileSizeLimit.h"

#include "core/LinkGate.h"
#include "rawdata/record/BmpFile.h"
#include "rawdata/record/DistributionChart.h"
#include "rawdata/record/RawDataRecorder.h"
#include "rawdata/record/RecordFiles.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace rawtest {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the CR LF pairs as they are on disk. A file that can't be opened gives an
// empty string, because the stream iterator is then at its end from the start.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of the test's own, removed afterwards.
class TempFolder {
public:
    // The process id keeps test processes running side by side apart, and the object's address
    // keeps two folders alive in the same process apart.
    TempFolder() {
        path_ = fs::temp_directory_path() / ("tactilab_record_" + std::to_string(::getpid()) + "_" +
                                             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code reports a failed removal through ec, so the destructor
        // does not throw for it while a failed assertion is leaving the test.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Values come in the order frame, Tx, Rx, and the frame count is derived from their number: 30
// values on 2 x 5 nodes are 3 frames. Neither tx nor rx may be 0, and the number of values has to
// be a multiple of tx x rx, since the division drops a remainder. The node selection stays at its
// default.
Recording MakeRecording(std::int32_t type, std::uint32_t tx, std::uint32_t rx,
                        std::vector<std::int32_t> values) {
    Recording r;
    r.type = type;
    r.tx = tx;
    r.rx = rx;
    r.frames = static_cast<int>(values.size() / (tx * rx));
    r.values = std::make_unique<std::int32_t[]>(values.size());
    std::copy(values.begin(), values.end(), r.values.get());
    return r;
}

// ---- RecordData.CSV --------------------------------------------------------------------------------

TEST(RecordCsv, ValuesLeftAlignedInSixWithACommaAndALineEndAfterEveryTenth) {
    // A cell is the value padded to six characters plus its comma, seven bytes, so ten cells and
    // the line end make 72 bytes.
    const std::string tenLine = "1     ,2     ,3     ,4     ,5     ,6     ,7     ,8     ,9     ,10    ,\r\n";
    const struct {
        const char* name;
        std::vector<std::int32_t> values;
        std::string bytes;
    } rows[] = {
        {"7000: four digits, two blanks, a comma", {7000}, "7000  ,"},
        {"negative and wider than six", {-12, 1234567, -99999}, "-12   ,1234567,-99999,"},
        {"ten values: one closed line", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, tenLine},
        {"no values: an empty file", {}, ""},
    };
    for (const auto& row : rows) {
        // Six is a minimum width, not a limit: -99999 fills it exactly, and 1234567 is written
        // whole with its comma directly behind it.
        EXPECT_EQ(FormatRecordCsv(row.values), row.bytes) << row.name;
    }

    // 100 frames: ten lines of ten; 37: three lines, then seven values without a line end.
    std::vector<std::int32_t> hundred(100, 8123);
    const std::string full = FormatRecordCsv(hundred);
    std::string line;
    for (int i = 0; i < 10; ++i) {
        line += "8123  ,";
    }
    line += "\r\n";
    std::string ten;
    for (int i = 0; i < 10; ++i) {
        ten += line;
    }
    EXPECT_EQ(full, ten);
    // 37 values are three closed lines and a rest of seven. The line end belongs to the tenth
    // value, so the rest stays open, as it would after a recording stopped early.
    const std::string stopped = FormatRecordCsv(std::vector<std::int32_t>(37, 8123));
    EXPECT_EQ(stopped, line + line + line + "8123  ,8123  ,8123  ,8123  ,8123  ,8123  ,8123  ,");
}

// ---- The record text file --------------------------------------------------------------------------

TEST(RecordText, FramesAreWrittenAsTheGoldenFilesInEveryLocale) {
    // Lives to the end of the test, so it is in force for each save below. The expected bytes come
    // from files, which no locale setting can change.
    ScopedCommaLocale comma;
    const struct {
        const char* fixture;
        Recording recording;
        int chip;
        std::vector<int> progress;
    } rows[] = {
        {"record_one_frame.txt", MakeRecording(1, 2, 3, {1, -20, 7000, 123456, 0, -5}), 1, {1}},
        // Every width a value can take, and the bounds of each.
        {"record_three_frames.txt",
         MakeRecording(0, 2, 5,
                       {0,     1,      -1,    9,      -9,     10,      99,         100,       9999,   10000,
                        99999, 100000, -9999, -10000, -99999, -100000, 2147483647, INT32_MIN, 123456, 7,
                        8123,  7000,   9500,  12,     -345,   0,       0,          0,         0,      0}),
         4,
         {1, 2, 3}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        TempFolder folder;
        const fs::path path = folder.path() / "record.txt";
        std::vector<int> progress;
        // The callback gets the number of the frame, counted from 1, so a recording of three
        // frames reports 1, 2, 3.
        ASSERT_EQ(SaveRecordText(path, row.recording, row.chip, [&](int f) { progress.push_back(f); }),
                  RecordSaveResult::Saved);
        EXPECT_EQ(ReadBytes(path), ReadBytes(fs::path(RAWDATA_FIXTURES) / row.fixture));
        EXPECT_EQ(progress, row.progress);
    }
}

// A recording of many megabytes goes to the file in blocks: it must read as one text, each value as
// the C library's "%-6d" gives it, whatever falls on a block's edge.
TEST(RecordText, ALargeRecordingIsWrittenAsPrintfWouldFormatItWithProgressForEveryFrame) {
    // 80 is the highest channel count the recording accepts; the RecordValueCount table below
    // refuses 81.
    constexpr std::uint32_t kChannels = 80;
    constexpr int kFrames = 211;
    // The braces make the whole product a size_t. It comes to 211 x 6400 = 1,350,400 values, at
    // six or more characters each over 8 MB of text.
    std::vector<std::int32_t> values(std::size_t{kFrames} * kChannels * kChannels);
    std::uint32_t seed = 12345;
    for (auto& v : values) {
        // A fixed seed gives the same values on each run, so a difference found once can be found
        // again. The unsigned product wraps modulo 2^32, which is well defined.
        seed = seed * 1103515245u + 12345u;
        // Mostly raw counts and small differs, now and then any value at all.
        const std::uint32_t pick = seed >> 8;
        // One pick in about sixteen takes the full 32 bits, so cells wider than six characters
        // shift where the later ones fall in a block. The others lie between -12000 and 17999; the
        // cast comes before the subtraction because an unsigned result could not go below zero.
        v = pick % 16 == 0 ? static_cast<std::int32_t>(seed)
                           : static_cast<std::int32_t>(pick % 30000) - 12000;
    }
    const Recording r = MakeRecording(1, kChannels, kChannels, values);

    // The header is taken from the code under test, so this test judges the body alone; the
    // header's own text is checked in the title test further down.
    std::string expected = RecordTextHeader(1, 0, kChannels, kChannels);
    // The longest cell is -2147483648, eleven characters and the terminating zero, so sixteen
    // bytes hold any value.
    char cell[16];
    for (int f = 0; f < kFrames; ++f) {
        for (std::uint32_t t = 0; t < kChannels; ++t) {
            for (std::uint32_t c = 0; c < kChannels; ++c) {
                // The flat index runs through frames, then Tx, then Rx: frame 1, Tx 2, Rx 3, all
                // counted from 0, is (1 x 80 + 2) x 80 + 3 = 6563.
                std::snprintf(cell, sizeof cell, "%-6d",
                              values[(static_cast<std::size_t>(f) * kChannels + t) * kChannels + c]);
                expected += cell;
            }
            expected += "\r\n";
        }
        // A frame closes with a row of 84 asterisks, its number counted from 1, and a blank line.
        expected += std::string(84, '*') + " (Frame:" + std::to_string(f + 1) + ")\r\n\r\n";
    }

    TempFolder folder;
    const fs::path path = folder.path() / "large.txt";
    std::vector<int> progress;
    ASSERT_EQ(SaveRecordText(path, r, 0, [&](int f) { progress.push_back(f); }), RecordSaveResult::Saved);
    const std::string saved = ReadBytes(path);
    // The sizes must agree before the texts are compared: the form of std::mismatch used in the
    // message takes no end for the expected text and would read past it if that were shorter.
    ASSERT_EQ(saved.size(), expected.size());
    // Comparing inside EXPECT_TRUE makes a failure print one offset instead of two texts of
    // several megabytes.
    EXPECT_TRUE(saved == expected) << "first difference at byte "
                                   << std::mismatch(saved.begin(), saved.end(), expected.begin()).first -
                                          saved.begin();
    ASSERT_EQ(progress.size(), static_cast<std::size_t>(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        // Checks the order as well as the count: a frame reported twice or out of turn shows here
        // even if the total is right.
        EXPECT_EQ(progress[static_cast<std::size_t>(f)], f + 1);
    }
}

// A save that ends early, by a stop or a write that fails (a full disk), leaves the file it was
// to replace as it was and nothing beside it, also when blocks of it were already written.
TEST(RecordText, ALargeSaveStoppedOrFailingHalfwayLeavesTheOldFileAndNothingElse) {
    constexpr std::uint32_t kChannels = 80;
    constexpr int kFrames = 300;  // about 12 MB of text
    const Recording r =
        MakeRecording(0, kChannels, kChannels,
                      std::vector<std::int32_t>(std::size_t{kFrames} * kChannels * kChannels, 8123));
    // Each row uses one way to end. Frame 120 comes after about 4.6 MB of text (120 x 6400 cells
    // of six characters), and the 3 MB limit falls within the 82nd frame, so both end well inside
    // the recording.
    const struct {
        const char* name;
        std::size_t fileSizeLimit;  // 0: none
        int stopAtFrame;            // 0: none
        RecordSaveResult result;
    } rows[] = {
        {"stopped at frame 120", 0, 120, RecordSaveResult::Stopped},
        {"the disk full after 3 MB", 3 << 20, 0, RecordSaveResult::Failed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const fs::path path = folder.path() / "record.txt";
        // The stream is a temporary, so the old file is flushed and closed at the end of this
        // statement, before the save begins.
        std::ofstream(path, std::ios::binary) << "the old file";
        std::stop_source stop;
        int lastProgress = 0;
        RecordSaveResult result = RecordSaveResult::Saved;
        {
            // The inner block confines the limit to the save, so it is gone before the results are
            // read back. The optional stays empty for the row without a limit.
            std::optional<testsupport::FileSizeLimit> limit;
            if (row.fileSizeLimit != 0) {
                limit.emplace(row.fileSizeLimit);
                // If the limit could not be set, the save would run to its end and the row would
                // test nothing.
                ASSERT_TRUE(limit->ok());
            }
            result = SaveRecordText(
                path, r, 0,
                [&](int f) {
                    lastProgress = f;
                    // The stop is requested from inside the save's own progress call, so it falls
                    // at the same frame on each run without a second thread. A stopAtFrame of 0
                    // never matches, because frames are counted from 1.
                    if (f == row.stopAtFrame) {
                        stop.request_stop();
                    }
                },
                stop.get_token());
        }
        EXPECT_EQ(result, row.result);
        // Shows that the save broke off partway and did not merely report another result after the
        // last frame.
        EXPECT_LT(lastProgress, kFrames);
        EXPECT_EQ(ReadBytes(path), "the old file");
        // The one entry allowed is the old file itself, so a partly written file left under
        // another name would make the count 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator{}), 1);
    }
}

TEST(RecordText, TheTitleByTypeAndTheChipLineOnlyForTheFirstFiveEntries) {
    // The title stands between two rules of 34 signs. Type 0 names raw data and type 1 differ
    // data. Chip entries 0 to 4 add a version line and entries 5 and 6 leave it out without a
    // blank line in its place. Entry 1 has no row here; the one-frame golden file above is saved
    // with it.
    const std::string rule(34, '=');
    const struct {
        std::int32_t type;
        int chip;
        std::string start;
    } rows[] = {
        {0, 0, rule + "   Record Raw Data " + rule + "\r\n\r\nChip Ver: KR3705\r\nUsed Tx: 15 \r\n"},
        {1, 2, rule + "   Record Differ Data " + rule + "\r\n\r\nChip Ver: KR3805\r\nUsed Tx: 15 \r\n"},
        {0, 3, rule + "   Record Raw Data " + rule + "\r\n\r\nChip Ver: KR3807\r\nUsed Tx: 15 \r\n"},
        {0, 4, rule + "   Record Raw Data " + rule + "\r\n\r\nChip Ver: KR3x04\r\nUsed Tx: 15 \r\n"},
        {0, 5, rule + "   Record Raw Data " + rule + "\r\n\r\nUsed Tx: 15 \r\n"},
        {0, 6, rule + "   Record Raw Data " + rule + "\r\n\r\nUsed Tx: 15 \r\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RecordTextHeader(row.type, row.chip, 15, 10), row.start + "Used Rx: 10 \r\n\r\n")
            << "chip entry " << row.chip;
    }
}

TEST(RecordText, ProgressPerFrameAndNothingLostOnAFailureOrAStop) {
    TempFolder folder;
    const fs::path path = folder.path() / "rec.txt";
    // One Tx and two Rx make a frame a single row of two cells, so the six values are three frames
    // and the last row reads 5 and 6.
    const Recording r = MakeRecording(0, 1, 2, {1, 2, 3, 4, 5, 6});
    std::vector<int> progress;
    ASSERT_EQ(SaveRecordText(path, r, 0, [&](int f) { progress.push_back(f); }), RecordSaveResult::Saved);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    const std::string saved = ReadBytes(path);
    EXPECT_NE(saved.find("5     6     \r\n"), std::string::npos);
    EXPECT_NE(saved.find(" (Frame:3)\r\n\r\n"), std::string::npos);

    std::stop_source stop;
    // The stop is already set when the save begins. The recording holds a different value, 9, so
    // the saved text would change if the file were replaced all the same.
    stop.request_stop();
    EXPECT_EQ(SaveRecordText(path, MakeRecording(0, 1, 1, {9}), 0, {}, stop.get_token()),
              RecordSaveResult::Stopped);
    EXPECT_EQ(ReadBytes(path), saved) << "the old file stays";
    EXPECT_EQ(SaveRecordText(folder.path(), r, 0, {}), RecordSaveResult::Failed) << "a folder is no file";
    // A parent folder that does not exist is not created; the save fails instead.
    EXPECT_EQ(SaveRecordText(folder.path() / "missing" / "x.txt", r, 0, {}), RecordSaveResult::Failed);
}

TEST(RecordValueCount, FramesAndCountsAreBoundedBeforeAnySizeIsFormed) {
    // The result counts values, not bytes: 100 x 15 x 10 = 15,000, and at the upper bounds 5000 x
    // 6400 = 32,000,000. The frame count is signed, so a negative one has to be refused before it
    // is converted to a size, where -100 would turn into a huge number. A count of 0 is refused
    // too.
    const struct {
        int frames;
        std::uint32_t tx;
        std::uint32_t rx;
        std::optional<std::size_t> values;
    } rows[] = {
        {100, 15, 10, 15000},
        {kMaxRecordFrames, 80, 80, std::size_t{5000} * 6400},
        {kMaxRecordFrames + 1, 10, 10, std::nullopt},
        {0, 10, 10, std::nullopt},
        {-100, 10, 10, std::nullopt},
        {100, 0, 10, std::nullopt},
        {100, 10, 81, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RecordValueCount(row.frames, row.tx, row.rx), row.values)
            << row.frames << " x " << row.tx << " x " << row.rx;
    }
}

// ---- The recorder on the engine --------------------------------------------------------------------

class RecorderTest : public EngineTest {
public:
    void SetUp() override {
        // The base sets up first, because Install hands the recorder to the engine.
        EngineTest::SetUp();
        Install({});
    }

    // Puts a new recorder in the engine's hook in place of the former one, so a test may call it
    // again midway to change the allocator. An empty allocator leaves the recorder to its own
    // allocation.
    void Install(RawDataRecorder::Allocator allocate) {
        recorder = std::make_shared<RawDataRecorder>(
            [this](RawDataRecorder::End end, std::optional<Recording> r) {
                // The lock covers both lists, so an end and its recording are added together.
                // Ends() takes the same mutex.
                std::lock_guard lock(mutex);
                ends.push_back(end);
                // An aborted recording arrives without a value, so recordings can be shorter than
                // ends. The move hands over the block of values instead of copying it.
                if (r) {
                    recordings.push_back(std::make_shared<Recording>(std::move(*r)));
                }
            },
            std::move(allocate));
        engine->SetRecordHook(recorder);
    }

    // Node numbers count from 1, as in the dialog's titles, while the rows of a frame count from
    // 0. Without the node flag the whole panel is recorded.
    RawDataRecorder::Start Begin(int frames, std::int32_t type, bool node = false, int txNode = 1,
                                 int rxNode = 1) {
        return recorder->Begin(*engine, {frames, type, node, txNode, rxNode});
    }

    // Frames whose every node reads base + 10 x frame index, node (t, r) adding t x 100 + r.
    void QueueFrames(int n, std::uint16_t base) {
        std::vector<Rows> frames;
        for (int f = 0; f < n; ++f) {
            // With base 1000, frame 2 at row index 3, column index 1 reads 1000 + 20 + 301 = 1321.
            // Since frame and node both show in the value, a mixed-up index gives a wrong number.
            Rows rows = Frame(static_cast<std::uint16_t>(base + 10 * f));
            for (std::uint32_t t = 0; t < kTx; ++t) {
                for (std::uint32_t r = 0; r < kRx; ++r) {
                    rows[t][r] = static_cast<std::uint16_t>(rows[t][r] + t * 100 + r);
                }
            }
            frames.push_back(rows);
        }
        chip->queueRawFrames(frames);
    }

    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    std::vector<RawDataRecorder::End> Ends() {
        std::lock_guard lock(mutex);
        return ends;
    }

    std::shared_ptr<RawDataRecorder> recorder;
    std::mutex mutex;
    std::vector<RawDataRecorder::End> ends;
    std::vector<std::shared_ptr<Recording>> recordings;
};

TEST_F(RecorderTest, ARawNodeRecordingStoresItsFramesAndCompletesOnTheTickAfterTheLast) {
    // One frame more than the target, because the tick that completes the recording reads a frame
    // too.
    QueueFrames(4, 1000);
    Run();
    ASSERT_EQ(Begin(3, 0, true, 4, 2), RawDataRecorder::Start::Started);
    EXPECT_TRUE(State(&RawDataState::recording));
    EXPECT_EQ(State(&RawDataState::statusText), "Record raw data...");
    EXPECT_EQ(State(&RawDataState::progress), (ProgressState{true, 3, 0}));
    EXPECT_EQ(Fire(3), 3);
    EXPECT_EQ(State(&RawDataState::recordedFrames), 3);
    EXPECT_EQ(State(&RawDataState::progress), (ProgressState{true, 3, 3}));
    EXPECT_TRUE(Ends().empty()) << "the target reached; the next tick completes";
    EXPECT_EQ(Fire(), 1);
    ASSERT_EQ(Ends(), std::vector{RawDataRecorder::End::Completed});
    ASSERT_EQ(recordings.size(), 1u);
    const Recording& r = *recordings[0];
    EXPECT_EQ(r.frames, 3) << "the completing tick's own frame is not stored";
    EXPECT_EQ(r.tx, kTx);
    EXPECT_EQ(r.rx, kRx);
    EXPECT_TRUE(r.node.nodeFlag);
    for (int f = 0; f < 3; ++f) {
        // Node Tx 4, Rx 2 is row 3, column 1, hence the offset 3 x 100 + 1 = 301.
        EXPECT_EQ(r.NodeValue(f), 1000 + 10 * f + 301) << "Tx 4, Rx 2 of frame " << f;
        // The first node of the frame is there as well: a node recording stores the whole panel,
        // and the chosen node matters when values are read out.
        EXPECT_EQ(r.Frame(f)[0], 1000 + 10 * f);
    }
    // The CSV of a recording takes the chosen node alone, one value per frame.
    EXPECT_EQ(FormatRecordCsv(r), "1301  ,1311  ,1321  ,");
    EXPECT_FALSE(State(&RawDataState::recording));
    EXPECT_FALSE(State(&RawDataState::progress).visible);
    EXPECT_EQ(State(&RawDataState::statusText), "");
}

TEST_F(RecorderTest, ADifferRecordingStoresTheDifferAgainstTheBase) {
    SetBase(900);
    QueueFrames(2, 1000);
    Run();
    ASSERT_EQ(Begin(2, 1), RawDataRecorder::Start::Started);
    EXPECT_EQ(State(&RawDataState::statusText), "Record Differ data...");
    // Two ticks store the two frames and the third completes the recording.
    EXPECT_EQ(Fire(3), 3);
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_FALSE(recordings[0]->node.nodeFlag);
    EXPECT_EQ(recordings[0]->Frame(0)[0], 100);
    // Index kRx + 2 is the second row, third column, which adds 100 + 2. Frame 2 starts at 1010,
    // so the differ is 1010 + 102 - 900 = 212.
    EXPECT_EQ(recordings[0]->Frame(1)[kRx + 2], 1010 + 102 - 900) << "frame 2, Tx 2, Rx 3";
}

TEST_F(RecorderTest, StoppedEarlyANodeRecordingGivesItsFramesAndAWholePanelOneNothing) {
    QueueFrames(5, 1000);
    Run();
    ASSERT_EQ(Begin(100, 0, true, 1, 1), RawDataRecorder::Start::Started);
    EXPECT_EQ(Fire(2), 2);
    // Stop returns the recording to its caller directly and does not go through the end callback,
    // which is why Ends() is still empty at the end of this test.
    const std::optional<Recording> r = recorder->Stop(*engine);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->frames, 2) << "the frames recorded, not the target";
    EXPECT_EQ(FormatRecordCsv(*r), "1000  ,1010  ,");
    EXPECT_FALSE(State(&RawDataState::recording));
    EXPECT_EQ(State(&RawDataState::statusText), "");
    EXPECT_FALSE(recorder->Stop(*engine)) << "nothing runs";

    ASSERT_EQ(Begin(100, 0, true, 1, 1), RawDataRecorder::Start::Started);
    EXPECT_FALSE(recorder->Stop(*engine)) << "no frame recorded yet";
    // This start succeeds because the Stop before it ended the recording, although it had no frame
    // to return.
    ASSERT_EQ(Begin(100, 0), RawDataRecorder::Start::Started);
    EXPECT_EQ(Fire(2), 2);
    EXPECT_FALSE(recorder->Stop(*engine)) << "a whole-panel recording stopped early offers nothing";
    EXPECT_TRUE(Ends().empty());
}

struct RecordEndStory {
    const char* name;
    // Has to leave the recording ended: a story whose change is noticed on a tick fires that tick
    // itself.
    std::function<void(RecorderTest&)> change;
};

class RecordEnds : public RecorderTest, public ::testing::WithParamInterface<RecordEndStory> {};

TEST_P(RecordEnds, WithoutAResultAndTheNextRecordingRunsWhole) {
    Run();
    ASSERT_EQ(Begin(4, 0, true, 2, 2), RawDataRecorder::Start::Started);
    // Two of four frames are stored, so the change comes in the middle. Unlike Stop, an abort does
    // not hand over the frames a node recording already has.
    EXPECT_EQ(Fire(2), 2);
    GetParam().change(*this);
    ASSERT_EQ(Ends(), std::vector{RawDataRecorder::End::Aborted});
    EXPECT_TRUE(recordings.empty());
    EXPECT_FALSE(State(&RawDataState::recording));
    EXPECT_EQ(State(&RawDataState::recordedFrames), 0);
    EXPECT_EQ(State(&RawDataState::statusText), "");
    // Five more ticks would be enough to complete the target of four, so a recording still alive
    // would add a second end.
    Fire(5);
    EXPECT_EQ(Ends().size(), 1u) << "nothing more is stored";

    // Back to the start's counts and class: a new recording runs to its end.
    g_ChipClass = 0;
    {
        // The lease spans just the two writes to the counts and ends with its block, before the
        // engine runs again.
        const GateLease change = TheLinkGate().BeginRecordsChange();
        g_PanelConf.nTxNum = kTx;
        g_PanelConf.nRxNum = kRx;
    }
    engine->SetStopFlag(0);
    Run();
    ASSERT_EQ(Begin(2, 0, true, 2, 2), RawDataRecorder::Start::Started);
    EXPECT_EQ(Fire(3), 3);
    // One recording in the list, not two, since the aborted one added none.
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_EQ(recordings[0]->frames, 2);
}

// Deactivation ends the recording by itself, without a tick. The other stories change a global,
// which is noticed on the next tick. The new counts, 2 Rx or 6 Tx, still contain the recorded node
// Tx 2, Rx 2, so it is the change of the count that ends the recording and not a node out of
// range.
const RecordEndStory kRecordEndStories[] = {
    {"deactivation", [](RecorderTest& t) { t.engine->Deactivate(); }},
    {"the Rx count changes",
     [](RecorderTest& t) {
         {
             const GateLease change = TheLinkGate().BeginRecordsChange();
             g_PanelConf.nRxNum = 2;
         }
         EXPECT_EQ(t.Fire(), 1);
     }},
    {"the Tx count changes",
     [](RecorderTest& t) {
         {
             const GateLease change = TheLinkGate().BeginRecordsChange();
             g_PanelConf.nTxNum = 6;
         }
         EXPECT_EQ(t.Fire(), 1);
     }},
    {"the chip class changes",
     [](RecorderTest& t) {
         g_ChipClass = 2;
         EXPECT_EQ(t.Fire(), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Recording, RecordEnds, ::testing::ValuesIn(kRecordEndStories),
                         [](const auto& param) {
                             std::string name;
                             for (const char* c = param.param.name; *c != '\0'; ++c) {
                                 // GoogleTest accepts letters, digits and underscores in a
                                 // parameter name, so "the Rx count changes" becomes
                                 // the_Rx_count_changes. The cast is needed because isalnum is
                                 // undefined for a negative char.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

TEST_F(RecorderTest, AStartOutsideTheCountsOrWithoutMemoryStartsNothing) {
    // Each row breaks one rule and keeps the other fields valid, so a refusal can be traced to
    // that field.
    const struct {
        const char* name;
        RawDataRecorder::Request request;
    } invalid[] = {
        {"no frames", {0, 0, false, 1, 1}},
        {"beyond the longest list entry", {kMaxRecordFrames + 1, 0, false, 1, 1}},
        {"node Tx beyond the used Tx", {100, 0, true, static_cast<int>(kTx) + 1, 1}},
        {"node Rx beyond the used Rx", {100, 0, true, 1, static_cast<int>(kRx) + 1}},
        {"no node chosen (list selection -1)", {100, 0, true, 0, 1}},
        {"an unknown record type", {100, 2, false, 1, 1}},
    };
    for (const auto& row : invalid) {
        EXPECT_EQ(recorder->Begin(*engine, row.request), RawDataRecorder::Start::Invalid) << row.name;
        EXPECT_FALSE(State(&RawDataState::recording)) << row.name;
    }
    std::vector<std::size_t> asked;
    // Notes the size asked for and returns null, which stands for memory running out.
    Install([&](std::size_t count) {
        asked.push_back(count);
        return std::unique_ptr<std::int32_t[]>();
    });
    EXPECT_EQ(Begin(300, 0), RawDataRecorder::Start::NoMemory);
    // Asked once, in values and not bytes, for all 300 frames of the whole panel: memory is
    // reserved at the start, so a shortage shows before anything is recorded.
    EXPECT_EQ(asked, std::vector<std::size_t>{300 * kTx * kRx});
    EXPECT_FALSE(State(&RawDataState::recording));
    EXPECT_EQ(State(&RawDataState::statusText), "");

    Install({});
    ASSERT_EQ(Begin(10, 0), RawDataRecorder::Start::Started);
    // A second start is refused even for the other record type.
    EXPECT_EQ(Begin(10, 1), RawDataRecorder::Start::AlreadyRunning);
}

// ---- The distribution chart ------------------------------------------------------------------------

TEST(DistributionChart, TheTitleAxesAndScalesBeforeData) {
    // The node is given counted from 0 and shown counted from 1, so 2 and 4 become Tx 3, Rx 5. The
    // third number is the frame count and the fourth the record type.
    const DistributionChart raw = SetupChart({2, 4, 100, 0});
    EXPECT_EQ(raw.title, "The Distribution of RawData (Node: Tx: 3, Rx: 5)");
    EXPECT_EQ(raw.horizontalTitle, "Record Number");
    EXPECT_EQ(raw.verticalTitle, "RawData Value");
    EXPECT_EQ(raw.rowCount, 10);
    EXPECT_TRUE(raw.values.empty());
    EXPECT_EQ(raw.horizontal, (ChartValueScale{0.0, 100.0, 10, 0}));
    EXPECT_EQ(raw.vertical, (ChartValueScale{-10.0, 50.0, 5, 1}));

    const DistributionChart differ = SetupChart({0, 0, 37, 1});
    EXPECT_EQ(differ.title, "The Distribution of Differ Value (Node: Tx: 1, Rx: 1)");
    EXPECT_EQ(differ.verticalTitle, "Differ Value");
    // The horizontal scale ends at the frame count and has a tenth of it as major divisions,
    // rounded down: 100 gives 10 and 37 gives 3.
    EXPECT_EQ(differ.horizontal, (ChartValueScale{0.0, 37.0, 3, 0}));
    EXPECT_EQ(SetupChart({0, 0, 100, 7}).verticalTitle, "Differ Value") << "any type but 0 is differ";
}

TEST(DistributionChart, TheVerticalRangeFollowsTheValuesAndTheRecordType) {
    // Each bound moves away from the values. For differ the factor is 1.5 where that widens the
    // range and 0.5 where the bound must move towards zero: -40 to -2 becomes -60 to -1, and 4 to
    // 10 becomes 2 to 15. For raw data it is one percent: 7000 x 0.99 = 6930 and 9000 x 1.01 =
    // 9090.
    const struct {
        const char* name;
        std::vector<std::int32_t> values;
        int type;
        double minimum;
        double maximum;
    } rows[] = {
        {"differ -12..30", {5, -12, 30, 0}, 1, -18.0, 45.0},
        {"differ all negative -40..-2", {-2, -40, -7}, 1, -60.0, -1.0},
        {"differ all positive 4..10", {4, 10}, 1, 2.0, 15.0},
        {"raw 7000..9000", {7000, 9000, 8000}, 0, 6930.0, 9090.0},
        {"no values", {}, 0, 0.0, 0.0},
        {"no values, differ", {}, 1, 0.0, 0.0},
    };
    for (const auto& row : rows) {
        const ChartValueScale scale = SetValueRange(FormatRecordCsv(row.values), row.type);
        EXPECT_DOUBLE_EQ(scale.minimum, row.minimum) << row.name;
        EXPECT_DOUBLE_EQ(scale.maximum, row.maximum) << row.name;
        EXPECT_EQ(scale.majorDivision, 10) << row.name;
        EXPECT_EQ(scale.minorDivision, 1) << row.name;
    }
}

TEST(DistributionChart, TheLoaderJoinsLinesUntilAnEmptyOneAndCountsCommas) {
    std::vector<std::int32_t> hundred;
    for (int i = 0; i < 100; ++i) {
        hundred.push_back(8000 + i);
    }
    DistributionChart chart = SetupChart({2, 4, 100, 0});
    // The 100 values fill ten lines of the CSV, so reaching values[99] shows that the lines are
    // joined.
    LoadChartData(chart, FormatRecordCsv(hundred), 0);
    EXPECT_EQ(chart.rowCount, 100);
    ASSERT_EQ(chart.values.size(), 100u);
    EXPECT_DOUBLE_EQ(chart.values[0], 8000.0);
    EXPECT_DOUBLE_EQ(chart.values[99], 8099.0);
    EXPECT_FALSE(chart.categoryAuto);
    // The spacing of labels and ticks is a tenth of the rows, rounded down, so the short files
    // below give 0.
    EXPECT_EQ(chart.divisionsPerLabel, 10);
    EXPECT_EQ(chart.divisionsPerTick, 10);
    EXPECT_DOUBLE_EQ(chart.vertical.minimum, 8000 * 0.99);
    EXPECT_DOUBLE_EQ(chart.vertical.maximum, 8099 * 1.01);
    EXPECT_EQ(chart.title, "The Distribution of RawData (Node: Tx: 3, Rx: 5)");

    const struct {
        const char* name;
        // No file and an empty file differ: nullopt leaves the prepared chart with its 10 rows,
        // while an empty string sets the rows to 0.
        std::optional<std::string> file;
        int rows;
        int perTick;
        std::vector<double> values;
    } cases[] = {
        {"7 frames",
         FormatRecordCsv(std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}),
         7,
         0,
         {1, 2, 3, 4, 5, 6, 7}},
        {"an empty file", std::string(), 0, 0, {}},
        {"joined until the empty line", std::string("1 ,2 ,\r\n3 ,\r\n\r\n4 ,5 ,"), 3, 0, {1, 2, 3}},
        {"text after the last comma is no value", std::string("-4    ,12    ,9"), 2, 0, {-4, 12}},
        {"a piece that is no number counts as 0", std::string("5,x,"), 2, 0, {5, 0}},
        {"no file: the chart as it was prepared", std::nullopt, 10, 10, {}},
    };
    for (const auto& c : cases) {
        // Each case gets a freshly prepared chart, since loading changes it in place.
        DistributionChart d = SetupChart({0, 0, 100, 1});
        LoadChartData(d, c.file, 1);
        EXPECT_EQ(d.rowCount, c.rows) << c.name;
        EXPECT_EQ(d.divisionsPerTick, c.perTick) << c.name;
        EXPECT_EQ(d.values, c.values) << c.name;
        EXPECT_EQ(d.title, "The Distribution of Differ Value (Node: Tx: 1, Rx: 1)") << c.name;
    }
    DistributionChart empty = SetupChart({0, 0, 100, 0});
    LoadChartData(empty, std::string(), 0);
    EXPECT_EQ(empty.vertical, (ChartValueScale{0.0, 0.0, 10, 1})) << "an empty file: the range 0 to 0";
}

// ---- The BMP file ----------------------------------------------------------------------------------

TEST(ChartBmp, TheInfoByDepthAndTheHeadersOfTheFile) {
    // The image size is the larger of two numbers: ((width + 7) / 8) x depth x height, and the
    // real rows padded to four bytes. At 32 bits the first wins, 20,800 against 20,000; at 1 bit
    // the second, 800 against 650. A depth up to 16 counts 2^depth colours, and 15 bits are stored
    // as 16.
    const struct {
        std::uint16_t bits;
        int depth;
        std::uint32_t colours;
        std::uint32_t imageSize;  // 100 x 50
    } depths[] = {
        {32, 32, 0, 13 * 32 * 50},
        {24, 24, 0, 13 * 24 * 50},
        {16, 16, 65536, 13 * 16 * 50},
        {15, 16, 65536, 13 * 16 * 50},
        {8, 8, 256, 13 * 8 * 50},
        {1, 1, 2, 16 * 50},  // more than (100 + 7) / 8 x 1 x 50: the rows take 16 bytes each
    };
    for (const auto& row : depths) {
        const BitmapInfo info = MakeBitmapInfo(100, 50, 1, row.bits);
        EXPECT_EQ(info.depth, row.depth) << row.bits << " bits";
        EXPECT_EQ(info.coloursUsed, row.colours) << row.bits << " bits";
        EXPECT_EQ(info.imageSize, row.imageSize) << row.bits << " bits";
    }

    // A 3 x 2 picture of 32 bits: image size ((3 + 7) / 8) x 32 x 2 = 64, the rows 24 bytes.
    const BitmapInfo info = MakeBitmapInfo(3, 2, 1, 32);
    std::vector<std::uint8_t> rows(24);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The bytes 1 to 24 are all different and none is 0, so a shifted row and the zero fill
        // behind the pixels can both be told apart.
        rows[i] = static_cast<std::uint8_t>(i + 1);
    }
    const std::vector<std::uint8_t> file = BmpFileBytes(info, {}, rows);
    // Numbers stand with their low byte first. The pixels begin at 54, after a file header of 14
    // bytes and an info header of 40.
    const std::vector<std::uint8_t> header{
        'B', 'M', 118, 0, 0,  0, 0, 0, 0, 0, 54, 0, 0, 0,         // file size 54 + 64, pixels at 54
        40,  0,   0,   0, 3,  0, 0, 0, 2, 0, 0,  0, 1, 0, 32, 0,  // size, width, height, planes, bits
        0,   0,   0,   0, 64, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0,  // no compression, image size
        0,   0,   0,   0, 0,  0, 0, 0,                            // colours used, important
    };
    ASSERT_EQ(file.size(), 118u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 54), header);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.begin() + 78), rows);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 78, file.end()), std::vector<std::uint8_t>(40, 0))
        << "the image size beyond the rows is zeros";

    // 16 bits: a colour table of 65,536 entries before the pixels.
    const std::vector<std::uint8_t> deep = BmpFileBytes(MakeBitmapInfo(3, 2, 1, 16), {}, {});
    // Offset 10 holds the start of the pixels and offset 46 the colours used. Both values need a
    // third byte, so two would not be enough to check them.
    EXPECT_EQ(deep[10] | deep[11] << 8 | deep[12] << 16, 54 + 4 * 65536);
    EXPECT_EQ(deep[46] | deep[47] << 8 | deep[48] << 16, 65536);
}

}  // namespace
}  // namespace rawtest
