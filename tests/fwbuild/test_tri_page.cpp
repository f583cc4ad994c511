// The tester-vector converter page: its rules, the checks before a conversion starts, the
// conversion on its worker with its end, Stop and destruction, and the page's controls.

#include "FileSizeLimit.h"
#include "TriTestSupport.h"

#include "fwbuild/tri/CToolsTabTri.h"
#include "fwbuild/tri/TriConverter.h"
#include "fwbuild/tri/TriPageRules.h"
#include "fwbuild/tri/TriPageTemplate.h"
#include "shell/FileDialog.h"
#include "shell/HexToBin.h"
#include "shell/MessageBox.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace tripage;

namespace {

// Tests the converter page on three levels: its rules as plain functions, the converter driven
// directly, and the finished page worked through its controls. The fixture stands in for message
// boxes and file dialogs, so a test queues the dialog answers first, presses Start and then
// compares the noted boxes, the files in its folder and the state shown. The conversion runs on a
// worker whose progress and end reach the page through Qt's event loop, so a test has to run
// events while it waits. Where timing matters, a conversion routine is put in that parks the
// worker at a known point until it is released or stopped. The older output file is often filled
// with known text, so that any damage to it shows.
constexpr int kBound = 10000;  // ms
// Stop and destruction wait for the worker; it sees the stop before its next byte group.
constexpr auto kStopBound = std::chrono::seconds(2);

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// An Intel HEX file of bytes from address 0, 16 bytes a record.
std::string HexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char line[80];
    // Addresses are written with four hex digits and no extended address records are made, so an
    // image must not go beyond 64 KiB.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        // The checksum covers the length and both address bytes as well as the data. The record
        // type is 0 and adds nothing.
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
        std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at));
        text += line;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "%02X", bytes[at + i]);
            text += line;
            sum += bytes[at + i];
        }
        // The two's complement of the low byte of the sum. One byte 0x01 at address 0 sums to 1 +
        // 0 + 0 + 1 = 2, which gives FE. The outer mask matters when the low byte is 0: 0x100
        // would otherwise print as three digits.
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    return text + ":00000001FF\n";
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted to compare with a list.
    // Expected lists must be in the same order, with capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

// The vector file the generator makes of image for the choices, as the page must write it.
std::string ExpectedFile(TriChip chip, TriDirection direction, TriMode mode,
                         const std::vector<std::uint8_t>& image) {
    // Uses the same generator as the page, but straight into memory. A comparison with this text
    // therefore checks that the page passed on the right choices and image and wrote the file
    // whole, not that the vectors themselves are right.
    StringSink sink;
    const TriResult result = ConvertTri({chip, direction, mode, image, FixtureTemplates()}, sink);
    // EXPECT, not ASSERT, because ASSERT returns without a value and cannot be used in a function
    // that gives a result.
    EXPECT_EQ(result.outcome, TriOutcome::Completed);
    return sink.text;
}

// A conversion that holds its worker after byte group `at` (its progress already reported) until
// released or stopped: a conversion caught mid-data, whatever the machine's speed.
struct Hold {
    std::mutex mutex;
    // The _any kind is needed because only its wait accepts a stop token; std::condition_variable
    // has no such overload.
    std::condition_variable_any changed;
    // The three flags are shared by the worker and the test's thread, and are written under the
    // mutex.
    bool reached = false;
    bool released = false;
    // Tells whether the wait ended with a stop requested. The tests read it without the mutex,
    // which relies on the worker having ended by then.
    bool stopSeen = false;

    void Release() {
        {
            // The lock is given up before the notify, so the woken worker does not run straight
            // into a mutex that is still held.
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    bool Reached() {
        std::lock_guard lock(mutex);
        return reached;
    }
};

TriConvertRoutine HoldAt(std::uint32_t at, std::shared_ptr<Hold> hold) {
    // The routine holds its own share of the Hold, so the flags and the mutex live as long as the
    // routine does, even if the test lets go of its pointer first.
    return [at, hold](const TriJob& job, VectorSink& sink, const TriHooks& hooks, std::stop_token stop) {
        // Only the progress hook is replaced; the others go through as the page set them. The stop
        // token is not handed to ConvertTri, so a stop after the wait has to reach it through
        // those hooks or the sink.
        TriHooks held = hooks;
        held.progress = [&](std::uint32_t done, std::uint32_t total) {
            // The page's own hook comes first, so the page can show this count while the worker is
            // parked behind it.
            hooks.progress(done, total);
            // The count must be met exactly. With HoldAt(10) and 100 bytes the worker parks when
            // 10 of 100 is reported; a number that is never reported would not hold it at all.
            if (done != at) {
                return;
            }
            std::unique_lock lock(hold->mutex);
            hold->reached = true;
            hold->changed.notify_all();
            // Wakes on Release or on a stop request, whichever comes first. The predicate covers a
            // release that came before the wait began.
            hold->changed.wait(lock, stop, [&] { return hold->released; });
            hold->stopSeen = stop.stop_requested();
        };
        return ConvertTri(job, sink, held);
    };
}

struct Box {
    std::string text;
    std::string caption;
    QMessageBox::Icon icon;

    // Boxes are compared whole, so a wrong caption or icon fails as surely as a wrong text.
    friend bool operator==(const Box&, const Box&) = default;
};

// GoogleTest finds this operator through the type's namespace and prints readable boxes when a
// comparison fails, also for those inside a vector.
std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << '"' << box.text << "\" / \"" << box.caption << "\" / icon " << static_cast<int>(box.icon);
}

// The caption is given each time because the page uses both "Error" and "error", and the
// comparison tells them apart.
Box ErrorBox(const char* text, const char* caption) {
    return {text, caption, QMessageBox::Critical};
}

// Message boxes noted, file dialogs answered from a list, a folder of its own.
class TriPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRomflatPath(QStringLiteral(ROMFLAT_PATH));
        // Returning at once keeps a modal box from blocking the test. The handler captures this
        // fixture, so TearDown must put the previous one back before the fixture is gone.
        previousBoxes_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            // Runs before the box is noted. A test that waits for boxes_ to fill can therefore
            // count on the snapshot being there too.
            if (atBox_) {
                atBox_();
            }
            boxes_.push_back({r.text.toStdString(), r.caption.toStdString(), r.icon});
            return QMessageBox::Ok;
        });
        previousChooser_ = SetFileDialogChooser([this](const FileDialogRequest& r) -> std::optional<QString> {
            requests_.push_back(r);
            // Notes the output path as it stood when the dialog opened. In the page tests
            // converter_ is null, since the page has a converter of its own, and an empty text is
            // noted.
            outputShownAtDialog_.push_back(converter_ ? converter_->OutputText() : QString());
            // An unanswered dialog counts as cancelled, so a dialog that a test did not expect
            // ends quietly here but still shows up in requests_.
            if (answers_.empty()) {
                return std::nullopt;
            }
            const std::optional<QString> answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        SetFileDialogChooser(previousChooser_);
        SetMessageBoxHandler(previousBoxes_);
        SetRomflatPath(QString());
    }

    fs::path Path(const char* name) const { return folder_.path() / name; }
    fs::path Write(const char* name, const std::vector<std::uint8_t>& bytes) {
        WriteBytes(Path(name), std::string(bytes.begin(), bytes.end()));
        return Path(name);
    }
    // Answers are used up in order, one per dialog, whether it opens or saves. Passing nullopt
    // queues a cancel. The answer must be queued before the call that opens the dialog.
    void Answer(std::optional<fs::path> path) {
        answers_.push_back(path ? std::optional(q(*path)) : std::nullopt);
    }

    // Replaces the previous converter, so a reference from an earlier call is dead afterwards;
    // tests that loop take a new one each round. An empty routine leaves the real conversion in
    // place.
    TriConverter& Converter(TriConvertRoutine convert = {}) {
        converter_ =
            std::make_unique<TriConverter>(TriConverterSetup{FixtureTemplates(), std::move(convert)});
        return *converter_;
    }
    // Presses Start and waits for the page to be idle again.
    void RunToEnd(const TriStartChoices& choices) {
        converter_->OnStartStop(QStringLiteral("Start"), choices);
        // The wait runs Qt events, without which the worker's end would not reach the page. A
        // failed ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !converter_->Converting(); }, kBound));
        EXPECT_EQ(converter_->StartCaption(), QStringLiteral("Start"));
    }

    // Declared before the converter and so destroyed after it: the folder is still there while the
    // converter is being taken down.
    TempFolder folder_;
    std::unique_ptr<TriConverter> converter_;
    std::vector<Box> boxes_;
    // Called as each box shows, to note what the page shows behind it.
    std::function<void()> atBox_;
    std::vector<FileDialogRequest> requests_;
    // Has one entry for each entry in requests_, in the same order.
    std::vector<QString> outputShownAtDialog_;
    std::deque<std::optional<QString>> answers_;
    MessageBoxHandler previousBoxes_;
    FileDialogChooser previousChooser_;
};

const Box kCompleted{"Completed conversion!", "Conversion", QMessageBox::NoIcon};

// ---- Rules -------------------------------------------------------------------------------------

TEST(TriPageRules, HexSourcesByTheLastThreeCharactersOfTheName) {
    // Neither a dot nor the case matters: "firmwarehex" counts as HEX, while "firmwarehx" ends in
    // "ehx" and does not. Only the end of the path is looked at, so a folder called d.hex has no
    // effect.
    const struct {
        const char* path;
        bool hex;
    } rows[] = {
        {"/d/fw.hex", true},      {"/d/fw.HEX", true},      {"/d/fw.Hex", true},
        {"/d/firmwarehex", true}, {"/d/x.bin", false},      {"/d/firmwarehx", false},
        {"/d.hex/x.bin", false},  {"/d/fw.hex.bin", false}, {"fw.hEx", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(IsHexSourceName(QString::fromLatin1(row.path)), row.hex) << row.path;
    }
}

TEST(TriPageRules, ModeRadiosByChip) {
    const struct {
        int index;
        // The three flags stand for radios enabled, BootLoad marked and App marked. Every chip but
        // index 0 enables the radios and goes back to App whatever was marked before, so {true,
        // true, false} becomes {true, false, true} for index 2.
        ModeRadios before;
        ModeRadios after;
    } rows[] = {
        {0, {false, false, false}, {false, false, false}},
        {0, {true, false, true}, {false, false, true}},  // KR3704 keeps the marks it finds
        {0, {true, true, false}, {false, true, false}},
        {1, {false, false, false}, {true, false, true}},
        {2, {true, true, false}, {true, false, true}},
        {3, {false, true, false}, {true, false, true}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ModeRadiosForChip(row.index, row.before), row.after) << row.index;
    }
    EXPECT_EQ(ChipAtIndex(0), TriChip::KR3704);
    EXPECT_EQ(ChipAtIndex(3), TriChip::KR4701);
    // A combo box reports -1 when nothing is selected, and 4 is one past the last chip. Both must
    // give no chip instead of a wrong one.
    EXPECT_EQ(ChipAtIndex(-1), std::nullopt);
    EXPECT_EQ(ChipAtIndex(4), std::nullopt);
    // The total comes first and the converted count second, the reverse of the progress hook's
    // order.
    EXPECT_EQ(ProgressText(65536, 1), QStringLiteral("Total Bytes: 65536, Converted Bytes: 1..."));
}

// ---- Before the worker starts ------------------------------------------------------------------

enum class Source { Empty, BrokenHex, Missing, Fifo, TooLong, EmptyFile, TooLongForKR3704, Good };
// What the save dialog answers. With None no answer is queued, and the rows that use it also
// expect that no dialog opens.
enum class Output { None, Existing, MissingFolder, Folder };

// saveAsked places each check before or after the save dialog. A missing source name and a HEX
// file that does not convert are refused before it; faults in opening or measuring the source come
// up after it, when an output has already been chosen.
struct RefusalRow {
    const char* name;
    Source source;
    Output output;
    int chipIndex;
    Box box;
    bool saveAsked;
};

// WithParamInterface adds the row to a fixture that already derives from testing::Test.
// TestWithParam would bring in a second Test base.
class TriPageRefusal : public TriPageTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(TriPageRefusal, ShowsItsMessageAndLeavesTheOutputAsItWas) {
    const RefusalRow& row = GetParam();
    TriConverter& converter = Converter();
    QString source;
    switch (row.source) {
        case Source::Empty:
            break;
        case Source::BrokenHex:
            WriteBytes(Path("broken.hex"), ":10000000zz\n");
            source = q(Path("broken.hex"));
            break;
        case Source::Missing:
            source = q(Path("nothing.bin"));
            break;
        case Source::Fifo:
            // Opening a FIFO for reading normally blocks until somebody writes to it. The page
            // must refuse it without waiting, or this row would hang.
            ASSERT_EQ(::mkfifo(Path("pipe.bin").c_str(), 0600), 0);
            source = q(Path("pipe.bin"));
            break;
        case Source::TooLong:
            // One byte more than 64 KiB. SixtyFourKibibytesAreAccepted covers the other side of
            // the limit.
            source = q(Write("big.bin", TestImage(65537)));
            break;
        case Source::EmptyFile:
            source = q(Write("empty.bin", {}));
            break;
        case Source::TooLongForKR3704:
            // One byte more than 32 KiB and well under 64 KiB, so the limit that answers is the
            // one for the KR3704.
            source = q(Write("fw.bin", TestImage(32769)));
            break;
        case Source::Good:
            source = q(Write("fw.bin", TestImage(10)));
            break;
    }
    // Written for every row, also where no output is chosen, so that each refusal can be checked
    // against an untouched older file.
    WriteBytes(Path("old.tri"), "vectors a tester runs");
    switch (row.output) {
        case Output::None:
            break;
        case Output::Existing:
            Answer(Path("old.tri"));
            break;
        case Output::MissingFolder:
            Answer(Path("no-folder") / "out.tri");
            break;
        case Output::Folder:
            // The name exists but is a folder, so it cannot be opened as an output file.
            fs::create_directory(Path("out.tri"));
            Answer(Path("out.tri"));
            break;
    }
    // Taken after all the preparation, so any difference later comes from the page itself.
    const std::vector<std::string> before = Names(folder_.path());

    // The choices are source, chip index, write and BootLoad, so this asks for a write in App
    // mode. The checks below follow without running events: a refusal has to be complete when this
    // call returns.
    converter.OnStartStop(QStringLiteral("Start"), {source, row.chipIndex, true, false});
    Box expected = row.box;
    if (row.source == Source::Empty) {
        // The application name is known only at run time, so the caption for this row is filled in
        // here and not in the table.
        expected.caption = QCoreApplication::applicationName().toStdString();
    }
    EXPECT_EQ(boxes_, std::vector<Box>{expected});
    EXPECT_EQ(requests_.size(), row.saveAsked ? 1U : 0U);
    EXPECT_FALSE(converter.Converting());
    EXPECT_EQ(converter.StartCaption(), QStringLiteral("Start"));
    EXPECT_FALSE(converter.ProgressShown());
    EXPECT_EQ(ReadBytes(Path("old.tri")), "vectors a tester runs");
    EXPECT_EQ(Names(folder_.path()), before) << "no file made, none left";
    // The rows with an existing output are the ones refused for their source after the dialog, and
    // no part of such a source may remain as the image.
    if (row.source != Source::Empty && row.source != Source::BrokenHex && row.output == Output::Existing) {
        EXPECT_EQ(converter.ImageLength(), 0U);
    }
}

// The chip index is chosen so that one limit answers at a time: the 65537-byte source goes to
// index 1, where the 32K limit of the KR3704 cannot come into it.
const RefusalRow kRefusals[] = {
    {"no_source",
     Source::Empty,
     Output::None,
     0,
     {"Please select a hex/bin file to convert!", "", QMessageBox::NoIcon},
     false},
    {"hex_does_not_convert", Source::BrokenHex, Output::None, 0, ErrorBox("hex to bin Error!", "Error"),
     false},
    {"output_folder_missing", Source::Good, Output::MissingFolder, 1,
     ErrorBox("Create file failed!", "Error"), true},
    {"output_is_a_folder", Source::Good, Output::Folder, 1, ErrorBox("Create file failed!", "Error"), true},
    {"source_missing", Source::Missing, Output::Existing, 1, ErrorBox("Open file failed!", "error"), true},
    {"source_is_a_fifo", Source::Fifo, Output::Existing, 1, ErrorBox("Open file failed!", "error"), true},
    {"source_65537_bytes", Source::TooLong, Output::Existing, 1,
     ErrorBox("The max file size is 64K!", "error"), true},
    {"source_empty", Source::EmptyFile, Output::Existing, 2, ErrorBox("The file is empty!", "error"), true},
    {"KR3704_32769_bytes", Source::TooLongForKR3704, Output::Existing, 0,
     ErrorBox("The max file size of KR3704 is 32K!", "error"), true},
};

INSTANTIATE_TEST_SUITE_P(Start, TriPageRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

// A file that gives fewer bytes than the file system says it holds (sysfs gives every attribute
// the length of a page).
TEST_F(TriPageTest, ShortReadIsReadDataFailed) {
    const fs::path shortFile = "/sys/devices/system/cpu/online";
    struct stat info {};
    // The test makes sense only if the system reports a regular file with a size greater than what
    // a read gives, for example 4096 bytes for a content of a few characters. Elsewhere it is
    // skipped, since there would be nothing short to read.
    if (::stat(shortFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) <= ReadBytes(shortFile).size()) {
        GTEST_SKIP() << "no file here that reads short";
    }
    TriConverter& converter = Converter();
    WriteBytes(Path("old.tri"), "older");
    Answer(Path("old.tri"));
    converter.OnStartStop(QStringLiteral("Start"), {q(shortFile), 1, true, false});
    EXPECT_EQ(boxes_, std::vector<Box>{ErrorBox("Read data failed!", "error")});
    EXPECT_EQ(converter.ImageLength(), 0U);
    EXPECT_EQ(converter.StartCaption(), QStringLiteral("Start"));
    EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"old.tri"});
}

TEST_F(TriPageTest, CancelledSaveLeavesTheOutputEmptyAndNothingWritten) {
    TriConverter& converter = Converter();
    const fs::path source = Write("fw.bin", TestImage(4));
    // A first conversion runs to its end so that there is an output path to clear; on a new
    // converter the check would pass without any clearing.
    Answer(Path("first.tri"));
    RunToEnd({q(source), 3, true, false});
    ASSERT_EQ(converter.OutputText(), q(Path("first.tri")));
    boxes_.clear();

    Answer(std::nullopt);
    // No wait is needed: a cancelled dialog starts no worker, so the page is idle as soon as the
    // call returns.
    converter.OnStartStop(QStringLiteral("Start"), {q(source), 3, true, false});
    EXPECT_EQ(outputShownAtDialog_.back(), QString()) << "the output path is cleared before the dialog";
    EXPECT_EQ(converter.OutputText(), QString());
    EXPECT_EQ(converter.StartCaption(), QStringLiteral("Start"));
    EXPECT_FALSE(converter.Converting());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"first.tri", "fw.bin"}));
}

TEST_F(TriPageTest, DialogsAskWithTheirFiltersAndExtensions) {
    TriConverter& converter = Converter();
    Answer(Path("fw.bin"));
    // The file does not exist yet, which shows that Browse hands back the chosen path without
    // opening it. The second call finds no answer queued and so acts as a cancel.
    EXPECT_EQ(converter.Browse(), q(Path("fw.bin")));
    EXPECT_EQ(converter.Browse(), std::nullopt);
    Write("fw.bin", TestImage(3));
    Answer(Path("out.tri"));
    RunToEnd({q(Path("fw.bin")), 1, false, true});

    ASSERT_EQ(requests_.size(), 3U);
    // The first two requests come from Browse, the cancelled one included; the third is the save
    // dialog opened by Start.
    for (int i : {0, 1}) {
        EXPECT_EQ(requests_[i].kind, FileDialogRequest::Kind::Open);
        EXPECT_EQ(requests_[i].filter, QStringLiteral("Binary files(*.bin)|*.bin|Hex files(*.hex)|*.hex||"));
        EXPECT_EQ(requests_[i].defaultExtension, QStringLiteral("bin"));
    }
    EXPECT_EQ(requests_[2].kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(requests_[2].filter, QStringLiteral("Tri files(*.tri)|*.tri||"));
    EXPECT_EQ(requests_[2].defaultExtension, QStringLiteral("tri"));
    EXPECT_TRUE(requests_[2].overwritePrompt);
}

// ---- Sources -----------------------------------------------------------------------------------

TEST_F(TriPageTest, HexIsConvertedPrivatelyAndOtherNamesAreReadAsTheyAre) {
    // 40 bytes make three data records, of 16, 16 and 8 bytes, so a short last record is covered
    // as well.
    const std::vector<std::uint8_t> hexImage = TestImage(40);
    const std::string hexText = HexText(hexImage);
    const std::vector<std::uint8_t> hexTextBytes(hexText.begin(), hexText.end());
    const std::string operatorsBin = "the operator's own image, not ours";
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;  // what is converted
    } rows[] = {
        {"fw.HEX", hexImage},
        {"x.bin", hexTextBytes},       // HEX text in a binary's name is a binary image
        {"firmwarehx", hexTextBytes},  // the last three characters are not "hex"
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        WriteBytes(folder.path() / row.name, hexText);
        // A neighbour that has the name of the HEX source with its extension changed. An
        // intermediate image written beside the source under that name would destroy it, which the
        // comparison after the run would show.
        WriteBytes(folder.path() / "fw.BIN", operatorsBin);
        const fs::path out = folder.path() / "out.tri";
        TriConverter& converter = Converter();
        Answer(out);
        boxes_.clear();
        RunToEnd({q(folder.path() / row.name), 3, false, true});

        EXPECT_EQ(boxes_, std::vector<Box>{kCompleted});
        EXPECT_EQ(converter.Image(), row.image);
        EXPECT_TRUE(ReadBytes(out) ==
                    ExpectedFile(TriChip::KR4701, TriDirection::Read, TriMode::BootLoad, row.image));
        EXPECT_EQ(ReadBytes(folder.path() / "fw.BIN"), operatorsBin);
        // The row's name sorts before or after the others depending on the row, so the list is
        // sorted in the same way as Names does it.
        std::vector<std::string> names{"fw.BIN", "out.tri", row.name};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(folder.path()), names) << "no intermediate image left";
    }
}

// The image's size reaches the conversion whole; the conversion itself is left out here (a 64 KiB
// image makes some hundred megabytes of vectors).
TEST_F(TriPageTest, SixtyFourKibibytesAreAccepted) {
    // Written by the worker and read here after RunToEnd, when the worker has ended, so it needs
    // no lock.
    std::size_t converted = 0;
    TriConverter& converter =
        Converter([&converted](const TriJob& job, VectorSink&, const TriHooks& hooks, std::stop_token) {
            converted = job.image.size();
            hooks.progress(static_cast<std::uint32_t>(converted), static_cast<std::uint32_t>(converted));
            return TriResult{TriOutcome::Completed, {"Completed conversion!", "Conversion"}, {}, 0};
        });
    Answer(Path("out.tri"));
    RunToEnd({q(Write("fw.bin", TestImage(65536))), 1, true, false});
    EXPECT_EQ(converted, 65536U);
    EXPECT_EQ(converter.ImageLength(), 65536U);
    EXPECT_EQ(boxes_, std::vector<Box>{kCompleted});
}

// ---- The conversion and its end ----------------------------------------------------------------

TEST_F(TriPageTest, CompletedConversionReplacesTheOlderFileWhole) {
    TriConverter& converter = Converter();
    // If the page wrote over this file without cutting it, whatever reached past the new text
    // would remain and spoil the comparison. In the later rounds the older file is the result of
    // the round before.
    WriteBytes(Path("out.tri"), std::string(100000, 'o'));
    const std::vector<std::uint8_t> image = TestImage(5);
    // Each entry gives the index and the two choices, then the chip and mode they must lead to. In
    // the first one BootLoad is chosen, yet App is expected.
    for (const auto& [index, write, boot, chip, mode] :
         {std::tuple{0, true, true, TriChip::KR3704, TriMode::App},  // the KR3704 has no modes
          std::tuple{1, false, true, TriChip::KR3404, TriMode::BootLoad},
          std::tuple{2, true, false, TriChip::KR3854, TriMode::App}}) {
        SCOPED_TRACE(index);
        boxes_.clear();
        Answer(Path("out.tri"));
        RunToEnd({q(Write("fw.bin", image)), index, write, boot});
        EXPECT_EQ(boxes_, std::vector<Box>{kCompleted});
        const TriDirection direction = write ? TriDirection::Write : TriDirection::Read;
        EXPECT_TRUE(ReadBytes(Path("out.tri")) == ExpectedFile(chip, direction, mode, image));
        // Only the source and the output may be there, so a temporary file left behind would fail
        // this check.
        EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"fw.bin", "out.tri"}));
        EXPECT_FALSE(converter.ProgressShown());
        EXPECT_EQ(converter.OutPath(), q(Path("out.tri")));
    }
}

TEST_F(TriPageTest, WriteErrorShowsWriteFileFailedAndKeepsTheOlderFile) {
    TriConverter& converter = Converter();
    WriteBytes(Path("out.tri"), "older");
    Answer(Path("out.tri"));
    {
        // The limit lives just for this block, so the checks after it run without it. The
        // 2000-byte source fits under the limit, while its vectors, at well over a thousand bytes
        // of text for each image byte, go far past it.
        const testsupport::FileSizeLimit limit(200000);
        ASSERT_TRUE(limit.ok());
        RunToEnd({q(Write("fw.bin", TestImage(2000))), 3, true, false});
    }
    EXPECT_EQ(boxes_, std::vector<Box>{ErrorBox("Write file failed!", "Error")});
    EXPECT_EQ(ReadBytes(Path("out.tri")), "older");
    EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"fw.bin", "out.tri"}));
    EXPECT_FALSE(converter.Converting());
}

TEST_F(TriPageTest, MissingTemplateIsOpenFileFailed) {
    // An empty template folder makes every chip's templates missing, so the choice of chip and
    // direction does not matter here.
    TempFolder templates;  // no chip folders at all
    converter_ = std::make_unique<TriConverter>(TriConverterSetup{templates.path(), {}});
    WriteBytes(Path("out.tri"), "older");
    Answer(Path("out.tri"));
    RunToEnd({q(Write("fw.bin", TestImage(8))), 2, false, false});
    EXPECT_EQ(boxes_, std::vector<Box>{ErrorBox("Open file failed!", "error")});
    EXPECT_EQ(ReadBytes(Path("out.tri")), "older");
    EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"fw.bin", "out.tri"}));
}

// The caption reads "Start" only once the worker has been joined, so a quick second Start never
// overlaps the first conversion.
TEST_F(TriPageTest, StartAgainAtOnceNeverOverlapsTheEndedWorker) {
    TriConverter& converter = Converter();
    bool startWhileWorkerExists = false;
    // Looks at the page each time it announces a change, which catches a state that lasts only a
    // moment and would be gone by the time RunToEnd returns.
    QObject::connect(&converter, &TriConverter::Changed, [&] {
        if (converter.StartCaption() == QStringLiteral("Start") && converter.Converting()) {
            startWhileWorkerExists = true;
        }
    });
    const fs::path source = Write("fw.bin", TestImage(300));
    for (const char* name : {"a.tri", "b.tri", "c.tri"}) {
        Answer(Path(name));
        // RunToEnd returns as soon as the page says it is idle, so the next round presses Start
        // with no pause. The larger image gives the worker some real work each time.
        RunToEnd({q(source), 3, true, false});
    }
    EXPECT_FALSE(startWhileWorkerExists);
    EXPECT_EQ(boxes_, (std::vector<Box>{kCompleted, kCompleted, kCompleted}));
    const std::string expected =
        ExpectedFile(TriChip::KR4701, TriDirection::Write, TriMode::App, TestImage(300));
    for (const char* name : {"a.tri", "b.tri", "c.tri"}) {
        EXPECT_TRUE(ReadBytes(Path(name)) == expected) << name;
    }
}

// ---- Stop and destruction mid-data ---------------------------------------------------------------

// Any text but exactly "Start" stops.
TEST_F(TriPageTest, StopMidDataReturnsAtOnceAndLeavesTheOlderFile) {
    for (const char* caption : {"Stop Converting", "start", "Start "}) {
        SCOPED_TRACE(caption);
        // A new Hold for each round, because its flags are not reset and would let the next wait
        // pass at once.
        auto hold = std::make_shared<Hold>();
        TriConverter& converter = Converter(HoldAt(10, hold));
        WriteBytes(Path("out.tri"), "older");
        Answer(Path("out.tri"));
        boxes_.clear();
        converter.OnStartStop(QStringLiteral("Start"), {q(Write("fw.bin", TestImage(100))), 1, true, false});
        // Both conditions are needed: the worker sets the flag itself, while its progress gets to
        // the page only when events run. Checking right after the flag could still find an older
        // count.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return hold->Reached() && converter.ProgressDone() == 10; }, kBound));
        EXPECT_EQ(converter.StartCaption(), QStringLiteral("Stop Converting"));
        EXPECT_TRUE(converter.ProgressShown());
        EXPECT_EQ(converter.ProgressTotal(), 100U);

        const auto start = std::chrono::steady_clock::now();
        // The Hold is never released here, so the stop request is the one thing that can wake the
        // worker. Empty choices are enough, since any other caption than "Start" takes the stop
        // path.
        converter.OnStartStop(QString::fromLatin1(caption), {});
        EXPECT_LT(std::chrono::steady_clock::now() - start, kStopBound);
        EXPECT_TRUE(hold->stopSeen);
        EXPECT_FALSE(converter.Converting());
        EXPECT_EQ(converter.StartCaption(), QStringLiteral("Start"));
        EXPECT_FALSE(converter.ProgressShown());
        QCoreApplication::processEvents();  // whatever the worker posted arrives, and is ignored
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(ReadBytes(Path("out.tri")), "older");
        EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"fw.bin", "out.tri"}));
    }
}

// ---- The end of a conversion and a Stop near it -------------------------------------------------

// What the page shows as a box appears.
struct Shown {
    bool progress;
    std::uint32_t done;
    std::uint32_t total;
    std::string caption;

    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << (shown.progress ? "bar " : "no bar ") << shown.done << "/" << shown.total << ", \""
               << shown.caption << '"';
}

Shown ShownBy(const TriConverter& converter) {
    return {converter.ProgressShown(), converter.ProgressDone(), converter.ProgressTotal(),
            converter.StartCaption().toStdString()};
}

// "Completed conversion!" shows while the bar stands at its end; then the bar hides and the button
// reads "Start".
TEST_F(TriPageTest, CompletionShowsWithTheBarAtItsEndThenThePageIsIdle) {
    TriConverter& converter = Converter();
    std::vector<Shown> atBox;
    // Called from inside the box handler, so it sees the page as it stands behind the box and not
    // as it is afterwards.
    atBox_ = [&] { atBox.push_back(ShownBy(converter)); };
    Answer(Path("out.tri"));
    RunToEnd({q(Write("fw.bin", TestImage(20))), 3, true, false});
    EXPECT_EQ(boxes_, std::vector<Box>{kCompleted});
    EXPECT_EQ(atBox, (std::vector<Shown>{{true, 20, 20, "Stop Converting"}}));
    // Going idle hides the bar but leaves its counts, so 20 of 20 can still be read.
    EXPECT_EQ(ShownBy(converter), (Shown{false, 20, 20, "Start"}));
}

// A conversion that has made every byte group and waits, before its file is put in place, until
// the page stops it.
TriConvertRoutine HoldBeforeTheFileIsPut(std::shared_ptr<Hold> hold) {
    return [hold](const TriJob& job, VectorSink& sink, const TriHooks& hooks, std::stop_token stop) {
        // The conversion is complete before the worker parks, and its result says so even when a
        // stop wakes it. The page must therefore look at the stop itself before it puts the file
        // in place.
        const TriResult result = ConvertTri(job, sink, hooks);
        std::unique_lock lock(hold->mutex);
        hold->reached = true;
        hold->changed.notify_all();
        hold->changed.wait(lock, stop, [&] { return hold->released; });
        hold->stopSeen = stop.stop_requested();
        return result;
    };
}

// A Stop is honoured on whichever side of putting the file in place it comes: before, the older
// file stays and nothing is said; after, the new file is there and the operator is told so.
TEST_F(TriPageTest, AStopIsHonouredOnEitherSideOfPuttingTheFileInPlace) {
    const std::vector<std::uint8_t> image = TestImage(30);
    const std::string expected = ExpectedFile(TriChip::KR4701, TriDirection::Write, TriMode::App, image);
    for (const bool afterTheFileIsPut : {false, true}) {
        SCOPED_TRACE(afterTheFileIsPut ? "after the file is put in place" : "after the last byte group");
        auto hold = std::make_shared<Hold>();
        TriConverter& converter =
            Converter(afterTheFileIsPut ? TriConvertRoutine{} : HoldBeforeTheFileIsPut(hold));
        std::vector<Shown> atBox;
        atBox_ = [&] { atBox.push_back(ShownBy(converter)); };
        WriteBytes(Path("out.tri"), "older");
        Answer(Path("out.tri"));
        boxes_.clear();
        converter.OnStartStop(QStringLiteral("Start"), {q(Write("fw.bin", image)), 3, true, false});
        if (afterTheFileIsPut) {
            // Without running the page's events: the worker's end stays on its way.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBound);
            // Watches the file instead of using qWaitFor, which would run events, deliver the
            // worker's end and leave nothing to stop. Reading the whole text also makes sure that
            // the new file is complete and not just begun.
            while (ReadBytes(Path("out.tri")) != expected && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(ReadBytes(Path("out.tri")) == expected);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return hold->Reached(); }, kBound));
        }

        converter.OnStartStop(QStringLiteral("Stop Converting"), {});
        QCoreApplication::processEvents();  // whatever the worker posted arrives, and is ignored

        EXPECT_FALSE(converter.Converting());
        EXPECT_EQ(ShownBy(converter).caption, "Start");
        EXPECT_FALSE(converter.ProgressShown());
        if (afterTheFileIsPut) {
            EXPECT_EQ(boxes_, std::vector<Box>{kCompleted});
            // No events ran during the wait, yet the box must still appear over a full bar, at 30
            // of 30, with the button not yet back to "Start".
            EXPECT_EQ(atBox, (std::vector<Shown>{{true, 30, 30, "Stop Converting"}}));
            EXPECT_TRUE(ReadBytes(Path("out.tri")) == expected);
        } else {
            EXPECT_TRUE(hold->stopSeen);
            EXPECT_TRUE(boxes_.empty());
            EXPECT_EQ(ReadBytes(Path("out.tri")), "older");
        }
        EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"fw.bin", "out.tri"}));
    }
}

// A template far beyond any real one (2 GiB, sparse) is refused before anything is written, so
// neither the conversion nor a Stop waits for it to be read.
TEST_F(TriPageTest, AHugeTemplateIsRefusedUpFrontAndAStopReturnsAtOnce) {
    TempFolder templates;
    // Works on a copy, so the shared templates are not changed.
    fs::copy(FixtureTemplates(), templates.path(), fs::copy_options::recursive);
    const fs::path head = templates.path() / "KR3404" / "firmware_write_head.txt";
    WriteBytes(head, "");
    // Truncating upwards makes a sparse file that takes almost no disk space. The LL suffix is
    // needed because 2 * 1024 * 1024 * 1024 is 2147483648, one more than a 32-bit int can hold.
    ASSERT_EQ(::truncate(head.c_str(), static_cast<off_t>(2LL * 1024 * 1024 * 1024)), 0);
    const Box refusal = ErrorBox("The template KR3404/firmware_write_head.txt is larger than 1 MB!", "error");
    for (const bool stopAtOnce : {false, true}) {
        SCOPED_TRACE(stopAtOnce ? "stopped at once" : "run to its end");
        converter_ = std::make_unique<TriConverter>(TriConverterSetup{templates.path(), {}});
        WriteBytes(Path("out.tri"), "older");
        Answer(Path("out.tri"));
        boxes_.clear();
        if (stopAtOnce) {
            // Called directly and not through RunToEnd, so that Stop can follow without waiting
            // for the worker's end.
            converter_->OnStartStop(QStringLiteral("Start"),
                                    {q(Write("fw.bin", TestImage(8))), 1, true, false});
            const auto start = std::chrono::steady_clock::now();
            converter_->OnStartStop(QStringLiteral("Stop Converting"), {});
            EXPECT_LT(std::chrono::steady_clock::now() - start, kStopBound);
            QCoreApplication::processEvents();
            // The stop came before the refusal, or after it: then the refusal shows.
            EXPECT_TRUE(boxes_.empty() || boxes_ == std::vector<Box>{refusal}) << boxes_.size();
        } else {
            RunToEnd({q(Write("fw.bin", TestImage(8))), 1, true, false});
            EXPECT_EQ(boxes_, std::vector<Box>{refusal});
        }
        EXPECT_FALSE(converter_->Converting());
        EXPECT_EQ(ReadBytes(Path("out.tri")), "older");
        EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"fw.bin", "out.tri"}));
    }
}

// ---- The page ------------------------------------------------------------------------------------

class TriPageViewTest : public TriPageTest {
protected:
    // The page must be created and shown before the tests look at it, because isVisible is false
    // for any widget whose window is not shown, and the visibility checks would then say nothing
    // about the progress bar.
    void MakePage(TriConvertRoutine convert = {}) {
        page_ = std::make_unique<CToolsTabTri>(TriConverterSetup{FixtureTemplates(), std::move(convert)});
        page_->Create(kTemplateId, nullptr);
        page_->show();
    }
    template <typename Widget>
    Widget* Ctl(int id) const {
        return page_->Control<Widget>(id);
    }
    // Qt announces a change only if the index really differs, so choosing the chip that is already
    // selected does not run the page's rules again.
    void SelectChip(int index) { Ctl<QComboBox>(IDC_IC_TYPE)->setCurrentIndex(index); }

    // Belongs to the derived fixture, so it is destroyed before the folder and the other members
    // of the base.
    std::unique_ptr<CToolsTabTri> page_;
};

TEST_F(TriPageViewTest, ControlsStartAsTheTemplateSays) {
    MakePage();
    const auto* group = page_->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("hex/bin file --> tri file: "));
    QStringList labels;
    for (const QLabel* label : page_->findChildren<QLabel*>()) {
        // Labels without text are left out, which includes the progress label before the first
        // conversion.
        if (!label->text().isEmpty()) {
            labels << label->text();
        }
    }
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"Convert to tri file:", "Select IC Type:", "Select hex/bin file:"}));
    EXPECT_TRUE(Ctl<QLineEdit>(IDC_SOURCE_PATH)->isReadOnly());
    EXPECT_TRUE(Ctl<QLineEdit>(IDC_OUTPUT_PATH)->isReadOnly());
    EXPECT_EQ(Ctl<QPushButton>(IDC_BROWSE)->text(), QStringLiteral("..."));
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->text(), QStringLiteral("Start"));
    EXPECT_TRUE(Ctl<QRadioButton>(IDC_WRITE)->isChecked());
    EXPECT_FALSE(Ctl<QRadioButton>(IDC_READ)->isChecked());
    EXPECT_EQ(Ctl<QRadioButton>(IDC_WRITE)->text(), QStringLiteral("Write"));
    EXPECT_EQ(Ctl<QRadioButton>(IDC_READ)->text(), QStringLiteral("Read"));
    auto* chips = Ctl<QComboBox>(IDC_IC_TYPE);
    ASSERT_EQ(chips->count(), 4);
    EXPECT_EQ((QStringList{chips->itemText(0), chips->itemText(1), chips->itemText(2), chips->itemText(3)}),
              (QStringList{"KR3704", "KR3404", "KR3854", "KR4701"}));
    EXPECT_EQ(chips->currentIndex(), 0);
    // Neither mode is marked at the start: the KR3704 is selected first, and it keeps the marks it
    // finds, here none.
    for (int id : {IDC_BOOTLOAD, IDC_APP}) {
        EXPECT_FALSE(Ctl<QRadioButton>(id)->isEnabled()) << id;
        EXPECT_FALSE(Ctl<QRadioButton>(id)->isChecked()) << id;
    }
    EXPECT_EQ(Ctl<QRadioButton>(IDC_BOOTLOAD)->text(), QStringLiteral("BootLoad"));
    EXPECT_EQ(Ctl<QRadioButton>(IDC_APP)->text(), QStringLiteral("App"));
    EXPECT_FALSE(Ctl<QLabel>(IDC_PROGRESS_TEXT)->isVisible());
    EXPECT_FALSE(Ctl<QProgressBar>(IDC_PROGRESS)->isVisible());
}

TEST_F(TriPageViewTest, ModeRadiosFollowTheChip) {
    MakePage();
    auto* bootLoad = Ctl<QRadioButton>(IDC_BOOTLOAD);
    auto* app = Ctl<QRadioButton>(IDC_APP);
    // The steps depend on their order, as each starts from the marks the one before it left. The
    // two KR3704 steps show both sides: after a click on BootLoad it keeps BootLoad, and after
    // KR4701 has set App it keeps App.
    const struct {
        int chip;
        bool clickBootLoadFirst;
        bool enabled, bootChecked, appChecked;
    } steps[] = {
        {1, false, true, false, true}, {2, true, true, false, true},
        {0, true, false, true, false},  // the KR3704 keeps the marks it finds
        {3, false, true, false, true}, {0, false, false, false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.chip);
        // The click comes before the chip changes, while the radios are still enabled; a disabled
        // button would ignore it.
        if (step.clickBootLoadFirst) {
            QTest::mouseClick(bootLoad, Qt::LeftButton);
            ASSERT_TRUE(bootLoad->isChecked());
        }
        SelectChip(step.chip);
        EXPECT_EQ(bootLoad->isEnabled(), step.enabled);
        EXPECT_EQ(app->isEnabled(), step.enabled);
        EXPECT_EQ(bootLoad->isChecked(), step.bootChecked);
        EXPECT_EQ(app->isChecked(), step.appChecked);
    }
}

// The chip, direction and mode in force at Start govern the whole conversion; the progress shows
// while it runs.
TEST_F(TriPageViewTest, ConversionUsesTheChoicesAtStartAndShowsProgress) {
    auto hold = std::make_shared<Hold>();
    MakePage(HoldAt(7, hold));
    const std::vector<std::uint8_t> image = TestImage(20);
    Answer(Write("fw.bin", image));
    QTest::mouseClick(Ctl<QPushButton>(IDC_BROWSE), Qt::LeftButton);
    EXPECT_EQ(Ctl<QLineEdit>(IDC_SOURCE_PATH)->text(), q(Path("fw.bin")));
    // The chip goes first, because choosing one puts the mode back to App and would undo an
    // earlier click on BootLoad.
    SelectChip(3);
    QTest::mouseClick(Ctl<QRadioButton>(IDC_READ), Qt::LeftButton);
    QTest::mouseClick(Ctl<QRadioButton>(IDC_BOOTLOAD), Qt::LeftButton);
    Answer(Path("out.tri"));
    QTest::mouseClick(Ctl<QPushButton>(IDC_START), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return hold->Reached() && Ctl<QProgressBar>(IDC_PROGRESS)->value() == 7; }, kBound));
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->text(), QStringLiteral("Stop Converting"));
    EXPECT_EQ(Ctl<QLineEdit>(IDC_OUTPUT_PATH)->text(), q(Path("out.tri")));
    EXPECT_TRUE(Ctl<QProgressBar>(IDC_PROGRESS)->isVisible());
    EXPECT_EQ(Ctl<QProgressBar>(IDC_PROGRESS)->maximum(), 20);
    EXPECT_TRUE(Ctl<QLabel>(IDC_PROGRESS_TEXT)->isVisible());
    EXPECT_EQ(Ctl<QLabel>(IDC_PROGRESS_TEXT)->text(),
              QStringLiteral("Total Bytes: 20, Converted Bytes: 7..."));

    // Changed while it runs: no effect on this conversion.
    SelectChip(0);
    QTest::mouseClick(Ctl<QRadioButton>(IDC_WRITE), Qt::LeftButton);
    // Released only after the controls have changed, so bytes 8 to 20 are converted while the page
    // shows other choices. The file must still match KR4701, Read and BootLoad throughout.
    hold->Release();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Ctl<QPushButton>(IDC_START)->text() == QStringLiteral("Start"); }, kBound));
    EXPECT_FALSE(page_->Converter().Converting());
    EXPECT_FALSE(Ctl<QProgressBar>(IDC_PROGRESS)->isVisible());
    EXPECT_FALSE(Ctl<QLabel>(IDC_PROGRESS_TEXT)->isVisible());
    EXPECT_EQ(boxes_, std::vector<Box>{kCompleted});
    EXPECT_TRUE(ReadBytes(Path("out.tri")) ==
                ExpectedFile(TriChip::KR4701, TriDirection::Read, TriMode::BootLoad, image));
}

// The page shows the completion over the bar at its end, and only then hides the bar.
TEST_F(TriPageViewTest, TheCompletionShowsOverTheBarAtItsEnd) {
    MakePage();
    // Read from the widgets and not from the converter, to show that the controls were really
    // brought up to date before the box appeared.
    struct Seen {
        bool barVisible;
        int value;
        int maximum;
        QString button;
    };
    std::vector<Seen> atBox;
    atBox_ = [&] {
        auto* bar = Ctl<QProgressBar>(IDC_PROGRESS);
        atBox.push_back(
            {bar->isVisible(), bar->value(), bar->maximum(), Ctl<QPushButton>(IDC_START)->text()});
    };
    // Sets the path without Browse, which shows that Start takes the source from the edit field.
    Ctl<QLineEdit>(IDC_SOURCE_PATH)->setText(q(Write("fw.bin", TestImage(12))));
    Answer(Path("out.tri"));
    QTest::mouseClick(Ctl<QPushButton>(IDC_START), Qt::LeftButton);
    // The condition is tested between runs of the event loop, not inside the box handler. The
    // checks on the hidden bar follow with no further wait, so they require the page to go idle in
    // the same event that showed the box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes_.empty(); }, kBound));
    EXPECT_EQ(boxes_, std::vector<Box>{kCompleted});
    ASSERT_EQ(atBox.size(), 1u);
    EXPECT_TRUE(atBox[0].barVisible);
    EXPECT_EQ(atBox[0].value, 12);
    EXPECT_EQ(atBox[0].maximum, 12);
    EXPECT_EQ(atBox[0].button, QStringLiteral("Stop Converting"));
    EXPECT_FALSE(Ctl<QProgressBar>(IDC_PROGRESS)->isVisible());
    EXPECT_FALSE(Ctl<QLabel>(IDC_PROGRESS_TEXT)->isVisible());
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->text(), QStringLiteral("Start"));
}

TEST_F(TriPageViewTest, StopButtonEndsTheConversion) {
    auto hold = std::make_shared<Hold>();
    MakePage(HoldAt(3, hold));
    Answer(Write("fw.bin", TestImage(50)));
    QTest::mouseClick(Ctl<QPushButton>(IDC_BROWSE), Qt::LeftButton);
    // The first answer has already been used by Browse; this one is for the save dialog that Start
    // opens.
    Answer(Path("out.tri"));
    QTest::mouseClick(Ctl<QPushButton>(IDC_START), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold->Reached(); }, kBound));

    const auto start = std::chrono::steady_clock::now();
    // The same button starts and stops, and its caption at the moment of the click decides which.
    QTest::mouseClick(Ctl<QPushButton>(IDC_START), Qt::LeftButton);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kStopBound);
    EXPECT_EQ(Ctl<QPushButton>(IDC_START)->text(), QStringLiteral("Start"));
    EXPECT_FALSE(Ctl<QProgressBar>(IDC_PROGRESS)->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.empty());
    // No output existed before, so a stopped conversion must leave none behind, not even a partial
    // one.
    EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"fw.bin"});
}

// Destroying the page mid-data, through its window's end or at once, stops and joins the worker.
TEST_F(TriPageViewTest, DestructionMidDataStopsTheWorker) {
    for (const bool destroyWindowFirst : {true, false}) {
        SCOPED_TRACE(destroyWindowFirst);
        auto hold = std::make_shared<Hold>();
        MakePage(HoldAt(5, hold));
        WriteBytes(Path("out.tri"), "older");
        Ctl<QLineEdit>(IDC_SOURCE_PATH)->setText(q(Write("fw.bin", TestImage(30))));
        Answer(Path("out.tri"));
        QTest::mouseClick(Ctl<QPushButton>(IDC_START), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hold->Reached(); }, kBound));

        const auto start = std::chrono::steady_clock::now();
        // One round closes the window first and then deletes the page; the other deletes it
        // directly. The worker has to be stopped on both ways, and since the Hold is not released,
        // a missing stop would hang here.
        if (destroyWindowFirst) {
            page_->DestroyWindow();
        }
        page_.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, kStopBound);
        EXPECT_TRUE(hold->stopSeen);
        // Runs anything still queued by the worker, which must not touch the page that is gone or
        // bring up a box.
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(ReadBytes(Path("out.tri")), "older");
        EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"fw.bin", "out.tri"}));
    }
}

}  // namespace
